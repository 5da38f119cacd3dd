// Windows: muxbrisk-cli against the real ffmpeg.exe (4.1) and ffprobe.exe
// (5.1) beside it, under Wine, in a folder whose name holds Chinese, the euro
// sign, Korean, an emoji, & ^ % ! ( ), blanks and apostrophes: each job end
// to end (the outputs read back with ffprobe: streams, languages, titles,
// default marks, the subtitle's text), the check's cures, what this old
// ffmpeg cannot do, a failed run's reason, the existing output, a season.
// The media are made by the same ffmpeg.exe, small and short.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "cli/cli_process.h"
#include "platform/environment.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
// A path as the program's arguments take it (UTF-8).
std::string arg(const fs::path& p) { return platform::gbkToUtf8(platform::gbkPath(p)); }

// The folder named at build time by MUXBRISK_WIN_FFMPEG_DIR; the suite looks for ffmpeg.exe and
// ffprobe.exe there.
fs::path binFolder() { return buildPath(MUXBRISK_WIN_FFMPEG_DIR); }

// Runs one of the real executables with UTF-8 arguments; its output.
struct Tool {
  int status = -1;
  std::string out, err;
};
// Runs a tool from binFolder, turning its path and each UTF-8 argument into GBK before the child
// starts. Stdout is gathered piece by piece, and the result's errors are kept as err.
Tool tool(const std::string& name, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {platform::gbkPath(binFolder() / name)};
  for (const std::string& a : args) argv.push_back(platform::utf8ToGbk(a));
  Tool t;
  const auto r = platform::runChild(argv, [&](std::string_view piece) { t.out += piece; });
  // -1 when the child never started, so status 0 always comes from a real exit code.
  t.status = r.started ? r.exitCode : -1;
  t.err = r.errors;
  return t;
}
// ffmpeg runs without reading stdin, reports only errors, overwrites its target, and counts as
// successful only on exit code 0.
bool make(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"-nostdin", "-v", "error", "-y"};
  all.insert(all.end(), args.begin(), args.end());
  return tool("ffmpeg.exe", all).status == 0;
}

// What ffprobe reads of a made file (flat), and the first subtitle's text.
std::string probed(const fs::path& file) {
  // -of flat prints one key=value line per field, such as streams.stream.2.codec_name="mjpeg",
  // which the tests search as plain text.
  return tool("ffprobe.exe", {"-v", "error", "-show_streams", "-of", "flat", arg(file)}).out;
}
// Maps the subtitle stream at index among the file's subtitles, not among all its streams, and
// writes it as SRT to stdout, where tool collects it.
std::string subtitleText(const fs::path& file, int index = 0) {
  return tool("ffmpeg.exe", {"-nostdin", "-v", "error", "-i", arg(file), "-map", "0:s:" + std::to_string(index), "-f",
                             "srt", "-"})
      .out;
}

