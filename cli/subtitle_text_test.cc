// Subtitles as users have them: GBK, Big5, Shift-JIS, EUC-KR, Windows-1252
// and UTF-16 files (the bytes made with iconv) run as they are through
// Debian's ffmpeg, converted without the file being touched, both where
// ffmpeg decodes the subtitle (the jobs' mov_text) and where a template
// copies it as it is.
#include <fstream>

#include "cli/ffmpeg_fixture.h"

namespace cli::testing {
namespace {

constexpr std::string_view kCue = "1\r\n00:00:00,000 --> 00:00:01,000\r\n";

// UTF-16 little-endian with its mark, from a UTF-16 text.
std::string utf16le(std::u16string_view text) {
  std::string bytes = "\xff\xfe";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

struct Sample {
  const char* name;
  std::string bytes;
  std::string encoding;  // as the check names it; empty: ffmpeg reads it untold
  std::string utf8;      // the text ffmpeg must end up with
};

std::vector<Sample> samples() {
  return {
      // "我们在这里，你好吗？" in GBK.
      {"gbk.srt",
       std::string(kCue) + "\xce\xd2\xc3\xc7\xd4\xda\xd5\xe2\xc0\xef\xa3\xac\xc4\xe3\xba\xc3\xc2\xf0\xa3\xbf\r\n",
       "GBK/GB18030",
       "\xe6\x88\x91\xe4\xbb\xac\xe5\x9c\xa8\xe8\xbf\x99\xe9\x87\x8c\xef\xbc\x8c\xe4\xbd\xa0\xe5\xa5\xbd\xe5\x90\x97\xef"
       "\xbc\x9f"},
      // "我們在這裡，你好嗎？" in Big5.
      {"big5.srt",
       std::string(kCue) + "\xa7\xda\xad\xcc\xa6\x62\xb3\x6f\xb8\xcc\xa1\x41\xa7\x41\xa6\x6e\xb6\xdc\xa1\x48\r\n", "Big5",
       "\xe6\x88\x91\xe5\x80\x91\xe5\x9c\xa8\xe9\x80\x99\xe8\xa3\xa1\xef\xbc\x8c\xe4\xbd\xa0\xe5\xa5\xbd\xe5\x97\x8e\xef"
       "\xbc\x9f"},
      // "你好，世界" in UTF-16 with lines ending in LF alone, which ffmpeg 5.1
      // misreads: it cuts the first character of a line when that is not
      // ASCII.
      {"utf16.srt", utf16le(u"1\n00:00:00,000 --> 00:00:01,000\n\u4f60\u597d\uff0c\u4e16\u754c\n"), "UTF-16",
       "\xe4\xbd\xa0\xe5\xa5\xbd\xef\xbc\x8c\xe4\xb8\x96\xe7\x95\x8c"},
      // The same with CR LF, which it reads right: run as it is.
      {"utf16-crlf.srt", utf16le(u"1\r\n00:00:00,000 --> 00:00:01,000\r\n\u4f60\u597d\uff0c\u4e16\u754c\r\n"), "",
       "\xe4\xbd\xa0\xe5\xa5\xbd\xef\xbc\x8c\xe4\xb8\x96\xe7\x95\x8c"},
      // "今日はいい天気ですね。どこへ行きますか？" in Shift-JIS.
      {"sjis.srt",
       std::string(kCue) + "\x8d\xa1\x93\xfa\x82\xcd\x82\xa2\x82\xa2\x93V\x8b" "C\x82\xc5\x82\xb7\x82\xcb\x81"
       "B\x82\xc7\x82\xb1\x82\xd6\x8ds\x82\xab\x82\xdc\x82\xb7\x82\xa9\x81H\r\n", "Shift-JIS",
       "\xe4\xbb\x8a\xe6\x97\xa5\xe3\x81\xaf\xe3\x81\x84\xe3\x81\x84\xe5\xa4\xa9\xe6\xb0\x97"},
      // "오늘은 날씨가 좋네요. 어디에 가세요?" in EUC-KR.
      {"euckr.srt",
       std::string(kCue) + "\xbf\xc0\xb4\xc3\xc0\xba \xb3\xaf\xbe\xbe\xb0\xa1 \xc1\xc1\xb3\xd7\xbf\xe4. \xbe\xee"
       "\xb5\xf0\xbf\xa1 \xb0\xa1\xbc\xbc\xbf\xe4?\r\n", "EUC-KR",
       "\xec\x98\xa4\xeb\x8a\x98\xec\x9d\x80 \xeb\x82\xa0\xec\x94\xa8\xea\xb0\x80"},
      // "Die Größe der Straße ist schön." in Windows-1252.
      {"german.srt", std::string(kCue) + "Die Gr\xf6\xdf" "e der Stra\xdf" "e ist sch\xf6n.\r\n", "Windows-1252",
       "Die Gr\xc3\xb6\xc3\x9f" "e der Stra\xc3\x9f" "e ist sch\xc3\xb6n."},
  };
}

void write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// The subtitle text ffmpeg reads back from a made file.
std::string subtitleText(const fs::path& file) {
  std::string text;
  platform::runChild({"ffmpeg", "-nostdin", "-v", "error", "-i", platform::utf8ToGbk(file.string()), "-map", "0:s:0",
                      "-f", "srt", "-"},
                     [&](std::string_view piece) { text += piece; });
  return text;
}

TEST_F(CliFfmpeg, SubtitlesOfOtherEncodingsAreCheckedAndRunAsTheyAre) {
  for (const Sample& s : samples()) {
    SCOPED_TRACE(s.name);
    const fs::path srt = dir / s.name;
    write(srt, s.bytes);
    const std::string video = media("v.mp4");
    const CliRun check = cli({"check", "1", "--video", video, "--subtitle1", srt.string()});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    const std::string said = "warning: input 1 '" + srt.string() + "' is ";
    if (s.encoding.empty())
      EXPECT_EQ(check.out.find(said), std::string::npos) << check.out;
    else
      EXPECT_NE(check.out.find(said + s.encoding + " text, not UTF-8"), std::string::npos) << check.out;
    const fs::path output = dir / (srt.stem().string() + ".mp4");
    const CliRun run = cli({"run", "1", "--video", video, "--subtitle1", srt.string(), "-o", output.string()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(subtitleText(output).find(s.utf8), std::string::npos) << subtitleText(output);
    // The user's file is as it was, and no copy stays behind.
    std::ifstream in(srt, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), s.bytes);
    for (const auto& entry : fs::directory_iterator(dir))
      EXPECT_EQ(entry.path().filename().string().find(".muxbrisk-part-"), std::string::npos) << entry.path();
  }
}

// A subtitle whose encoding cannot be told stops the run before ffmpeg
// starts (no remux of the whole video that fails at its end, no guess that
// turns the text into garbage), and the check names what it may be.
TEST_F(CliFfmpeg, SubtitleOfAnEncodingNotToldIsAnErrorBeforeAnythingRuns) {
  const fs::path srt = dir / "rare.srt";
  write(srt, std::string(kCue) + "\xdd\xfd\xdd\xfe\r\n");
  const std::string video = media("v.mp4");
  const CliRun check = cli({"check", "1", "--video", video, "--subtitle1", srt.string()});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("error: input 1 '" + srt.string() +
                           "' is a text subtitle whose encoding cannot be told; it may be GBK/GB18030, Big5 or "
                           "EUC-KR; fix: save it as UTF-8"),
            std::string::npos)
      << check.out;
  const CliRun run = cli({"run", "1", "--video", video, "--subtitle1", srt.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("not run because the check found an error"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir / "v_out.mp4"));
}

// A template that copies the subtitle as it is into MKV: ffmpeg never
// decodes it, so the run gives ffmpeg a UTF-8 copy instead.
TEST_F(CliFfmpeg, SubtitlesCopiedAsTheyAreGetAUtf8Copy) {
  const fs::path home = dir / "program";
  fs::create_directories(home);
  const fs::path program = installCli(home);
  ASSERT_EQ(runCli(program, {"jobs"}).status, 0);  // writes the default data.ini
  std::ifstream in(home / "data.ini", std::ios::binary);
  std::string ini(std::istreambuf_iterator<char>(in), {});
  in.close();
  const size_t at = ini.find("-c:s mov_text");
  ASSERT_NE(at, std::string::npos);
  ini.replace(at, 13, "-c:s copy");
  write(home / "data.ini", ini);
  for (const Sample& s : samples()) {
    SCOPED_TRACE(s.name);
    const fs::path srt = dir / s.name;
    write(srt, s.bytes);
    const fs::path output = dir / (srt.stem().string() + ".mkv");
    const CliRun run =
        runCli(program, {"run", "1", "--video", media("v.mkv"), "--subtitle1", srt.string(), "-o", output.string()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(subtitleText(output).find(s.utf8), std::string::npos) << subtitleText(output);
    for (const auto& entry : fs::directory_iterator(dir))
      EXPECT_EQ(entry.path().filename().string().find(".muxbrisk-part-"), std::string::npos) << entry.path();
  }
}

// batch: an episode with a GBK subtitle is made, and a rerun skips it.
TEST_F(CliFfmpeg, BatchMakesEpisodesWithGbkSubtitles) {
  media("v.mp4", "ep1.mp4");
  write(dir / "ep1.srt", samples()[0].bytes);
  const CliRun first = cli({"batch", "1", dir.string()});
  EXPECT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_EQ(resultOf(first.out, "ep1.mp4"), "done") << first.out;
  EXPECT_NE(subtitleText(dir / "ep1_out.mp4").find(samples()[0].utf8), std::string::npos);
  const CliRun again = cli({"batch", "1", dir.string()});
  EXPECT_EQ(resultOf(again.out, "ep1.mp4"), "skipped") << again.out;
}

// batch: a subtitle whose name says no language takes the language its text
// is written in; a name's tag still wins. The check says where a set
// language differs from the text's.
TEST_F(CliFfmpeg, ASubtitlesTextGivesItsLanguageWhereTheNameSaysNothing) {
  struct Case {
    const char* name;
    size_t sample;
    const char* language;
  };
  const Case cases[] = {{"ep1.srt", 0, "chi"}, {"ep2.srt", 4, "jpn"}, {"ep3.srt", 5, "kor"}, {"ep4.eng.srt", 4, "eng"}};
  for (const Case& c : cases) {
    const std::string video = std::string(c.name).substr(0, 3) + ".mp4";
    media("v.mp4", video);
    write(dir / c.name, samples()[c.sample].bytes);
  }
  const CliRun run = cli({"batch", "1", dir.string()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string flat = probeText(dir / (std::string(c.name).substr(0, 3) + "_out.mp4"));
    const size_t type = flat.find(".codec_type=\"subtitle\"");
    ASSERT_NE(type, std::string::npos) << flat;
    const std::string stream = flat.substr(0, flat.find('.', flat.rfind("streams.stream.", type) + 15) + 1);
    EXPECT_NE(flat.find(stream.substr(stream.rfind("streams.stream.")) + "tags.language=\"" + c.language + "\""),
              std::string::npos)
        << flat;
  }
  const CliRun check = cli({"check", "1", "--video", media("v.mp4"), "--subtitle1", (dir / "ep2.srt").string()});
  EXPECT_NE(check.out.find("warning: subtitle stream 0: its text is Japanese (jpn), but its language is set to 'eng'; "
                           "fix: if the text is what the track holds, give --fix=all or jpn with --subtitle1-lang"),
            std::string::npos)
      << check.out;
}

}  // namespace
}  // namespace cli::testing
