// Code page 936's characters, and the looser rule of the text services.
#include "text/gbk.h"

#include <gtest/gtest.h>

#include <string_view>

namespace text {
namespace {

TEST(GbkCharacters, FollowCodePage936) {
  struct Case {
    std::string_view text;
    size_t at;
    size_t gbk;        // gbkCharacterLength
    size_t highByte;   // highByteCharacterLength
  };
  const Case cases[] = {
      {"a", 0, 1, 1},
      {"\xD6\xD0", 0, 2, 2},       // 中
      {"\xD6\xD0", 1, 1, 1},       // a lead byte at the end
      {"\x81\x40", 0, 2, 2},       // the lowest trail byte
      {"\xFE\xFE", 0, 2, 2},       // the highest lead and trail
      {"\x81\x7F", 0, 1, 2},       // 0x7F is no trail byte
      {"\x81\xFF", 0, 1, 2},       // nor is 0xFF
      {"\x81\x3F", 0, 1, 2},       // nor anything below 0x40
      {"\x80\x41", 0, 1, 1},       // 0x80 is a character of its own (the euro sign)
      {"\x80.", 0, 1, 1},           // even before an ASCII byte
      {"\xFF\x41", 0, 1, 2},       // 0xFF leads nothing
      {"\x81\x5C", 0, 2, 2},       // a trail byte equal to '\\' belongs to its character
      {"\x81\x30\x81\x30", 0, 1, 2},  // a four-byte character's first two bytes make no pair
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text) + " at " + std::to_string(c.at));
    EXPECT_EQ(gbkCharacterLength(c.text, c.at), c.gbk);
    EXPECT_EQ(startsGbkPair(c.text, c.at), c.gbk == 2);
    EXPECT_EQ(highByteCharacterLength(c.text, c.at), c.highByte);
  }
}

TEST(GbkCharacters, FindFourByteGb18030Forms) {
  struct Case {
    std::string_view text;
    size_t at;
    bool quad;
  };
  const Case cases[] = {
      {"\x81\x30\x81\x30", 0, true},   {"\xFE\x39\xFE\x39", 0, true}, {"x\x81\x30\x81\x30", 1, true},
      {"\x81\x30\x81", 0, false},      // cut short
      {"\x80\x30\x81\x30", 0, false},  // 0x80 leads nothing
      {"\x81\x30\x81\x41", 0, false},  {"\xB0\xA1\x81\x30", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(startsGb18030Quad(c.text, c.at), c.quad);
  }
}

}  // namespace
}  // namespace text
