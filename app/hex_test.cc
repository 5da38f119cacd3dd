// Hexadecimal text of the manifest and of keys, both ways.
#include <gtest/gtest.h>

#include "app/hex.h"

namespace app {
namespace {

TEST(Hex, WritesTwoLowercaseDigitsPerByte) {
  EXPECT_EQ(toHex(""), "");
  // The explicit length 4 keeps the leading NUL byte, which a plain literal would end the string
  // at.
  EXPECT_EQ(toHex(std::string("\x00\x0f\xa5\xff", 4)), "000fa5ff");
}

TEST(Hex, ReadsTheDigitsEachReaderAccepts) {
  struct Case {
    std::string_view hex;
    HexDigits accepted;
    std::optional<std::string> bytes;
  };
  // The cases cover an empty string, uppercase digits refused by a lowercase reader but taken by
  // anyCase, an odd count of digits, a non-digit in either place of a pair, and a leading space.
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
    EXPECT_EQ(fromHex(c.hex, c.accepted), c.bytes);
  }
}

// All 256 byte values make a round trip, NUL and the bytes above 0x7f among them, where the sign
// of char could otherwise spoil the shift.
TEST(Hex, EveryByteComesBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(fromHex(toHex(all), HexDigits::lowercase), all);
}

}  // namespace
}  // namespace app
