#include "platform/encoding.h"
#include "platform/path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// u8 literals stay UTF-8 whatever the execution character set is.
std::string utf8(std::u8string_view s) { return {s.begin(), s.end()}; }

TEST(Encoding, KnownCharactersConvertBothWays) {
  struct Case {
    std::u8string_view utf8;
    std::string_view gbk;
  };
  const Case cases[] = {
      {u8"", ""},
      {u8"ffmpeg -i a.mkv", "ffmpeg -i a.mkv"},
      {u8"英语（English）", "\xD3\xA2\xD3\xEF\xA3\xA8" "English\xA3\xA9"},
      {u8"真假", "\xD5\xE6\xBC\xD9"},
      // Characters outside GBK take GB18030's four-byte form.
      {u8"😀", "\x94\x39\xFC\x36"},
      {u8"한", "\x83\x36\x84\x33"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.utf8));
    EXPECT_EQ(platform::utf8ToGbk(utf8(c.utf8)), c.gbk);
    EXPECT_EQ(platform::gbkToUtf8(c.gbk), utf8(c.utf8));
  }
}

TEST(Encoding, AnyScriptSurvivesTheRoundTrip) {
  const std::u8string_view texts[] = {
      u8"视频 😀 한국어 Ελληνικά русский ﬁ é ✓ 𠀀",
      u8"C:\\Users\\用户\\Desktop\\影片.mkv",
  };
  for (auto text : texts) {
    SCOPED_TRACE(utf8(text));
    const std::string gbk = platform::utf8ToGbk(utf8(text));
    EXPECT_EQ(platform::gbkToUtf8(gbk), utf8(text));
    EXPECT_EQ(platform::wideToGbk(platform::gbkToWide(gbk)), gbk);
  }
}

TEST(Encoding, WideFormIsTheSystemsUnicode) {
  EXPECT_EQ(platform::gbkToWide("\xD3\xA2" "a"), std::wstring(L"\u82F1a"));
  EXPECT_EQ(platform::gbkToWide("\x94\x39\xFC\x36"), std::wstring(L"\U0001F600"));
  EXPECT_EQ(platform::wideToGbk(L"\u82F1\U0001F600"), "\xD3\xA2\x94\x39\xFC\x36");
}

// Code page 936's euro sign: the byte 0x80 is read as U+20AC and U+20AC is
// written as 0x80, on both systems and by every conversion, alone and among
// other characters, so a name with a euro sign is a name like any other. A
// 0x80 that is the second byte of a pair stays part of its character.
TEST(Encoding, TheEuroSignIsTheByte0x80BothWays) {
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
      {"/home/u/\x80\x80/a_out.mkv", L"/home/u/\u20AC\u20AC/a_out.mkv", u8"/home/u/€€/a_out.mkv"},
      // 0x80 as a trail byte: 0x81 0x80 is U+4E90.
      {"\x81\x80\x80", L"\u4E90\u20AC", u8"亐€"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.utf8));
    EXPECT_EQ(platform::gbkToWide(c.gbk), c.wide);
    EXPECT_EQ(platform::wideToGbk(c.wide), c.gbk);
    EXPECT_EQ(platform::gbkToUtf8(c.gbk), utf8(c.utf8));
    EXPECT_EQ(platform::utf8ToGbk(utf8(c.utf8)), c.gbk);
  }
}

TEST(Encoding, InvalidBytesBecomeReplacementCharacters) {
  // A lone lead byte at the end keeps its neighbours and stands as U+FFFD.
  EXPECT_EQ(platform::gbkToUtf8("a\xD3"), "a\xEF\xBF\xBD");
  if (platform::kPathSeparator == '\\') {
    // Windows: an invalid UTF-8 byte too.
    EXPECT_EQ(platform::utf8ToGbk("a\xFF" "b"), "a\x84\x31\xA4\x37" "b");
    return;
  }
  // Linux names files by bytes: a byte that is not UTF-8 crosses as the
  // private-use character U+F700 + the byte and comes back as itself.
  const std::string cases[] = {
      "a\xFF" "b",
      "ep\xB5\xDA" "1.mkv",  // GBK bytes of an unzipped name
      "caf\xE9.srt",          // Latin-1
      "\xE4\xBD",             // UTF-8 cut short
      "\xC0\xAF",             // an overlong form
      "\xED\xA0\x80",         // a surrogate
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    const std::string gbk = platform::utf8ToGbk(bytes);
    EXPECT_EQ(gbk.find("\x84\x31\xA4\x37"), std::string::npos) << "replaced, not kept";
    EXPECT_EQ(platform::gbkToUtf8(gbk), bytes);
  }
  // Valid UTF-8 is untouched, and so is its GBK.
  EXPECT_EQ(platform::utf8ToGbk("\xE7\xAC\xAC"), "\xB5\xDA");
}

}  // namespace
