// Checks the four-byte table against glibc's GB18030 converter, which the
// Linux build uses: both builds must give a character the same bytes.
#include "text/gb18030.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include "text/gbk.h"

namespace {

// glibc's converter from UTF-8 to GB18030; empty when it fails.
std::string systemGb18030(const std::string& utf8) {
  iconv_t cd = iconv_open("GB18030", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(16, '\0');
  char* in = const_cast<char*>(utf8.data());
  char* at = out.data();
  size_t inLeft = utf8.size(), outLeft = out.size();
  const size_t result = iconv(cd, &in, &inLeft, &at, &outLeft);
  iconv_close(cd);
  if (result == static_cast<size_t>(-1)) return {};
  out.resize(out.size() - outLeft);
  return out;
}

std::string utf8Of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// Characters that GB18030-2005 moved from four bytes to two; the table keeps
// their four-byte form too, which code page 936 lacks.
bool movedToTwoBytes(char32_t c) {
  return (c >= 0x9FB4 && c <= 0x9FBB) || (c >= 0xFE10 && c <= 0xFE19) || c == 0x1E3F;
}

TEST(Gb18030, FourByteFormsMatchTheSystemConverter) {
  int fourByte = 0;
  for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string expected = systemGb18030(utf8Of(c));
    const std::string ours = text::gb18030::encodeFourByte(c);
    if (expected.size() == 4) {
      ++fourByte;
      ASSERT_EQ(ours, expected) << std::hex << static_cast<uint32_t>(c);
      ASSERT_TRUE(text::startsGb18030Quad(ours, 0));
      ASSERT_EQ(text::gb18030::decodeFourByte(ours, 0), c);
    } else if (!movedToTwoBytes(c)) {
      ASSERT_EQ(ours, "") << std::hex << static_cast<uint32_t>(c);
    }
  }
  EXPECT_EQ(fourByte, 39420 - 18);  // the basic plane's four-byte area, less the moved ones
}

TEST(Gb18030, SupplementaryPlanesAreLinear) {
  for (char32_t c : {char32_t{0x10000}, char32_t{0x1F600}, char32_t{0x20000}, char32_t{0x10FFFF}}) {
    const std::string ours = text::gb18030::encodeFourByte(c);
    EXPECT_EQ(ours, systemGb18030(utf8Of(c))) << std::hex << static_cast<uint32_t>(c);
    EXPECT_EQ(text::gb18030::decodeFourByte(ours, 0), c);
  }
  EXPECT_EQ(text::gb18030::encodeFourByte(0x110000), "");
  EXPECT_EQ(text::gb18030::encodeFourByte(0x41), "");
  EXPECT_EQ(text::gb18030::encodeFourByte(0xD800), "");
  EXPECT_EQ(text::gb18030::decodeFourByte("\xFE\x39\xFE\x39", 0), char32_t{0xFFFD});  // beyond U+10FFFF
  EXPECT_FALSE(text::startsGb18030Quad("\x81\x30\x81", 0));
  EXPECT_FALSE(text::startsGb18030Quad("\xB0\xA1\x81\x30", 0));
}

}  // namespace
