/*
 * Tests decodePicture and decodeIconEntry two ways: on the layout pictures read from
 * MUXBRISK_PICTURES_DIR, and on pictures built in memory by the samples encoders in each stored
 * form. Round trips must give back the same size and, for PNG, the same bytes, or JPEG colours
 * within a small tolerance. Truncated, bit-flipped, oversized, unknown and empty input must all
 * give nullopt.
 */
#include "vocabulary/image/picture.h"

#include <gtest/gtest.h>
#include <png.h>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "vocabulary/image/picture_samples.h"

namespace rt {
namespace {

using samples::encodeJpeg;
using samples::encodePng;
using samples::makeImage;

// A missing file gives an empty string, which decodePicture rejects, so the calling test fails at
// its assertion.
std::string readPicture(const std::string& name) {
  std::ifstream in(std::string(MUXBRISK_PICTURES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

int alphaAt(const RgbaImage& image, int x, int y) {
  return image.pixels[(size_t(y) * image.width + x) * 4 + 3];
}

// Corners must be fully transparent and the centre opaque; more partly transparent pixels than one
// row's width is taken as sign of anti-aliased edges.
TEST(LayoutPictures, DecodeToTheirSizesWithSmoothTransparentEdges) {
  struct Case {
    const char* file;
    int width, height;
  };
  const Case cases[] = {
      {"help_0.png", 40, 40},    {"help_1.png", 40, 40},   {"help_2.png", 40, 40},
      {"switch_off.png", 60, 30}, {"switch_on.png", 60, 30}, {"app.ico", 128, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto image = decodePicture(readPicture(c.file));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(alphaAt(*image, 0, 0), 0);
    EXPECT_EQ(alphaAt(*image, c.width - 1, c.height - 1), 0);
    EXPECT_EQ(alphaAt(*image, c.width / 2, c.height / 2), 255);
    int partial = 0;
    for (size_t i = 3; i < image->pixels.size(); i += 4) {
      partial += image->pixels[i] > 0 && image->pixels[i] < 255;
    }
    EXPECT_GT(partial, c.width) << "edges are not anti-aliased";
  }
}

TEST(LayoutPictures, HelpStatesDiffer) {
  const auto rest = decodePicture(readPicture("help_0.png"));
  const auto hover = decodePicture(readPicture("help_1.png"));
  const auto pressed = decodePicture(readPicture("help_2.png"));
  ASSERT_TRUE(rest && hover && pressed);
  EXPECT_NE(rest->pixels, hover->pixels);
  EXPECT_NE(rest->pixels, pressed->pixels);
  EXPECT_NE(hover->pixels, pressed->pixels);
}

TEST(LayoutPictures, AppIconIsOne32BitPngEntryOf128) {
  const std::string ico = readPicture("app.ico");
  // Room for the 6-byte header, one 16-byte entry and the 8-byte PNG signature.
  ASSERT_GT(ico.size(), 22u + 8u);
  // Reserved 0, type 1 and one entry, each a little-endian 16-bit value.
  EXPECT_EQ(ico.substr(0, 6), std::string("\0\0\1\0\1\0", 6));
  EXPECT_EQ(uint8_t(ico[6]), 128);
  EXPECT_EQ(uint8_t(ico[7]), 128);
  // Entry bytes 12 and 13 hold the bit count, and the entry's data starts at 22, right after the
  // directory.
  EXPECT_EQ(uint8_t(ico[12]) | uint8_t(ico[13]) << 8, 32);
  EXPECT_EQ(ico.substr(22, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  // The single 128 entry must come back scaled to each requested size.
  for (int size : {16, 32, 48, 128}) {
    SCOPED_TRACE(size);
    const auto icon = decodeIconEntry(ico, size);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, size);
    EXPECT_EQ(icon->height, size);
  }
}

struct PngForm {
  const char* name;
  int colorType;
  int bitDepth;
  bool interlaced;
  RgbaImage image;  // values every form can hold exactly
};

// Red steps by 20 across and green by 25 down, with blue 0x7F and full alpha; at 11 x 9 both peak
// at 200, still within a byte.
RgbaImage gradient(int width, int height) {
  std::vector<uint32_t> colours;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) colours.push_back(uint32_t(x * 20) << 24 | uint32_t(y * 25) << 16 | 0x7FFF);
  }
  return makeImage(width, height, colours);
}

TEST(PngDecoding, EveryStoredFormBecomesTheSameRgba) {
  // Each image uses only values its form holds exactly: opaque black and white for 1-bit grey,
  // equal grey channels for grey alpha, three colours for the palette.
  const PngForm forms[] = {
      {"rgba", PNG_COLOR_TYPE_RGBA, 8, false,
       makeImage(3, 2, {0xFF000000, 0x00FF0080, 0x0000FFFF, 0x12345678, 0xFFFFFFFF, 0x00000000})},
      {"rgb interlaced", PNG_COLOR_TYPE_RGB, 8, true, gradient(11, 9)},
      {"grey 1 bit", PNG_COLOR_TYPE_GRAY, 1, false,
       makeImage(10, 2, {0x000000FF, 0xFFFFFFFF, 0xFFFFFFFF, 0x000000FF, 0x000000FF, 0x000000FF,
                         0xFFFFFFFF, 0x000000FF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x000000FF,
                         0x000000FF, 0xFFFFFFFF, 0x000000FF, 0xFFFFFFFF, 0xFFFFFFFF, 0x000000FF,
                         0x000000FF, 0xFFFFFFFF})},
      {"grey alpha 16 bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false,
       makeImage(3, 1, {0x10101000, 0x80808080, 0xF0F0F0FF})},
      {"palette with tRNS", PNG_COLOR_TYPE_PALETTE, 8, false,
       makeImage(4, 2, {0xFF000000, 0x00FF00FF, 0x0000FF40, 0xFF000000, 0x00FF00FF, 0x00FF00FF,
                        0x0000FF40, 0xFF000000})},
  };
  for (const PngForm& form : forms) {
    SCOPED_TRACE(form.name);
    const auto decoded =
        decodePicture(encodePng(form.image, form.colorType, form.bitDepth, form.interlaced));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, form.image.width);
    EXPECT_EQ(decoded->height, form.image.height);
    EXPECT_EQ(decoded->pixels, form.image.pixels);
  }
}

TEST(PngDecoding, EveryTruncationAndEveryFlippedBitIsRejected) {
  const std::string png = encodePng(gradient(3, 2), PNG_COLOR_TYPE_RGBA, 8, false);
  ASSERT_TRUE(decodePicture(png));
  // Every proper prefix, empty included, must fail; the decoder reads through IEND, so a cut in
  // the last chunk is seen too.
  for (size_t length = 0; length < png.size(); ++length) {
    EXPECT_FALSE(decodePicture(png.substr(0, length))) << "prefix of " << length << " bytes";
  }
  // Flips start at byte 8, past the signature, so each lands in some chunk's length, type, data or
  // CRC.
  for (size_t at = 8; at < png.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string bad = png;
      bad[at] = char(bad[at] ^ (1 << bit));
      EXPECT_FALSE(decodePicture(bad)) << "byte " << at << " bit " << bit;
    }
  }
}

struct JpegForm {
  const char* name;
  int components;
  J_COLOR_SPACE space;
};

TEST(JpegDecoding, GreyColourAndCmykBecomeRgba) {
  const JpegForm forms[] = {
      {"grey", 1, JCS_GRAYSCALE}, {"colour", 3, JCS_RGB}, {"cmyk", 4, JCS_CMYK}};
  constexpr int kWidth = 24, kHeight = 16;
  for (const JpegForm& form : forms) {
    SCOPED_TRACE(form.name);
    std::vector<uint8_t> samples;
    std::vector<uint8_t> expected;  // RGB
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // a runs 0 to 230 across, b 0 to 225 down and c stays 200, so every sample fits a byte.
        const uint8_t a = uint8_t(x * 10), b = uint8_t(y * 15), c = 200;
        if (form.components == 1) {
          samples.push_back(a);
          expected.insert(expected.end(), {a, a, a});
        } else if (form.components == 3) {
          samples.insert(samples.end(), {a, b, c});
          expected.insert(expected.end(), {a, b, c});
        } else {
          // Written with an Adobe marker, so the samples are inverted inks.
          const uint8_t k = uint8_t(255 - x * 4);
          samples.insert(samples.end(), {a, b, c, k});
          // x = 0 gives k = 255 and leaves a, b and c unchanged; darker k scales them down.
          expected.insert(expected.end(), {uint8_t(a * k / 255), uint8_t(b * k / 255),
                                           uint8_t(c * k / 255)});
        }
      }
    }
    const auto decoded =
        decodePicture(encodeJpeg(kWidth, kHeight, form.components, form.space, samples, 100));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->width, kWidth);
    ASSERT_EQ(decoded->height, kHeight);
    int worst = 0;
    for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i) {
      for (int c = 0; c < 3; ++c) {
        worst = std::max(worst, std::abs(decoded->pixels[i * 4 + c] - expected[i * 3 + c]));
      }
      EXPECT_EQ(decoded->pixels[i * 4 + 3], 255);
    }
    EXPECT_LE(worst, 8);
  }
}

