// Code page 936's euro sign on Windows: the byte 0x80 is read as U+20AC and
// U+20AC is written as 0x80, by every conversion, alone and among other
// characters, so a name with a euro sign is a name like any other.
#include "platform/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string utf8(std::u8string_view s) { return {s.begin(), s.end()}; }

TEST(EncodingWin32, TheEuroSignIsTheByte0x80BothWays) {
  struct Case {
    std::string_view gbk;
    std::wstring_view wide;
    std::u8string_view utf8;
  };
  const Case cases[] = {
      {"\x80", L"\u20AC", u8"€"},
      {"music \x80.flac", L"music \u20AC.flac", u8"music €.flac"},
      // Beside two-byte and four-byte characters, and twice in a row.
      {"\xD3\xA2\x80\x80\x94\x39\xFC\x36", L"\u82F1\u20AC\u20AC\U0001F600", u8"英€€😀"},
      {"C:\\\x80\\a_out.mkv", L"C:\\\u20AC\\a_out.mkv", u8"C:\\€\\a_out.mkv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.utf8));
    EXPECT_EQ(platform::gbkToWide(c.gbk), c.wide);
    EXPECT_EQ(platform::wideToGbk(c.wide), c.gbk);
    EXPECT_EQ(platform::gbkToUtf8(c.gbk), utf8(c.utf8));
    EXPECT_EQ(platform::utf8ToGbk(utf8(c.utf8)), c.gbk);
  }
}

}  // namespace
