// The encoding of subtitle texts, from the bytes real files hold (written
// here as escapes, made with iconv from the UTF-8 in each comment): Chinese
// in GBK and Big5, Japanese in Shift-JIS, Korean in EUC-KR, German, French
// and Spanish in Windows-1252, UTF-16 with its mark, UTF-8 with and without
// it, and bytes that say too little to tell.
#include "media/text_encoding.h"

#include <gtest/gtest.h>

namespace media {
namespace {

// 我们在这里，你好吗？ (GBK) and 我們在這裡，你好嗎？ (Big5).
constexpr std::string_view kGbk = "\xce\xd2\xc3\xc7\xd4\xda\xd5\xe2\xc0\xef\xa3\xac\xc4\xe3\xba\xc3\xc2\xf0\xa3\xbf";
constexpr std::string_view kBig5 = "\xa7\xda\xad\xcc\xa6\x62\xb3\x6f\xb8\xcc\xa1\x41\xa7\x41\xa6\x6e\xb6\xdc\xa1\x48";
// 我们今天去哪里？\n你说的对，这个时候他还没有来。
constexpr std::string_view kGbkLines =
    "\xce\xd2\xc3\xc7\xbd\xf1\xcc\xec\xc8\xa5\xc4\xc4\xc0\xef\xa3\xbf\x0a\xc4\xe3\xcb\xb5\xb5\xc4\xb6\xd4\xa3\xac\xd5"
    "\xe2\xb8\xf6\xca\xb1\xba\xf2\xcb\xfb\xbb\xb9\xc3\xbb\xd3\xd0\xc0\xb4\xa1\xa3\x0a";
// 我們今天去哪裡？\n你說的對，這個時候他還沒有來。
constexpr std::string_view kBig5Lines =
    "\xa7\xda\xad\xcc\xa4\xb5\xa4\xd1\xa5h\xad\xfe\xb8\xcc\xa1H\x0a\xa7" "A\xbb\xa1\xaa\xba\xb9\xef\xa1" "A\xb3o\xad\xd3"
    "\xae\xc9\xad\xd4\xa5L\xc1\xd9\xa8S\xa6\xb3\xa8\xd3\xa1" "C\x0a";
// 今日はいい天気ですね。\nどこへ行きますか？
constexpr std::string_view kShiftJis =
    "\x8d\xa1\x93\xfa\x82\xcd\x82\xa2\x82\xa2\x93V\x8b" "C\x82\xc5\x82\xb7\x82\xcb\x81" "B\x0a\x82\xc7\x82\xb1\x82"
    "\xd6\x8ds\x82\xab\x82\xdc\x82\xb7\x82\xa9\x81H\x0a";
// 오늘은 날씨가 좋네요.\n어디에 가세요?
constexpr std::string_view kEucKr =
    "\xbf\xc0\xb4\xc3\xc0\xba \xb3\xaf\xbe\xbe\xb0\xa1 \xc1\xc1\xb3\xd7\xbf\xe4.\x0a\xbe\xee\xb5\xf0\xbf\xa1 \xb0\xa1"
    "\xbc\xbc\xbf\xe4?\x0a";
// Die Größe der Straße ist schön. / Où est la bibliothèque ? C'est très
// élégant. / ¿Dónde está el niño? Mañana.
constexpr std::string_view kGerman = "Die Gr\xf6\xdf" "e der Stra\xdf" "e ist sch\xf6n.\x0a";
constexpr std::string_view kFrench = "O\xf9 est la biblioth\xe8que ? C'est tr\xe8s \xe9l\xe9gant.\x0a";
constexpr std::string_view kSpanish = "\xbf" "D\xf3nde est\xe1 el ni\xf1o? Ma\xf1" "ana.\x0a";
constexpr std::string_view kCue = "1\r\n00:00:00,000 --> 00:00:01,000\r\n";

std::string s(std::string_view a, std::string_view b = "", std::string_view c = "") {
  return std::string(a) + std::string(b) + std::string(c);
}

TEST(TextEncoding, TellsEachEncodingAndItsLanguageFromTheBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    TextEncoding want;
    std::string language;
  };
  const Case cases[] = {
      {"ASCII", s(kCue, "hello\r\n"), TextEncoding::utf8, ""},
      {"empty", "", TextEncoding::utf8, ""},
      {"UTF-8 Chinese", s(kCue, "\xe4\xbd\xa0\xe5\xa5\xbd\n"), TextEncoding::utf8, "chi"},
      {"UTF-8 with its mark", s("\xef\xbb\xbf", kCue, "\xe4\xbd\xa0\xe5\xa5\xbd\n"), TextEncoding::utf8, "chi"},
      {"UTF-8 cut inside its last character", s(kCue, "\xe4\xbd\xa0\xe5\xa5"), TextEncoding::utf8, "chi"},
      // 今日はいい天気 / 안녕하세요 / Привет
      {"UTF-8 Japanese", s(kCue, "\xe4\xbb\x8a\xe6\x97\xa5\xe3\x81\xaf\xe3\x81\x84\xe3\x81\x84\xe5\xa4\xa9\xe6\xb0\x97"),
       TextEncoding::utf8, "jpn"},
      {"UTF-8 Korean", s(kCue, "\xec\x95\x88\xeb\x85\x95\xed\x95\x98\xec\x84\xb8\xec\x9a\x94"), TextEncoding::utf8, "kor"},
      {"UTF-8 Russian", s(kCue, "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"), TextEncoding::utf8, "rus"},
      {"UTF-8 French", s(kCue, "O\xc3\xb9 est-il ?"), TextEncoding::utf8, ""},
      {"GBK", s(kCue, kGbk, "\r\n"), TextEncoding::gb18030, "chi"},
      {"GBK lines", s(kCue, kGbkLines), TextEncoding::gb18030, "chi"},
      {"GBK, its first byte pair only", s(kCue, kGbk.substr(0, 2)), TextEncoding::gb18030, "chi"},
      {"GBK cut inside its last character", s(kCue, kGbk.substr(0, 5)), TextEncoding::gb18030, "chi"},
      {"GB18030 with a four-byte character", s(kCue, kGbk, "\x95\x32\x82\x36"), TextEncoding::gb18030, "chi"},
      {"Big5", s(kCue, kBig5, "\r\n"), TextEncoding::big5, "chi"},
      {"Big5 lines", s(kCue, kBig5Lines), TextEncoding::big5, "chi"},
      {"Shift-JIS", s(kCue, kShiftJis), TextEncoding::shiftJis, "jpn"},
      {"EUC-KR", s(kCue, kEucKr), TextEncoding::eucKr, "kor"},
      {"Windows-1252 German", s(kCue, kGerman), TextEncoding::windows1252, ""},
      {"Windows-1252 French", s(kCue, kFrench), TextEncoding::windows1252, ""},
      {"Windows-1252 Spanish", s(kCue, kSpanish), TextEncoding::windows1252, ""},
      {"Latin-1 café", s(kCue, "caf\xe9 au lait\r\n"), TextEncoding::windows1252, ""},
      {"UTF-16 little-endian with its mark", s("\xff\xfe", std::string_view("1\0\n\0\x60\x4f\x7d\x59", 8)),
       TextEncoding::utf16le, "chi"},
      {"UTF-16 big-endian with its mark", s("\xfe\xff", std::string_view("\0001\0\n\x4f\x60\x59\x7d", 8)),
       TextEncoding::utf16be, "chi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TextDetection d = detectText(c.bytes);
    EXPECT_EQ(d.encoding, c.want);
    EXPECT_EQ(d.language, c.language);
    EXPECT_GE(d.confidence, kConfidentAt);
    EXPECT_TRUE(d.candidates.empty());
    EXPECT_EQ(detectTextEncoding(c.bytes), c.want);
  }
}

// Bytes that read as several encodings with no clear lead, or as none, are
// not taken for any: the detection names what they might be.
TEST(TextEncoding, CannotTellWithoutEvidenceAndNamesTheCandidates) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<TextEncoding> candidates;
  };
  const Case cases[] = {
      // Two rare characters that are whole in GBK, Big5 and EUC-KR alike.
      {"rare pairs", s(kCue, "\xdd\xfd\xdd\xfe"),
       {TextEncoding::gb18030, TextEncoding::big5, TextEncoding::eucKr}},
      {"two stray bytes of Windows-1252 only", s(kCue, "\x80\x80"), {TextEncoding::windows1252}},
      {"no encoding's bytes", s(kCue, "\xff\xff\x81\x81"), {}},
      // Half-width katakana, or everyday characters of three two-byte
      // encodings alike: evidence, but no lead.
      {"half-width katakana", s(kCue, "\xb1\xb2\xb3\xb4 \xb5\xb6"),
       {TextEncoding::gb18030, TextEncoding::big5, TextEncoding::eucKr}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TextDetection d = detectText(c.bytes);
    EXPECT_EQ(d.encoding, TextEncoding::unknown);
    EXPECT_LT(d.confidence, kConfidentAt);
    EXPECT_EQ(d.language, "");
    EXPECT_EQ(d.candidates, c.candidates);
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
      {std::string(kShiftJis), TextEncoding::shiftJis, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(encodingName(c.encoding));
    bool ok = !c.ok;
    EXPECT_EQ(toUtf8(c.bytes, c.encoding, ok), c.utf8);
    EXPECT_EQ(ok, c.ok);
  }
}

// What ffmpeg is told for each encoding: nothing for those it reads untold
// (UTF-16 only where it was seen to), an iconv name for the others.
TEST(TextEncoding, NamesEachEncodingForFfmpeg) {
  struct Case {
    TextEncoding encoding;
    bool seenRead;
    std::string_view charset;
    bool readUntold;
  };
  const Case cases[] = {
      {TextEncoding::utf8, false, "", true},          {TextEncoding::utf16le, true, "", true},
      {TextEncoding::utf16le, false, "", false},      {TextEncoding::utf16be, false, "", false},
      {TextEncoding::gb18030, false, "GB18030", false}, {TextEncoding::big5, false, "BIG5", false},
      {TextEncoding::shiftJis, false, "CP932", false},  {TextEncoding::eucKr, false, "CP949", false},
      {TextEncoding::windows1252, false, "CP1252", false}, {TextEncoding::unknown, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(encodingName(c.encoding));
    EXPECT_EQ(subCharencName(c.encoding), c.charset);
    EXPECT_EQ(readByFfmpeg(TextDetection{.encoding = c.encoding, .ffmpegReadsIt = c.seenRead}), c.readUntold);
  }
}

}  // namespace
}  // namespace media