TEST(JpegDecoding, EveryTruncationIsRejected) {
  std::vector<uint8_t> samples(16 * 8);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 2);
  const std::string jpeg = encodeJpeg(16, 8, 1, JCS_GRAYSCALE, samples, 90);
  ASSERT_TRUE(decodePicture(jpeg));
  // Each prefix of a small grey JPEG, up to one byte short, must be rejected.
  for (size_t length = 0; length < jpeg.size(); ++length) {
    EXPECT_FALSE(decodePicture(jpeg.substr(0, length))) << "prefix of " << length << " bytes";
  }
}

TEST(PictureDecoding, OversizedPicturesAreRejected) {
  struct Case {
    const char* format;
    int width, height;
    bool accepted;
  };
  // Each format is tried at the side limit, which must pass, and just past it, which must fail.
  const Case cases[] = {
      {"png", kMaxPictureSide, 1, true},       {"png", kMaxPictureSide + 1, 1, false},
      {"png", 1, kMaxPictureSide + 1, false},  {"jpeg", kMaxPictureSide, 1, true},
      {"jpeg", kMaxPictureSide + 8, 1, false}, {"bmp", kMaxPictureSide, 1, true},
      {"bmp", 1, kMaxPictureSide + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    // An all-white image; 16384 x 1 needs 64 KiB of RGBA.
    const RgbaImage image{c.width, c.height, std::vector<uint8_t>(size_t(c.width) * c.height * 4, 255)};
    std::string bytes;
    if (std::string(c.format) == "png") {
      bytes = encodePng(image, PNG_COLOR_TYPE_RGBA, 8, false);
    } else if (std::string(c.format) == "jpeg") {
      bytes = encodeJpeg(c.width, c.height, 1, JCS_GRAYSCALE,
                         std::vector<uint8_t>(size_t(c.width) * c.height, 128), 50);
    } else {
      bytes = samples::encodeBmp(image, 24);
    }
    EXPECT_EQ(decodePicture(bytes).has_value(), c.accepted);
  }
}

TEST(PictureDecoding, UnknownOrEmptyInputIsRejected) {
  // The fixed seed makes the 1000 noise bytes the same on every run.
  std::mt19937 random(7);
  std::string noise(1000, '\0');
  for (char& ch : noise) ch = char(random());
  // A bare PNG signature, a JPEG start, a GIF header, a lone BMP tag and a short ICO header each
  // give too little to decode.
  const std::string inputs[] = {
      "",     std::string("\x89PNG\r\n\x1a\n", 8), "\xFF\xD8\xFF", "GIF89a\1\0\1\0",
      "BM",   std::string("\0\0\1\0", 4),          noise,
  };
  for (const std::string& input : inputs) {
    // The input size tells the failing case apart in the trace.
    SCOPED_TRACE(input.size());
    EXPECT_FALSE(decodePicture(input));
  }
}

}  // namespace
}  // namespace rt
