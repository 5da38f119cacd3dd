/*
 * Checks the picture decoders end to end: sample encoders build BMP files, icon DIBs, PNG entries
 * and ICO containers from known RGBA images, and the decoded pixels must match exactly. The icon
 * tests cover which entry a preferred size picks, passing over an entry that fails to decode, and
 * rejecting truncated or patched containers. The last test checks scalePicture's alpha-weighted
 * averaging. Sample colours are written as 0xRRGGBBAA, as the scaling results bear out.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <string>

#include "vocabulary/image/picture.h"
#include "vocabulary/image/picture_samples.h"

namespace rt {
namespace {

using samples::encodeBmp;
using samples::encodeDib;
using samples::encodeIco;
using samples::encodePng;
using samples::IconPart;
using samples::makeImage;

// 5 pixels wide so that every depth needs row padding; pure channel values so
// that 5-6-5 bits hold them exactly.
RgbaImage opaqueSample() {
  return makeImage(5, 3, {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF, 0x000000FF,
                          0xFFFF00FF, 0x00FFFFFF, 0xFF00FFFF, 0x000000FF, 0xFFFFFFFF,
                          0x0000FFFF, 0xFF0000FF, 0x00FF00FF, 0xFFFFFFFF, 0xFFFF00FF});
}

RgbaImage maskedSample() {  // transparent pixels are black, as a masked icon stores them
  return makeImage(5, 3, {0x00000000, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0x00000000,
                          0x0000FFFF, 0x00000000, 0x00FF00FF, 0x00000000, 0x0000FFFF,
                          0x00000000, 0x00000000, 0xFFFFFFFF, 0x00000000, 0x00000000});
}

// Alphas run from 0 to 255 and colour is kept under alpha 0, so an exact match shows the 32-bit
// path copies colour and alpha without premultiplying.
RgbaImage translucentSample() {
  return makeImage(5, 3, {0xFF000000, 0xFF000040, 0xFF000080, 0xFF0000C0, 0xFF0000FF,
                          0x00FF0010, 0x00FF0020, 0x00FF0030, 0x00FF0040, 0x00FF0050,
                          0x12345678, 0x9ABCDEF0, 0x0F0F0FFF, 0xF0F0F001, 0x80808080});
}

TEST(BmpDecoding, StoredDepthsAndRowOrders) {
  struct Case {
    const char* name;
    RgbaImage image;
    int bitCount;
    bool topDown;
    bool zeroAlpha;
    RgbaImage expected;
  };
  // The zero-alpha case stores opaque colours with every alpha byte at 0 and expects them back
  // opaque, the path where no pixel reports alpha.
  const Case cases[] = {
      {"8 bit palette", opaqueSample(), 8, false, false, opaqueSample()},
      {"16 bit fields", opaqueSample(), 16, false, false, opaqueSample()},
      {"24 bit top-down", opaqueSample(), 24, true, false, opaqueSample()},
      {"32 bit with alpha", translucentSample(), 32, false, false, translucentSample()},
      {"32 bit, alpha left at zero", opaqueSample(), 32, true, true, opaqueSample()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = decodePicture(encodeBmp(c.image, c.bitCount, c.topDown, c.zeroAlpha));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, c.expected.width);
    EXPECT_EQ(decoded->height, c.expected.height);
    EXPECT_EQ(decoded->pixels, c.expected.pixels);
  }
}

TEST(IconDecoding, DibEntriesTakeAlphaOrTheirMask) {
  struct Case {
    const char* name;
    RgbaImage image;
    int bitCount;
  };
  const Case cases[] = {
      {"32 bit with alpha", translucentSample(), 32},
      {"24 bit with mask", maskedSample(), 24},
      {"8 bit with mask", maskedSample(), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 24-bit and 8-bit entries carry no alpha, so the black, alpha-0 pixels of maskedSample come
    // back only through the 1-bit mask.
    const std::string ico = encodeIco({{5, c.bitCount, encodeDib(c.image, c.bitCount, true)}});
    const auto decoded = decodePicture(ico);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, c.image.width);
    EXPECT_EQ(decoded->height, c.image.height);
    EXPECT_EQ(decoded->pixels, c.image.pixels);
  }
}

RgbaImage solid(int size, uint32_t rgba) {
  return makeImage(size, size, std::vector<uint32_t>(size_t(size) * size, rgba));
}

TEST(IconDecoding, PicksTheEntryThatSuitsTheSize) {
  constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0x00FF00FF, kBlue = 0x0000FFFF;
  // The directory lists sizes 16, 48, 32, so the picks below depend on the sort, not on directory
  // order.
  const std::string ico = encodeIco({
      {16, 32, encodeDib(solid(16, kRed), 32, true)},
      {48, 24, encodeDib(solid(48, kBlue), 24, true)},
      {32, 32, encodePng(solid(32, kGreen), PNG_COLOR_TYPE_RGBA, 8, false)},
  });
  struct Case {
    int preferred;
    int size;
    uint32_t colour;
  };
  // With preferred 0 the largest entry, 48 blue, is taken unscaled; 8 takes 16 red scaled down; 17
  // finds 32 the smallest that fits; 40 takes 48; 64 finds none that fits and enlarges 48. Solid
  // colours survive scaling unchanged.
  const Case cases[] = {
      {0, 48, kBlue},   {8, 8, kRed},     {16, 16, kRed},  {17, 17, kGreen},
      {32, 32, kGreen}, {40, 40, kBlue},  {64, 64, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preferred);
    const auto icon = decodeIconEntry(ico, c.preferred);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, c.size);
    EXPECT_EQ(icon->height, c.size);
    EXPECT_EQ(icon->pixels, solid(c.size, c.colour).pixels);
  }
  const auto largest = decodePicture(ico);
  ASSERT_TRUE(largest);
  // decodePicture goes through the same path with preferred size 0, so it returns the largest
  // entry at its own size.
  EXPECT_EQ(largest->width, 48);
}

TEST(IconDecoding, AnEntryThatFailsIsPassedOver) {
  // With no preferred size the 64 entry is tried first; its body after the PNG signature fails to
  // decode, so the loop moves on to the 32 entry.
  const std::string ico = encodeIco({
      {32, 32, encodePng(solid(32, 0x00FF00FF), PNG_COLOR_TYPE_RGBA, 8, false)},
      {64, 32, std::string("\x89PNG\r\n\x1a\n not really", 19)},
  });
  const auto icon = decodePicture(ico);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 32);
}

TEST(IconDecoding, BrokenContainersAreRejected) {
  const std::string entry = encodePng(solid(4, 0x123456FF), PNG_COLOR_TYPE_RGBA, 8, false);
  const std::string good = encodeIco({{4, 32, entry}});
  ASSERT_TRUE(decodePicture(good));
  // Every proper prefix, down to the empty string, must be rejected, whether it cuts the directory
  // or the PNG data.
  for (size_t length = 0; length < good.size(); ++length) {
    EXPECT_FALSE(decodePicture(good.substr(0, length))) << "prefix of " << length << " bytes";
  }

  auto patched = [&](size_t at, std::string bytes) {
    std::string ico = good;
    ico.replace(at, bytes.size(), bytes);
    return ico;
  };
  struct Case {
    const char* name;
    std::string ico;
  };
  // Offsets follow the directory layout: entry count at 4, the first 16-byte entry at 6 with its
  // byte size at 14 and data offset at 18, and the entry data from 22.
  const Case cases[] = {
      {"no entries", patched(4, std::string("\0\0", 2))},
      {"more entries than the directory holds", patched(4, std::string("\5\0", 2))},
      {"entry starts past the end", patched(18, std::string("\xFF\xFF\0\0", 4))},
      {"entry longer than the file", patched(14, std::string("\xFF\xFF\0\0", 4))},
      {"empty entry", patched(14, std::string("\0\0\0\0", 4))},
      {"entry is neither PNG nor DIB", patched(22, "garbage!")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decodePicture(c.ico));
    EXPECT_FALSE(decodeIconEntry(c.ico, 16));
  }
  // The PNG bytes lack the icon signature, so the directory read refuses them.
  EXPECT_FALSE(decodeIconEntry(entry, 16)) << "a bare PNG is not an icon";
}

TEST(PictureScaling, AveragesWithoutBleedingTransparentColour) {
  struct Case {
    const char* name;
    RgbaImage source;
    int width, height;
    RgbaImage expected;
  };
  // Half of an opaque red and a transparent green gives alpha 127.5, rounded to 0x80, with red
  // alone in the colour since the green pixel weighs zero; thirds give 255 / 3 = 0x55 per channel.
  const Case cases[] = {
      {"transparent neighbour keeps its colour out", makeImage(2, 1, {0xFF0000FF, 0x00FF0000}), 1, 1,
       makeImage(1, 1, {0xFF000080})},
      {"halving averages pairs", makeImage(4, 1, {0x000000FF, 0x204060FF, 0xFFFFFFFF, 0xFFFFFFFF}),
       2, 1, makeImage(2, 1, {0x102030FF, 0xFFFFFFFF})},
      {"thirds across a 3:1 reduction", makeImage(3, 1, {0xFF0000FF, 0x00FF00FF, 0x0000FFFF}), 1,
       1, makeImage(1, 1, {0x555555FF})},
      {"enlarging one pixel repeats it", makeImage(1, 1, {0x11223344}), 3, 2,
       makeImage(3, 2, std::vector<uint32_t>(6, 0x11223344))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RgbaImage scaled = scalePicture(c.source, c.width, c.height);
    EXPECT_EQ(scaled.width, c.width);
    EXPECT_EQ(scaled.height, c.height);
    EXPECT_EQ(scaled.pixels, c.expected.pixels);
  }
}

}  // namespace
}  // namespace rt
