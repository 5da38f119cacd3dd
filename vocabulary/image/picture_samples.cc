/*
 * Builds picture files in memory for the decoder tests. PNG and JPEG go through libpng and libjpeg
 * writing into a std::string, while BMP, DIB and ICO are written byte by byte with little-endian
 * headers. encodeBmp wraps the output of encodeDib in a file header, and encodeIco packs
 * ready-made entry bytes behind a directory, so BMP and icon tests share one DIB writer. Palette
 * forms collect colours with paletteOf and number pixels with paletteIndex, both keyed on the full
 * 0xRRGGBBAA value.
 */
#include "vocabulary/image/picture_samples.h"

#include <png.h>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace rt::samples {
namespace {

void appendLe16(std::string& out, uint32_t v) {
  out += char(v & 0xFF);
  out += char((v >> 8) & 0xFF);
}
void appendLe32(std::string& out, uint32_t v) {
  appendLe16(out, v & 0xFFFF);
  appendLe16(out, v >> 16);
}

// libpng write callback: the io pointer set by png_set_write_fn is the output string, so each
// piece libpng emits is appended in order.
void writeToString(png_structp png, png_bytep data, size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}
void flushNothing(png_structp) {}

const uint8_t* pixelAt(const RgbaImage& image, int x, int y) {
  return image.pixels.data() + (size_t(y) * image.width + x) * 4;
}

// Collects distinct colours in order of first appearance, comparing all four channels, so two
// pixels differing only in alpha take two entries. More than 256 throws because an 8-bit index
// must reach every entry.
std::vector<uint32_t> paletteOf(const RgbaImage& image) {
  std::vector<uint32_t> colours;
  for (size_t i = 0; i < image.pixels.size(); i += 4) {
    const uint32_t c = image.pixels[i] << 24 | image.pixels[i + 1] << 16 |
                       image.pixels[i + 2] << 8 | image.pixels[i + 3];
    if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
  }
  if (colours.size() > 256) throw std::invalid_argument("too many colours for a palette");
  return colours;
}

// The colour must be present, as it is when palette came from paletteOf of the same image.
uint8_t paletteIndex(const std::vector<uint32_t>& palette, const uint8_t* px) {
  const uint32_t c = px[0] << 24 | px[1] << 16 | px[2] << 8 | px[3];
  return static_cast<uint8_t>(std::find(palette.begin(), palette.end(), c) - palette.begin());
}

std::vector<uint8_t> pngRow(const RgbaImage& image, int y, int colorType,
                            const std::vector<uint32_t>& palette) {
  std::vector<uint8_t> row;
  uint8_t bits = 0;
  for (int x = 0; x < image.width; ++x) {
    const uint8_t* px = pixelAt(image, x, y);
    switch (colorType) {
      case PNG_COLOR_TYPE_RGBA: row.insert(row.end(), px, px + 4); break;
      case PNG_COLOR_TYPE_RGB: row.insert(row.end(), px, px + 3); break;
      case PNG_COLOR_TYPE_GRAY:  // 1 bit
        bits = uint8_t(bits << 1 | (px[0] > 127));
        // A byte is emitted after its eighth pixel or at the row's end, and the shift left-aligns
        // a partial byte: width 10 leaves two bits at x = 9, moved up by 6.
        if (x % 8 == 7 || x == image.width - 1) row.push_back(uint8_t(bits << (7 - x % 8)));
        if (x % 8 == 7) bits = 0;
        break;
      case PNG_COLOR_TYPE_GRAY_ALPHA:  // 16 bits, big-endian
        // Grey is taken from red, and each byte v is repeated into the 16-bit sample v * 257 (0x80
        // gives 0x8080), which scales back to exactly v.
        row.insert(row.end(), {px[0], px[0], px[3], px[3]});
        break;
      case PNG_COLOR_TYPE_PALETTE: row.push_back(paletteIndex(palette, px)); break;
    }
  }
  return row;
}

}  // namespace

RgbaImage makeImage(int width, int height, const std::vector<uint32_t>& rgba) {
  RgbaImage image{width, height, {}};
  for (uint32_t c : rgba) {
    image.pixels.insert(image.pixels.end(),
                        {uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  }
  return image;
}

std::string encodePng(const RgbaImage& image, int colorType, int bitDepth, bool interlaced) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, writeToString, flushNothing);
  png_set_IHDR(png, info, image.width, image.height, bitDepth, colorType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<uint32_t> palette;
  // PLTE gets each entry's RGB and tRNS its alpha, in the same order paletteIndex numbers the
  // pixels.
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    palette = paletteOf(image);
    std::vector<png_color> colours;
    std::vector<png_byte> alphas;
    for (uint32_t c : palette) {
      colours.push_back({png_byte(c >> 24), png_byte(c >> 16), png_byte(c >> 8)});
      alphas.push_back(png_byte(c));
    }
    png_set_PLTE(png, info, colours.data(), int(colours.size()));
    png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
  }
  png_write_info(png, info);
  std::vector<std::vector<uint8_t>> rows;
  for (int y = 0; y < image.height; ++y) rows.push_back(pngRow(image, y, colorType, palette));
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string encodeJpeg(int width, int height, int components, int colorSpace,
                       const std::vector<uint8_t>& samples, int quality) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates buffer and sets size during compression; the bytes are copied into the
  // string and the buffer released with free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  // Set before jpeg_set_defaults, whose choices depend on in_color_space.
  info.in_color_space = static_cast<J_COLOR_SPACE>(colorSpace);
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(samples.data()) + size_t(info.next_scanline) * width * components;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<char*>(buffer), size);
  free(buffer);
  return out;
}