// Binary mode keeps the \r\n of the SRT cues as written.
void write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Mixes scripts and characters that cmd and the shells treat specially (&, ^, %, !, parentheses,
// apostrophes, blanks); the suite's root folder and every path under it carry this name.
const std::string kFolderName = utf8(u8"影片 €한국😀 & ^ % ! (1) 'x' 's");

// Builds one root per suite: the program with the tools beside it, and a media folder of small
// files made by that ffmpeg. Each test then works in its own subfolder.
class RealFfmpeg : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    // Without the tools the suite is left unavailable, and every test then fails in SetUp with the
    // reason.
    if (!fs::exists(binFolder() / "ffmpeg.exe") || !fs::exists(binFolder() / "ffprobe.exe")) return;
    available_ = true;
    std::random_device random;
    // The UTF-8 name plus a random number goes through GBK into a filesystem path, and the loop
    // draws another number until a new folder is made.
    do root_ = fs::temp_directory_path() / platform::fsPath(platform::utf8ToGbk(kFolderName + " " + std::to_string(random())));
    while (!fs::create_directories(root_));
    // The program as a user has it: ffmpeg.exe and ffprobe.exe beside it.
    program_ = installCli(root_);
    for (const char* exe : {"ffmpeg.exe", "ffprobe.exe"}) {
      std::error_code linked;
      // A hard link avoids a copy; when linking fails, for example across volumes, the file is
      // copied instead.
      fs::create_hard_link(binFolder() / exe, root_ / exe, linked);
      if (linked) fs::copy_file(binFolder() / exe, root_ / exe);
    }
    const fs::path m = root_ / "media";
    fs::create_directories(m);
    // Each SRT holds one cue from 0 to 1.5 seconds with CRLF line ends. s.srt and t.srt differ
    // only in their text, so the output shows which came first.
    const std::string cue = "1\r\n00:00:00,000 --> 00:00:01,500\r\n";
    write(m / "s.srt", cue + "hello\r\n");
    write(m / "t.srt", cue + "second\r\n");
    // "我们在这里，你好吗？" in GBK, "我們在這裡，你好嗎？" in Big5.
    write(m / "gbk.srt", cue + "\xce\xd2\xc3\xc7\xd4\xda\xd5\xe2\xc0\xef\xa3\xac\xc4\xe3\xba\xc3\xc2\xf0\xa3\xbf\r\n");
    write(m / "big5.srt", cue + "\xa7\xda\xad\xcc\xa6\x62\xb3\x6f\xb8\xcc\xa1\x41\xa7\x41\xa6\x6e\xb6\xdc\xa1\x48\r\n");
    auto at = [&](const char* name) { return arg(m / name); };
    // lavfi sources make a two-second 64x48 test picture at 10 frames a second and a two-second
    // sine at 8000 Hz, so no outside media are needed.
    const std::vector<std::string> picture = {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=2"};
    const std::vector<std::string> sound = {"-f", "lavfi", "-i", "sine=duration=2:sample_rate=8000"};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
      a.insert(a.end(), b.begin(), b.end());
      return a;
    };
    // The && chain builds in order and stops at the first failure, leaving ready_ false. v.mp4
    // comes first because v.mkv and vs.mkv copy it, and vs.mkv holds v.mp4's streams followed by
    // s.srt and then t.srt as subtitles.
    ready_ = make(with(with(picture, sound), {"-c:v", "mpeg4", "-c:a", "aac", at("v.mp4")})) &&
             make({"-i", at("v.mp4"), "-c", "copy", at("v.mkv")}) &&
             make({"-i", at("v.mp4"), "-i", at("s.srt"), "-i", at("t.srt"), "-map", "0", "-map", "1", "-map", "2", "-c",
                   "copy", at("vs.mkv")}) &&
             make(with(sound, {"-c:a", "ac3", at("a.ac3")})) && make(with(sound, {"-c:a", "libopus", at("o.opus")})) &&
             // -update: the picture muxer would read the folder's '%' as a
             // place for a number.
             make({"-f", "lavfi", "-i", "testsrc=size=160x120", "-frames:v", "1", "-update", "1", at("cover.jpg")});
    // The picture must also exist on disk before the media count as ready.
    ready_ = ready_ && fs::exists(m / "cover.jpg");
    if (ready_) {
      // broken.mp4 is the head of v.mp4, at most 3000 bytes of it, a cut-off file for the season
      // test to fail on.
      std::ifstream in(m / "v.mp4", std::ios::binary);
      std::string head(3000, '\0');
      in.read(head.data(), static_cast<std::streamsize>(head.size()));
      write(m / "broken.mp4", head);
    }
  }
  static void TearDownTestSuite() {
    // root_ stays empty when the tools were missing, and nothing is removed then.
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }

 protected:
  // ASSERT ends the test with the reason when tools or media are missing. Otherwise the test gets
  // a folder named after itself under the shared root.
  void SetUp() override {
    ASSERT_TRUE(available_) << "no ffmpeg.exe and ffprobe.exe in " << binFolder().string()
                            << " (tools/setup/win-ffmpeg.sh brings them)";
    ASSERT_TRUE(ready_) << "making the test media failed";
    dir = root_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir);
  }
  // A media file copied into the test's folder under `name`; its path (UTF-8).
  std::string media(const std::string& file, const std::string& name = "") {
    // The name goes from UTF-8 to GBK for the path. A copy that is already there is reused, so the
    // same name is copied only once.
    const fs::path to = dir / platform::fsPath(platform::utf8ToGbk(name.empty() ? file : name));
    if (!fs::exists(to)) fs::copy_file(root_ / "media" / file, to);
    return arg(to);
  }
  // The path of a file in the test's folder, such as an output to probe.
  fs::path in(const std::string& name) const { return dir / platform::fsPath(platform::utf8ToGbk(name)); }
  CliRun cli(const std::vector<std::string>& args) { return runCli(program_, args); }

  fs::path dir;

 private:
  // Set once in SetUpTestSuite and read by every test of the suite.
  static inline bool available_ = false, ready_ = false;
  static inline fs::path root_, program_;
};

