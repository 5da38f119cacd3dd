// Uncompressed device-independent bitmaps, as BMP files and as icon entries:
// 1, 4 and 8 bits through a palette, 24 bits BGR, 16 and 32 bits through
// channel masks (the defaults, or BI_BITFIELDS masks).
#include <bit>
#include <cstdint>

#include "vocabulary/image/picture_formats.h"

namespace rt::picture_formats {
namespace {

// Compression codes of the info header: plain BI_RGB, three masks after the header, or four masks
// with alpha.
constexpr uint32_t kRgb = 0;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

// A channel mask turned into a shift and a maximum: mask 0x7C00 gives shift 10 and max 31, so
// masked bits of 16 read as 16 * 255 / 31 = 131.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;

  explicit Channel(uint32_t m = 0) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    max = m >> shift;
  }
  uint8_t of(uint32_t pixel) const {
    // A zero mask leaves max at 0, so a missing channel reads as full 255 instead of dividing by
    // zero.
    if (max == 0) return 255;
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / max);
  }
};

struct Dib {
  const unsigned char* data = nullptr;
  size_t size = 0;
  int width = 0;
  int height = 0;        // colour rows
  bool bottomUp = true;
  int bitCount = 0;
  uint32_t compression = kRgb;
  Channel red, green, blue, alpha;
  bool hasAlphaMask = false;
  size_t paletteOffset = 0;
  int paletteCount = 0;
};

// Rows are padded to whole 32-bit words: width 5 at 24 bits gives (120 + 31) / 32 * 4 = 16 bytes,
// at 1 bit (5 + 31) / 32 * 4 = 4.
size_t strideOf(int width, int bitCount) { return (size_t(width) * bitCount + 31) / 32 * 4; }

// Reads the info header at the start of `bytes`. An icon's height field
// counts its mask rows too, so only half of it are colour rows.
std::optional<Dib> readHeader(std::string_view bytes, bool isIcon) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 40) return std::nullopt;
  const uint32_t headerSize = readLe32(p);
  if (headerSize < 40 || headerSize > bytes.size()) return std::nullopt;

  Dib dib;
  dib.data = p;
  dib.size = bytes.size();
  const auto width = static_cast<int32_t>(readLe32(p + 4));
  // Held in 64 bits so that negating the most negative 32-bit height cannot overflow.
  int64_t height = static_cast<int32_t>(readLe32(p + 8));
  dib.bitCount = static_cast<int>(readLe16(p + 14));
  dib.compression = readLe32(p + 16);
  const uint32_t colorsUsed = readLe32(p + 32);

  if (height < 0) {
    // A negative height means rows stored top-down; icon entries may not use it.
    if (isIcon) return std::nullopt;
    dib.bottomUp = false;
    height = -height;
  }
  // For example, a height field of 6 leaves 3 colour rows, the other 3 being the mask.
  if (isIcon) height /= 2;
  if (!sizeAcceptable(width, height)) return std::nullopt;
  dib.width = width;
  dib.height = static_cast<int>(height);

  size_t afterHeader = headerSize;
  const bool masked = dib.compression == kBitFields || dib.compression == kAlphaBitFields;
  if (masked) {
    if (dib.bitCount != 16 && dib.bitCount != 32) return std::nullopt;
    const size_t maskCount = dib.compression == kAlphaBitFields ? 4 : 3;
    // A 40-byte header is followed by the masks; larger headers hold them.
    const size_t maskAt = 40;
    // With exactly 40 bytes of header the 12 or 16 mask bytes sit between header and palette, so
    // the palette and icon pixels start after them.
    if (headerSize == 40) afterHeader += maskCount * 4;
    if (maskAt + maskCount * 4 > bytes.size()) return std::nullopt;
    dib.red = Channel(readLe32(p + maskAt));
    dib.green = Channel(readLe32(p + maskAt + 4));
    dib.blue = Channel(readLe32(p + maskAt + 8));
    // Headers of 56 bytes or more carry a fourth mask at offset 52, which is read even for plain
    // BI_BITFIELDS.
    if (maskCount == 4 || headerSize >= 56) {
      dib.alpha = Channel(readLe32(p + maskAt + 12));
      dib.hasAlphaMask = dib.alpha.mask != 0;
    }
  } else if (dib.compression == kRgb) {
    if (dib.bitCount == 16) {
      dib.red = Channel(0x7C00);
      dib.green = Channel(0x03E0);
      dib.blue = Channel(0x001F);
    } else if (dib.bitCount == 32) {
      // The 32-bit default puts alpha in the top byte; a bitmap that leaves it zero everywhere is
      // made opaque by the callers.
      dib.red = Channel(0x00FF0000);
      dib.green = Channel(0x0000FF00);
      dib.blue = Channel(0x000000FF);
      dib.alpha = Channel(0xFF000000);
      dib.hasAlphaMask = true;
    } else if (dib.bitCount != 1 && dib.bitCount != 4 && dib.bitCount != 8 &&
               dib.bitCount != 24) {
      return std::nullopt;
    }
  } else {
    return std::nullopt;  // run-length and embedded JPEG/PNG bitmaps are not read
  }

  // A colorsUsed of 0 means the full table, so 8 bits gives 256 entries of 4 bytes; above 8 bits
  // paletteCount stays 0 and colorsUsed is ignored.
  if (dib.bitCount <= 8) {
    const uint32_t full = 1u << dib.bitCount;
    if (colorsUsed > full) return std::nullopt;
    dib.paletteCount = static_cast<int>(colorsUsed ? colorsUsed : full);
  }
  dib.paletteOffset = afterHeader;
  if (dib.paletteOffset + size_t(dib.paletteCount) * 4 > bytes.size()) return std::nullopt;
  return dib;
}

