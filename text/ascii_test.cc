// The ASCII helpers look at ASCII bytes only: bytes of GBK characters are no
// letters, digits or blanks and keep their case.
#include "text/ascii.h"

#include <gtest/gtest.h>

namespace text {
namespace {

// One row per byte: whether it is a digit, a letter, a blank, white space, and its hexadecimal
// value. 'g' and 'Z' are letters without a hex value, newline and vertical tab are white space but
// no blanks, and the two bytes 0x80 or above are none of these.
TEST(Ascii, ClassifiesBytes) {
  struct Case {
    char c;
    bool digit, letter, blank, space;
    int hex;
  };
  const Case cases[] = {
      {'0', true, false, false, false, 0},    {'9', true, false, false, false, 9},
      {'a', false, true, false, false, 10},   {'F', false, true, false, false, 15},
      {'g', false, true, false, false, -1},   {'Z', false, true, false, false, -1},
      {' ', false, false, true, true, -1},    {'\t', false, false, true, true, -1},
      {'\n', false, false, false, true, -1},  {'\v', false, false, false, true, -1},
      {'\r', false, false, false, true, -1},  {'/', false, false, false, false, -1},
      {':', false, false, false, false, -1},  {'@', false, false, false, false, -1},
      {'\xC1', false, false, false, false, -1}, {'\xA0', false, false, false, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.c));
    EXPECT_EQ(isAsciiDigit(c.c), c.digit);
    EXPECT_EQ(isAsciiLetter(c.c), c.letter);
    // isAsciiAlnum has no column of its own: it must equal digit or letter.
    EXPECT_EQ(isAsciiAlnum(c.c), c.digit || c.letter);
    EXPECT_EQ(isBlank(c.c), c.blank);
    EXPECT_EQ(isAsciiSpace(c.c), c.space);
    EXPECT_EQ(hexValue(c.c), c.hex);
  }
}

// '@' sits just before 'A' and '`' just before 'a', so these two check the bounds of the letter
// ranges.
TEST(Ascii, ChangesTheCaseOfAsciiLettersOnly) {
  EXPECT_EQ(lowerAscii("HTTP://A-Z.Example"), "http://a-z.example");
  EXPECT_EQ(upperAscii("con.txt"), "CON.TXT");
  EXPECT_EQ(lowerAscii("\xC1\xD6 \xB0\xC1"), "\xC1\xD6 \xB0\xC1");  // no byte of a GBK character changes
  EXPECT_EQ(toLowerAscii('@'), '@');
  EXPECT_EQ(toUpperAscii('`'), '`');
}

// Each row checks b as a whole, as a prefix and as a suffix of a. '[' and '{' are 0x5B and 0x7B,
// apart only by the case bit, yet no letters, so they stay unequal; two empty texts pass all
// three.
TEST(Ascii, ComparesWithoutRegardToCase) {
  struct Case {
    std::string_view a, b;
    bool equal, starts, ends;
  };
  const Case cases[] = {
      {"Content-Length", "content-length", true, true, true},
      {"setup.EXE", ".exe", false, false, true},
      {"HTTPS://x", "https://", false, true, false},
      {"abc", "abcd", false, false, false},
      {"\xC1\xD6", "\xC1\xF6", false, false, false},  // 0xD6 and 0xF6 differ by the case bit but are no letters
      {"[", "{", false, false, false},
      {"", "", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    EXPECT_EQ(equalsIgnoreCase(c.a, c.b), c.equal);
    EXPECT_EQ(startsWithIgnoreCase(c.a, c.b), c.starts);
    EXPECT_EQ(endsWithIgnoreCase(c.a, c.b), c.ends);
  }
}

// Columns: blanks trimmed at both ends, at the left, at the right, and white space at both ends.
// CR, LF, VT and FF are white space but no blanks, so only trimSpace takes them, leaving "x".
TEST(Ascii, Trims) {
  struct Case {
    std::string_view text, blanks, blanksLeft, blanksRight, space;
  };
  const Case cases[] = {
      {" \ta b\t ", "a b", "a b\t ", " \ta b", "a b"},
      {"\r\n x \v\f", "\r\n x \v\f", "\r\n x \v\f", "\r\n x \v\f", "x"},
      {"   ", "", "", "", ""},
      {"\xA1\xA1x", "\xA1\xA1x", "\xA1\xA1x", "\xA1\xA1x", "\xA1\xA1x"},  // the ideographic space is no blank
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(trimBlanks(c.text), c.blanks);
    EXPECT_EQ(trimBlanksLeft(c.text), c.blanksLeft);
    EXPECT_EQ(trimBlanksRight(c.text), c.blanksRight);
    EXPECT_EQ(trimSpace(c.text), c.space);
  }
}

// High half first: 0xa5 becomes "a5", 0x0f becomes "0f".
TEST(Ascii, WritesTwoLowercaseHexDigitsPerByte) {
  EXPECT_EQ(hexText(""), "");
  EXPECT_EQ(hexText(std::string("\x00\x0f\xa5\xff", 4)), "000fa5ff");
}

// The lowercase reader refuses uppercase digits that anyCase takes; "abc" fails on its odd length
// before any digit is read; an empty text gives an empty byte string, not nullopt.
TEST(Ascii, ReadsTheHexDigitsEachReaderAccepts) {
  struct Case {
    std::string_view hex;
    HexDigits accepted;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"", HexDigits::lowercase, std::string()},
      {"000fa5ff", HexDigits::lowercase, std::string("\x00\x0f\xa5\xff", 4)},
      {"000FA5FF", HexDigits::lowercase, std::nullopt},
      {"000FA5ff", HexDigits::anyCase, std::string("\x00\x0f\xa5\xff", 4)},
      {"abc", HexDigits::anyCase, std::nullopt},
      {"0g", HexDigits::anyCase, std::nullopt},
      {"g0", HexDigits::lowercase, std::nullopt},
      {" 0", HexDigits::anyCase, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(bytesFromHex(c.hex, c.accepted), c.bytes);
  }
}

// All 256 byte values go through hexText, which writes lowercase only, and must come back
// unchanged through the lowercase reader.
TEST(Ascii, EveryByteComesBackFromHex) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(bytesFromHex(hexText(all), HexDigits::lowercase), all);
}

}  // namespace
}  // namespace text