TEST_F(RealFfmpeg, EachJobMakesWhatItsTemplateSays) {
  const std::string title = utf8(u8"中文 €한국😀 & ^ % ! (x) 'y'");
  struct Case {
    std::vector<std::string> args;  // after "run"; "@x" is media file x
    std::string output;
    std::vector<std::string> streams;  // what ffprobe must read in the output
    std::string subtitle;              // the first subtitle's text, if any
  };
  // Stream indices count from 0 with the video first. On v.mp4, which has one audio stream, job
  // 0's cover and the subtitles of jobs 1 and 2 start at index 2.
  const Case cases[] = {
      {{"0", "--video", "@v.mp4", "--cover", "@cover.jpg"}, "v_out.mp4",
       {"streams.stream.2.codec_name=\"mjpeg\"", "streams.stream.2.disposition.attached_pic=1"}},
      {{"1", "--video", "@v.mp4", "--subtitle1", "@s.srt", "--subtitle1-lang", "jpn"}, "v_out.mp4",
       {"streams.stream.2.codec_name=\"mov_text\"", "streams.stream.2.tags.language=\"jpn\""}, "hello"},
      {{"2", "--video", "@v.mp4", "--subtitle1", "@s.srt", "--subtitle2", "@t.srt", "--subtitle1-lang", "chi",
        "--subtitle2-lang", "eng"},
       "v_out.mp4",
       {"streams.stream.2.tags.language=\"chi\"", "streams.stream.3.codec_name=\"mov_text\"",
        "streams.stream.3.tags.language=\"eng\""},
       "hello"},
      {{"3", "--video", "@v.mkv", "--audio1", "@a.ac3", "--audio1-lang", "kor", "--audio1-title", title}, "v_out.mkv",
       {"streams.stream.1.codec_name=\"ac3\"", "streams.stream.1.tags.language=\"kor\"",
        "streams.stream.1.tags.title=\"" + title + "\""}},
      {{"4", "--video", "@vs.mkv", "--audio1", "@a.ac3", "--audio1-lang", "eng", "--subtitle1-lang", "chi",
        "--subtitle1-title", title},
       "vs_out.mkv",
       {"streams.stream.1.codec_name=\"ac3\"", "streams.stream.1.disposition.default=1",
        "streams.stream.2.codec_name=\"subrip\"", "streams.stream.2.tags.language=\"chi\"",
        "streams.stream.2.tags.title=\"" + title + "\"", "streams.stream.3.codec_name=\"subrip\""},
       "hello"},
      {{"5", "--video", "@v.mkv", "--audio1", "@a.ac3", "--audio2", "@o.opus", "--audio1-lang", "chi",
        "--audio2-lang", "eng"},
       "v_out.mkv",
       {"streams.stream.1.tags.language=\"chi\"", "streams.stream.1.disposition.default=1",
        "streams.stream.2.codec_name=\"opus\"", "streams.stream.2.tags.language=\"eng\"",
        "streams.stream.2.disposition.default=0"}},
      {{"6", "--video", "@vs.mkv", "--audio1", "@o.opus", "--audio2", "@a.ac3", "--audio2-title", title}, "vs_out.mkv",
       {"streams.stream.1.codec_name=\"opus\"", "streams.stream.2.codec_name=\"ac3\"",
        "streams.stream.2.tags.title=\"" + title + "\"", "streams.stream.3.codec_type=\"subtitle\""},
       "hello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("job " + c.args[0]);
    // Emptied before each case: jobs share output names such as v_out.mp4, and a left output would
    // make the next run refuse to replace it.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<std::string> args = {"run"};
    // "@x" becomes a fresh copy of media file x in the test folder, given as UTF-8.
    for (const std::string& a : c.args) args.push_back(a[0] == '@' ? media(a.substr(1)) : a);
    const CliRun r = cli(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("DIFFERS"), std::string::npos) << r.out;
    const std::string streams = probed(in(c.output));
    EXPECT_NE(streams.find("streams.stream.0.codec_type=\"video\""), std::string::npos) << streams;
    for (const std::string& s : c.streams) EXPECT_NE(streams.find(s), std::string::npos) << s << "\n" << streams;
    // The text of the first subtitle stream shows which input ended up first, for example hello
    // from s.srt.
    if (!c.subtitle.empty()) EXPECT_NE(subtitleText(in(c.output)).find(c.subtitle), std::string::npos);
  }
}

// Each case is an input the check refuses. With --fix the run must exit 0, and ffprobe must read
// in the output what the cure promises.
TEST_F(RealFfmpeg, TheCuresMakeWhatTheCheckRefused) {
  struct Case {
    std::vector<std::string> args;  // after "run"
    std::string output;
    std::vector<std::string> streams;
    std::string subtitle;  // UTF-8
  };
  const Case cases[] = {
      // mov_text cannot go into MKV: written as srt.
      {{"1", "--video", "@v.mkv", "--subtitle1", "@s.srt"}, "v_out.mkv", {"codec_name=\"subrip\""}, "hello"},
      // The cover of an MKV becomes its attachment, named by the file's name.
      {{"0", "--video", "@v.mkv", "--cover", "@cover.jpg"}, "v_out.mkv",
       {"tags.mimetype=\"image/jpeg\"", "tags.filename=\"cover.jpg\""}},
      // GBK and Big5 subtitles are read as what they are.
      {{"1", "--video", "@v.mp4", "--subtitle1", "@gbk.srt"}, "v_out.mp4", {"codec_name=\"mov_text\""},
       utf8(u8"我们在这里，你好吗？")},
      {{"1", "--video", "@v.mp4", "--subtitle1", "@big5.srt"}, "v_out.mp4", {"codec_name=\"mov_text\""},
       utf8(u8"我們在這裡，你好嗎？")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<std::string> args = {"run"};
    for (const std::string& a : c.args) args.push_back(a[0] == '@' ? media(a.substr(1)) : a);
    args.push_back("--fix");
    const CliRun r = cli(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string streams = probed(in(c.output));
    for (const std::string& s : c.streams) EXPECT_NE(streams.find(s), std::string::npos) << s << "\n" << streams;
    if (!c.subtitle.empty()) EXPECT_NE(subtitleText(in(c.output)).find(c.subtitle), std::string::npos);
  }
}

// ffmpeg 4.1 takes Opus into MP4 only with -strict -2: the check says so
// with the version that takes it, and forced, the run says ffmpeg's reason.
TEST_F(RealFfmpeg, WhatThisOldFfmpegCannotDoIsSaidAndAFailedRunSaysWhy) {
  const std::vector<std::string> args = {"--video", media("v.mp4"), "--audio1", media("o.opus")};
  std::vector<std::string> check = {"check", "3"};
  check.insert(check.end(), args.begin(), args.end());
  const CliRun checked = cli(check);
  EXPECT_EQ(checked.status, 1) << checked.out << checked.err;
  // The expected text quotes the version string of this ffmpeg.exe and the flag it would need.
  EXPECT_NE(checked.out.find("error: audio stream 0: this ffmpeg (N-92722-gf22fcd4483) puts Opus into MP4 only as an "
                             "experiment, and refuses without -strict -2; ffmpeg 5.1 or newer takes it"),
            std::string::npos)
      << checked.out;

  std::vector<std::string> forced = {"run", "3"};
  forced.insert(forced.end(), args.begin(), args.end());
  // --force runs despite the check's error, so ffmpeg itself fails and its own reason must reach
  // stderr.
  forced.push_back("--force");
  const CliRun failed = cli(forced);
  EXPECT_EQ(failed.status, 1) << failed.out << failed.err;
  EXPECT_NE(failed.err.find("ffmpeg failed (its partial output was removed)"), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("opus in MP4 support is experimental"), std::string::npos) << failed.err;
  // After the failure neither the output nor any file with .muxbrisk-part- in its name may remain
  // in the folder.
  EXPECT_FALSE(fs::exists(in("v_out.mp4")));
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().wstring().find(L".muxbrisk-part-"), std::wstring::npos);

  // The cure: MKV, which takes Opus.
  std::vector<std::string> fixed = {"run", "3"};
  fixed.insert(fixed.end(), args.begin(), args.end());
  fixed.push_back("--fix");
  const CliRun cured = cli(fixed);
  EXPECT_EQ(cured.status, 0) << cured.out << cured.err;
  // With --fix the output becomes v_out.mkv instead of v_out.mp4, and the Opus stream is kept.
  EXPECT_NE(probed(in("v_out.mkv")).find("codec_name=\"opus\""), std::string::npos);
}

TEST_F(RealFfmpeg, AnExistingOutputIsKeptUnlessOverwriteIsGiven) {
  const std::vector<std::string> run = {"run", "0", "--video", media("v.mp4"), "--cover", media("cover.jpg")};
  // A three-byte file at the output's name; its size shows whether a run replaced it.
  write(in("v_out.mp4"), "old");
  const CliRun kept = cli(run);
  EXPECT_EQ(kept.status, 1);
  EXPECT_NE(kept.err.find("exists; give --overwrite to replace it"), std::string::npos) << kept.err;
  // Still 3 bytes: the refused run left the file as it was.
  EXPECT_EQ(fs::file_size(in("v_out.mp4")), 3u);
  std::vector<std::string> overwrite = run;
  overwrite.push_back("--overwrite");
  const CliRun replaced = cli(overwrite);
  EXPECT_EQ(replaced.status, 0) << replaced.out << replaced.err;
  EXPECT_NE(probed(in("v_out.mp4")).find("disposition.attached_pic=1"), std::string::npos);
}

TEST_F(RealFfmpeg, ASeasonIsCheckedAndRunInABatch) {
  const fs::path season = in(utf8(u8"第1季 & 'ñ'"));
  fs::create_directories(season);
  const fs::path media = dir.parent_path() / "media";
  // e1 and e2 are good copies, and e3 is the cut-off broken.mp4, so one episode of three must fail
  // its check.
  for (const char* name : {"e1.mp4", "e2.mp4"}) fs::copy_file(media / "v.mp4", season / name);
  fs::copy_file(media / "broken.mp4", season / "e3.mp4");
  // Subtitles pair with videos by name. The language in e1.eng.srt ends up as eng, and chs in
  // e2.chs.srt ends up tagged chi.
  for (const char* name : {"e1.eng.srt", "e2.chs.srt", "e3.srt"}) fs::copy_file(media / "s.srt", season / name);

  // A single check on the first pair passes before the batch runs.
  const CliRun checked = cli({"check", "1", "--video", arg(season / "e1.mp4"), "--subtitle1", arg(season / "e1.eng.srt")});
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;

  // Two at a time. One failed episode makes the batch exit with 1 while the other two still
  // finish.
  const CliRun r = cli({"batch", "1", arg(season), "--jobs", "2"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("e1.mp4  done"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("e2.mp4  done"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("e3.mp4  check failed"), std::string::npos) << r.out;
  EXPECT_NE(probed(season / "e1_out.mp4").find("streams.stream.2.tags.language=\"eng\""), std::string::npos);
  EXPECT_NE(probed(season / "e2_out.mp4").find("streams.stream.2.tags.language=\"chi\""), std::string::npos);
  // e3 failed its check, so nothing was written for it.
  EXPECT_FALSE(fs::exists(season / "e3_out.mp4"));
  EXPECT_NE(subtitleText(season / "e2_out.mp4").find("hello"), std::string::npos);
}

}  // namespace
}  // namespace cli::testing