uint32_t readPixelBits(const unsigned char* row, int x, int bitCount) {
  switch (bitCount) {
    // Sub-byte pixels are packed from the most significant bit: at 1 bit, x = 10 is in byte 1 at
    // shift 7 - 2 = 5; at 4 bits, an even x takes the high nibble.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 8: return row[x];
    case 16: return readLe16(row + size_t(x) * 2);
    // The three stored bytes are blue, green, red, so bits ends up as red << 16 | green << 8 |
    // blue.
    case 24: return row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
    default: return readLe32(row + size_t(x) * 4);
  }
}

// Decodes the colour rows at `pixelOffset`. On success tells whether any
// pixel has a non-zero alpha value: bitmaps that leave the alpha byte at zero
// mean opaque.
std::optional<bool> decodeRows(const Dib& dib, size_t pixelOffset, RgbaImage& image) {
  const size_t stride = strideOf(dib.width, dib.bitCount);
  // Compared against what is left after pixelOffset, so the sum of offset and row bytes is never
  // formed.
  if (pixelOffset > dib.size || stride * dib.height > dib.size - pixelOffset) {
    return std::nullopt;
  }
  image.width = dib.width;
  image.height = dib.height;
  image.pixels.assign(size_t(dib.width) * dib.height * 4, 0);

  const unsigned char* palette = dib.data + dib.paletteOffset;
  bool anyAlpha = false;
  for (int y = 0; y < dib.height; ++y) {
    // Bottom-up bitmaps store the last row first: with height 3, output row 0 comes from stored
    // row 2.
    const int storedRow = dib.bottomUp ? dib.height - 1 - y : y;
    const unsigned char* row = dib.data + pixelOffset + stride * storedRow;
    uint8_t* out = image.pixels.data() + size_t(y) * dib.width * 4;
    for (int x = 0; x < dib.width; ++x, out += 4) {
      const uint32_t bits = readPixelBits(row, x, dib.bitCount);
      if (dib.bitCount <= 8) {
        // An index past the palette rejects the whole image, not just the pixel.
        if (bits >= uint32_t(dib.paletteCount)) return std::nullopt;
        const unsigned char* entry = palette + bits * 4;
        out[0] = entry[2];
        out[1] = entry[1];
        out[2] = entry[0];
        out[3] = 255;
      } else if (dib.bitCount == 24) {
        out[0] = static_cast<uint8_t>(bits >> 16);
        out[1] = static_cast<uint8_t>(bits >> 8);
        out[2] = static_cast<uint8_t>(bits);
        out[3] = 255;
      } else {
        out[0] = dib.red.of(bits);
        out[1] = dib.green.of(bits);
        out[2] = dib.blue.of(bits);
        out[3] = dib.hasAlphaMask ? dib.alpha.of(bits) : 255;
        // Only masked 16 and 32-bit pixels can report alpha; palette and 24-bit images always
        // return false here.
        anyAlpha = anyAlpha || (dib.hasAlphaMask && (bits & dib.alpha.mask) != 0);
      }
    }
  }
  return anyAlpha;
}

void makeOpaque(RgbaImage& image) {
  for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
}

}  // namespace

std::optional<RgbaImage> decodeBmp(std::string_view bytes) {
  if (bytes.size() < 14 || !startsWith(bytes, "BM")) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const uint32_t pixelOffset = readLe32(p + 10);
  auto dib = readHeader(bytes.substr(14), false);
  // The file's pixel offset counts from the start of the 14-byte file header, which the slice
  // given to readHeader skips; an offset below 14 would make the subtraction below wrap.
  if (!dib || pixelOffset < 14) return std::nullopt;

  RgbaImage image;
  const auto anyAlpha = decodeRows(*dib, pixelOffset - 14, image);
  if (!anyAlpha) return std::nullopt;
  // No pixel with alpha means the alpha byte was unused, so every pixel becomes opaque.
  if (!*anyAlpha) makeOpaque(image);
  return image;
}

std::optional<RgbaImage> decodeIconDib(std::string_view bytes) {
  auto dib = readHeader(bytes, true);
  if (!dib) return std::nullopt;

  // Icon entries have no file header or pixel offset: colour rows follow the palette directly.
  const size_t pixelOffset = dib->paletteOffset + size_t(dib->paletteCount) * 4;
  RgbaImage image;
  const auto anyAlpha = decodeRows(*dib, pixelOffset, image);
  if (!anyAlpha) return std::nullopt;
  // A real alpha channel wins, and the mask is neither read nor checked.
  if (*anyAlpha) return image;

  // No alpha channel: the 1-bit mask after the colour rows marks transparent
  // pixels with a set bit.
  const size_t maskOffset = pixelOffset + strideOf(dib->width, dib->bitCount) * dib->height;
  // The mask is 1 bit per pixel with its own padding, for example 4 bytes a row at width 5.
  const size_t maskStride = strideOf(dib->width, 1);
  if (maskOffset > dib->size || maskStride * dib->height > dib->size - maskOffset) {
    return std::nullopt;
  }
  for (int y = 0; y < dib->height; ++y) {
    // Mask rows are read bottom-up without a check, which holds because readHeader refused
    // top-down icons.
    const unsigned char* row = dib->data + maskOffset + maskStride * (dib->height - 1 - y);
    uint8_t* out = image.pixels.data() + size_t(y) * dib->width * 4;
    // A set bit gives alpha 0 and a clear bit 255; colour channels are left as decoded.
    for (int x = 0; x < dib->width; ++x) out[x * 4 + 3] = readPixelBits(row, x, 1) ? 0 : 255;
  }
  return image;
}

}  // namespace rt::picture_formats
