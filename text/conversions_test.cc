/*
 * Table-driven tests pin each conversion service of conversions.h to exact results: full-width
 * normalisation, atof- and atoi-style reading of text, truncation to int, the printf formats of
 * toText, the date-time layout and the little-endian byte sets. Each table loop streams the input
 * into the failure message, so a failing case names itself. Doubles are compared with EXPECT_EQ,
 * which is exact, so a reader passes only when it produces the same bit pattern the compiler gives
 * the literal.
 */
#include "text/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace text {
namespace {

// The limits are named once so that the clamping cases read as the int range's ends rather than as
// long literals.
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
// The expected result when a read value overflows the double range, as 1e400 and 2e99999999999 do.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Only lead byte 0xA3 with a trail from 0xA1 to 0xFE, and the three 0xA1 forms, change. The cases
// just outside that range, an unrelated two-byte character and a lone lead byte at the end must
// come back byte for byte.
TEST(NumberText, FullWidthFormsBecomeAscii) {
  struct Case {
    std::string_view text, expected;
  };
  const Case cases[] = {
      {"\xA3\xB1\xA3\xB2\xA3\xAE\xA3\xB5", "12.5"},  // １２．５
      {"\xA3\xAD\xA3\xC5\xA3\xE5", "-Ee"},
      {"\xA1\xA1" "1", " 1"},  // ideographic space
      {"\xA1\xAB\xA1\xEE\xA1\xEF", "~**"},
      {"\xB0\xA1" "1", "\xB0\xA1" "1"},  // other characters stay
      {"\xA3\xA0\xA3\xFF", "\xA3\xA0\xA3\xFF"},  // outside 0xA3A1..0xA3FE
      {"1\xA3", "1\xA3"},  // a lead byte at the end
  };
  for (const auto& c : cases) EXPECT_EQ(normaliseNumberText(c.text), c.expected) << c.text;
}

// Exact comparison means 1.1, 1.0000000000000002 and the subnormal 1e-310 pass only when the
// reader rounds as the library does. '1e' and '1e+' keep just the digits before the incomplete
// exponent. These cases expect 0 for hexadecimal, inf and nan text, and for a sign separated from
// its digits.
TEST(TextToNumber, ReadsTheLongestPrefixAsAtofDoes) {
  struct Case {
    std::string_view text;
    double expected;
  };
  const Case cases[] = {
      {"3.5", 3.5},        {"  -1.5e3xyz", -1500},   {"+.5", 0.5},        {"5.", 5},
      {"12abc", 12},       {"\t\n\v\f\r 7", 7},      {"1e", 1},           {"1e+", 1},
      {"1e-2", 0.01},      {"1E2", 100},             {".", 0},            {"e5", 0},
      {"-", 0},            {"abc", 0},               {"", 0},             {"0x10", 0},
      {"inf", 0},          {"nan", 0},               {"- 5", 0},          {"1e400", kInf},
      {"-1e400", -kInf},   {"1e-400", 0},            {"0.00001e-400", 0}, {"1.0000000000000002", 1.0000000000000002},
      {"\xA3\xAD\xA3\xB1\xA3\xAE\xA3\xB5", -1.5},  // －１．５
      {"\xA1\xA1\xA3\xAB\xA3\xB2", 2},              // ideographic space, ＋２
      {"1.1", 1.1},        {"10.5 ", 10.5},          {"1e-310", 1e-310},  {"2e99999999999", kInf},
      {"-0.1e+1,5", -1},   {"123456789012345678901234567890", 123456789012345678901234567890.0},
  };
  for (const auto& c : cases) EXPECT_EQ(textToNumber(c.text), c.expected) << c.text;
}

// Reading stops at the first non-digit, so '3.9' gives 3 and '0x1A' gives 0. 99999999999 and its
// negative stop at kIntMax and kIntMin rather than wrapping.
TEST(TextToInteger, ReadsAsAtoiDoes) {
  struct Case {
    std::string_view text;
    int32_t expected;
  };
  const Case cases[] = {
      {"42", 42},       {" -17x", -17},       {"+3", 3},          {"3.9", 3},
      {"abc", 0},       {"", 0},              {"- 5", 0},         {"0x1A", 0},
      {"2147483647", kIntMax},                {"-2147483648", kIntMin},
      {"99999999999", kIntMax},               {"-99999999999", kIntMin},
      {"\xA3\xB4\xA3\xB2", 42},  // ４２
  };
  for (const auto& c : cases) EXPECT_EQ(textToInteger(c.text), c.expected) << c.text;
}

TEST(ToInteger, TruncatesNumbers) {
  EXPECT_EQ(doubleToInteger(2.9), 2);
  EXPECT_EQ(doubleToInteger(-2.9), -2);
  EXPECT_EQ(doubleToInteger(2147483647.5), kIntMax);
  EXPECT_EQ(doubleToInteger(-2147483648.9), kIntMin);
  EXPECT_EQ(doubleToInteger(3e9), kIntMin);
  EXPECT_EQ(doubleToInteger(-3e9), kIntMin);
  EXPECT_EQ(doubleToInteger(std::nan("")), kIntMin);
  EXPECT_EQ(int64ToInteger(0x100000005LL), 5);
  EXPECT_EQ(int64ToInteger(-1), -1);
  EXPECT_EQ(int64ToInteger(0x80000000LL), kIntMin);
}

// %.13g keeps 13 significant digits, so 1/3 gives thirteen 3s. 123456789012345 has 15 digits, so
// it switches to exponent form, and its 13th digit stays 3 because the next digit is 4. %g drops
// trailing zeros and writes at least two exponent digits, as in 1.5e-07. 1234567 has more digits
// than %.6g keeps, so it too takes exponent form.
TEST(ToText, FormatsEachKind) {
  EXPECT_EQ(doubleToText(0.1), "0.1");
  EXPECT_EQ(doubleToText(1.0 / 3), "0.3333333333333");
  EXPECT_EQ(doubleToText(100), "100");
  EXPECT_EQ(doubleToText(-0.5), "-0.5");
  EXPECT_EQ(doubleToText(1e20), "1e+20");
  EXPECT_EQ(doubleToText(123456789012345.0), "1.234567890123e+14");
  EXPECT_EQ(doubleToText(1.5e-7), "1.5e-07");
  EXPECT_EQ(floatToText(0.1f), "0.1");
  EXPECT_EQ(floatToText(1234567.0f), "1.23457e+06");
  EXPECT_EQ(doubleToText(2.5e-310), "2.5e-310");
  EXPECT_EQ(doubleToText(-kInf), "-inf");
  EXPECT_EQ(doubleToText(0.05), "0.05");
  EXPECT_EQ(intToText(-5), "-5");
  EXPECT_EQ(byteToText(255), "255");
  EXPECT_EQ(int64ToText(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(boolToText(true), "\xD5\xE6");   // 真
  EXPECT_EQ(boolToText(false), "\xBC\xD9");  // 假
}

// The bytes before the first zero become the text. Without a zero the whole span is taken, and an
// empty span gives an empty text.
TEST(ToText, ByteSetEndsAtTheFirstZero) {
  const uint8_t withZero[] = {'A', 0, 'B'};
  const uint8_t plain[] = {'A', 'B'};
  EXPECT_EQ(byteSetToText(withZero), "A");
  EXPECT_EQ(byteSetToText(plain), "AB");
  EXPECT_EQ(byteSetToText({}), "");
}

TEST(ToText, DateTimeShowsTheTimeDownToItsLastPart) {
  // 年 C4EA, 月 D4C2, 日 C8D5, 时 CAB1, 分 B7D6, 秒 C3EB
  struct Case {
    double date;
    std::string_view expected;
  };
  const Case cases[] = {
      {0, "1899\xC4\xEA" "12\xD4\xC2" "30\xC8\xD5"},
      {2, "1900\xC4\xEA" "1\xD4\xC2" "1\xC8\xD5"},
      {36526, "2000\xC4\xEA" "1\xD4\xC2" "1\xC8\xD5"},
      {45000.5, "2023\xC4\xEA" "3\xD4\xC2" "15\xC8\xD5" "12\xCA\xB1"},
      {45000 + 1.0 / 24 + 1.0 / 1440, "2023\xC4\xEA" "3\xD4\xC2" "15\xC8\xD5" "1\xCA\xB1" "1\xB7\xD6"},
      {45000.75 + 30.0 / 86400, "2023\xC4\xEA" "3\xD4\xC2" "15\xC8\xD5" "18\xCA\xB1" "0\xB7\xD6" "30\xC3\xEB"},
      {1.0 / 86400, "1899\xC4\xEA" "12\xD4\xC2" "30\xC8\xD5" "0\xCA\xB1" "0\xB7\xD6" "1\xC3\xEB"},
      {-1.25, "1899\xC4\xEA" "12\xD4\xC2" "29\xC8\xD5" "6\xCA\xB1"},  // the fraction counts forward
      {0.9999999999, "1899\xC4\xEA" "12\xD4\xC2" "31\xC8\xD5"},        // rounds into the next day
      {2958465, "9999\xC4\xEA" "12\xD4\xC2" "31\xC8\xD5"},
      {2958465.5, "9999\xC4\xEA" "12\xD4\xC2" "31\xC8\xD5"},  // clamped
      {1e9, "9999\xC4\xEA" "12\xD4\xC2" "31\xC8\xD5"},
      {-657434, "100\xC4\xEA" "1\xD4\xC2" "1\xC8\xD5"},
      {-700000.5, "100\xC4\xEA" "1\xD4\xC2" "1\xC8\xD5"},
  };
  for (const auto& c : cases) EXPECT_EQ(dateTimeToText(c.date), c.expected) << c.date;
}

// The layout is little-endian as the header asserts: 0x01020304 gives 4 3 2 1, and -2 as int16
// gives its two's complement FE FF. 1.0 as float and as double gives the IEEE 754 patterns with
// sign and exponent in the last bytes. A bool takes 4 bytes, and an int16 array gives each
// element's bytes in order.
TEST(ToByteSet, GivesTheMachineRepresentation) {
  EXPECT_EQ(textToByteSet("a\xB0\xA1"), (ByteSet{0x61, 0xB0, 0xA1}));
  EXPECT_EQ(textToByteSet(""), ByteSet{});
  EXPECT_EQ(numberToByteSet<uint8_t>(7), (ByteSet{7}));
  EXPECT_EQ(numberToByteSet<int16_t>(-2), (ByteSet{0xFE, 0xFF}));
  EXPECT_EQ(numberToByteSet<int32_t>(0x01020304), (ByteSet{4, 3, 2, 1}));
  EXPECT_EQ(numberToByteSet<int64_t>(-1), ByteSet(8, 0xFF));
  EXPECT_EQ(numberToByteSet(1.0f), (ByteSet{0, 0, 0x80, 0x3F}));
  EXPECT_EQ(numberToByteSet(1.0), (ByteSet{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  EXPECT_EQ(boolToByteSet(true), (ByteSet{1, 0, 0, 0}));
  EXPECT_EQ(boolToByteSet(false), (ByteSet{0, 0, 0, 0}));
  const int16_t shorts[] = {1, 2};
  EXPECT_EQ(numberArrayToByteSet<int16_t>(shorts), (ByteSet{1, 0, 2, 0}));
}

}  // namespace
}  // namespace text
