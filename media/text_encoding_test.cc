// The encoding of subtitle texts, from the bytes real files hold (written
// here as escapes, made with iconv): simplified Chinese in GBK, traditional
// in Big5, UTF-16 with its mark, UTF-8 with and without it, and texts that
// are none of these.
#include "media/text_encoding.h"

#include <gtest/gtest.h>

namespace media {
namespace {

// "我们在这里，你好吗？" in GBK and "我們在這裡，你好嗎？" in Big5.
constexpr std::string_view kGbk = "\xce\xd2\xc3\xc7\xd4\xda\xd5\xe2\xc0\xef\xa3\xac\xc4\xe3\xba\xc3\xc2\xf0\xa3\xbf";
constexpr std::string_view kBig5 = "\xa7\xda\xad\xcc\xa6\x62\xb3\x6f\xb8\xcc\xa1\x41\xa7\x41\xa6\x6e\xb6\xdc\xa1\x48";
constexpr std::string_view kCue = "1\r\n00:00:00,000 --> 00:00:01,000\r\n";

std::string s(std::string_view a, std::string_view b = "", std::string_view c = "") {
  return std::string(a) + std::string(b) + std::string(c);
}

TEST(TextEncoding, TellsEachEncodingFromItsBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    TextEncoding want;
  };
  const Case cases[] = {
      {"ASCII", s(kCue, "hello\r\n"), TextEncoding::utf8},
      {"empty", "", TextEncoding::utf8},
      {"UTF-8", s(kCue, "\xe4\xbd\xa0\xe5\xa5\xbd\n"), TextEncoding::utf8},
      {"UTF-8 with its mark", s("\xef\xbb\xbf", kCue, "\xe4\xbd\xa0\xe5\xa5\xbd\n"), TextEncoding::utf8},
      {"UTF-8 cut inside its last character", s(kCue, "\xe4\xbd\xa0\xe5\xa5"), TextEncoding::utf8},
      {"GBK", s(kCue, kGbk, "\r\n"), TextEncoding::gb18030},
      {"GBK, its first byte pair only", s(kCue, kGbk.substr(0, 2)), TextEncoding::gb18030},
      {"GBK cut inside its last character", s(kCue, kGbk.substr(0, 5)), TextEncoding::gb18030},
      {"GB18030 with a four-byte character", s(kCue, kGbk, "\x95\x32\x82\x36"), TextEncoding::gb18030},
      {"Big5", s(kCue, kBig5, "\r\n"), TextEncoding::big5},
      {"Big5 twice", s(kCue, kBig5, kBig5), TextEncoding::big5},
      {"UTF-16 little-endian with its mark", s("\xff\xfe", std::string_view("1\0\n\0\x60\x4f\x7d\x59", 8)),
       TextEncoding::utf16le},
      {"UTF-16 big-endian with its mark", s("\xfe\xff", std::string_view("\0001\0\n\x4f\x60\x59\x7d", 8)),
       TextEncoding::utf16be},
      // Latin-1 "café au lait": 0xE9 then a blank is a character of neither.
      {"Latin-1", s(kCue, "caf\xe9 au lait\r\n"), TextEncoding::unknown},
      {"a stray 0x80", s(kCue, "\x80\x80"), TextEncoding::unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(detectTextEncoding(c.bytes), c.want);
  }
}

TEST(TextEncoding, ConvertsWhatItCanItself) {
  struct Case {
    std::string bytes;
    TextEncoding encoding;
    bool ok;
    std::string utf8;
  };
  const Case cases[] = {
      {s("\xef\xbb\xbf", "a\xe4\xbd\xa0"), TextEncoding::utf8, true, "a\xe4\xbd\xa0"},
      {s("\xff\xfe", std::string_view("a\0\x60\x4f\x3d\xd8\x00\xde", 8)), TextEncoding::utf16le, true,
       "a\xe4\xbd\xa0\xf0\x9f\x98\x80"},
      {s("\xfe\xff", std::string_view("\0a\x4f\x60\xd8\x3d", 6)), TextEncoding::utf16be, true, "a\xe4\xbd\xa0\xef\xbf\xbd"},
      {s("x", kGbk.substr(0, 4)), TextEncoding::gb18030, true, "x\xe6\x88\x91\xe4\xbb\xac"},
      {std::string(kBig5), TextEncoding::big5, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(encodingName(c.encoding));
    bool ok = !c.ok;
    EXPECT_EQ(toUtf8(c.bytes, c.encoding, ok), c.utf8);
    EXPECT_EQ(ok, c.ok);
  }
  EXPECT_EQ(subCharencName(TextEncoding::gb18030), "GB18030");
  EXPECT_EQ(subCharencName(TextEncoding::big5), "BIG5");
  EXPECT_EQ(subCharencName(TextEncoding::utf16le), "");
}

}  // namespace
}  // namespace media