std::string encodeDib(const RgbaImage& image, int bitCount, bool forIcon, bool topDown,
                      bool zeroAlpha) {
  const std::vector<uint32_t> palette = bitCount == 8 ? paletteOf(image) : std::vector<uint32_t>{};
  std::string out;
  appendLe32(out, 40);
  appendLe32(out, image.width);
  // An icon's header height counts the colour rows plus the mask rows; a negative height marks
  // top-down storage.
  const int32_t height = image.height * (forIcon ? 2 : 1);
  appendLe32(out, uint32_t(topDown ? -height : height));
  appendLe16(out, 1);
  appendLe16(out, bitCount);
  appendLe32(out, bitCount == 16 ? 3 : 0);  // BI_BITFIELDS for 16 bits, else BI_RGB
  for (int i = 0; i < 3; ++i) appendLe32(out, 0);
  appendLe32(out, uint32_t(palette.size()));
  appendLe32(out, 0);
  if (bitCount == 16) {
    appendLe32(out, 0xF800);
    appendLe32(out, 0x07E0);
    appendLe32(out, 0x001F);
  }
  for (uint32_t c : palette) appendLe32(out, (c >> 8) & 0xFFFFFF);  // BGR0 in memory

  // Rows are padded to a multiple of four bytes: 3 pixels at 24 bits need 9 bytes, and (72 + 31) /
  // 32 * 4 gives 12.
  const size_t stride = (size_t(image.width) * bitCount + 31) / 32 * 4;
  for (int i = 0; i < image.height; ++i) {
    const int y = topDown ? i : image.height - 1 - i;
    std::string row;
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* px = pixelAt(image, x, y);
      if (bitCount == 8) {
        row += char(paletteIndex(palette, px));
      } else if (bitCount == 16) {
        appendLe16(row, (px[0] >> 3) << 11 | (px[1] >> 2) << 5 | px[2] >> 3);
      } else {
        row += {char(px[2]), char(px[1]), char(px[0])};
        if (bitCount == 32) row += char(zeroAlpha ? 0 : px[3]);
      }
    }
    row.resize(stride, '\0');
    out += row;
  }
  if (!forIcon) return out;
  // One mask bit per pixel, also padded to four bytes (width 10 gives 4), written bottom-up
  // whatever topDown says; a set bit marks alpha below 128.
  const size_t maskStride = (size_t(image.width) + 31) / 32 * 4;
  for (int y = image.height - 1; y >= 0; --y) {
    std::string row(maskStride, '\0');
    for (int x = 0; x < image.width; ++x) {
      if (pixelAt(image, x, y)[3] < 128) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
    }
    out += row;
  }
  return out;
}

std::string encodeBmp(const RgbaImage& image, int bitCount, bool topDown, bool zeroAlpha) {
  const std::string dib = encodeDib(image, bitCount, false, topDown, zeroAlpha);
  const uint32_t palette = bitCount == 8 ? uint32_t(paletteOf(image).size()) * 4 : 0;
  const uint32_t masks = bitCount == 16 ? 12 : 0;
  std::string out = "BM";
  appendLe32(out, uint32_t(14 + dib.size()));
  appendLe32(out, 0);
  // The pixel offset counts the file header, the 40-byte info header, 12 bytes of masks at 16 bits
  // and 4 bytes per palette entry, e.g. 14 + 40 + 8 for two colours.
  appendLe32(out, 14 + 40 + masks + palette);
  return out + dib;
}

// A 6-byte header (reserved 0, type 1, entry count), one 16-byte entry per part, then the parts'
// bytes in the same order, so two parts put the first data at 38.
std::string encodeIco(const std::vector<IconPart>& parts) {
  std::string out;
  appendLe16(out, 0);
  appendLe16(out, 1);
  appendLe16(out, uint32_t(parts.size()));
  uint32_t offset = uint32_t(6 + 16 * parts.size());
  for (const IconPart& part : parts) {
    // 256 or more is written as 0; statedSize and bitCount are taken as given, not read from the
    // part's bytes.
    const char side = char(part.statedSize >= 256 ? 0 : part.statedSize);
    out += {side, side, 0, 0};
    appendLe16(out, 1);
    appendLe16(out, part.bitCount);
    appendLe32(out, uint32_t(part.bytes.size()));
    appendLe32(out, offset);
    offset += uint32_t(part.bytes.size());
  }
  for (const IconPart& part : parts) out += part.bytes;
  return out;
}

}  // namespace rt::samples
