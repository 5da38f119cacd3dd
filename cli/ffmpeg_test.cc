// check, run and batch against real media made with Debian's ffmpeg: each
// finding from a file that shows it, none for files that are fine, a run
// verified good and bad, and a folder of episodes with one broken on purpose.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "cli/cli_process.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

bool shell(const std::string& line) { return std::system(line.c_str()) == 0; }

// What ffprobe reads of a file, in its flat form.
std::string probeText(const fs::path& file) {
  std::string text;
  platform::runChild({"ffprobe", "-v", "error", "-show_streams", "-of", "flat", file.string()},
                     [&](std::string_view piece) { text += piece; });
  return text;
}

class CliFfmpeg : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    available_ = shell("ffmpeg -version >/dev/null 2>&1") && shell("ffprobe -version >/dev/null 2>&1");
    if (!available_) return;
    std::random_device random;
    do root_ = fs::temp_directory_path() / ("muxbrisk-cli-ffmpeg-" + std::to_string(random()));
    while (!fs::create_directories(root_));
    program_ = installCli(root_);
    const fs::path m = root_ / "media";
    fs::create_directories(m);
    std::ofstream(m / "s.srt") << "1\n00:00:00,000 --> 00:00:01,000\nhello\n";
    const std::string ff = "cd " + m.string() + " && ffmpeg -nostdin -v error -y ";
    ready_ = shell(ff + "-f lavfi -i testsrc=size=64x48:rate=10:duration=2 -f lavfi -i sine=duration=2 "
                        "-c:v mpeg4 -c:a aac v.mp4") &&
             shell(ff + "-i v.mp4 -c copy v.mkv") && shell(ff + "-f lavfi -i sine=duration=2 -c:a ac3 a.ac3") &&
             shell(ff + "-f lavfi -i sine=duration=2 c.flac") &&
             shell(ff + "-f lavfi -i testsrc=size=160x120 -frames:v 1 cover.jpg") &&
             shell("head -c 3000 " + (m / "v.mp4").string() + " > " + (m / "broken.mp4").string());
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }

 protected:
  void SetUp() override {
    if (!available_) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    ASSERT_TRUE(ready_) << "making the test media failed";
    dir = root_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir);
  }
  // A media file copied into the test's folder under `name`.
  std::string media(const std::string& file, const std::string& name = "") {
    const fs::path to = dir / (name.empty() ? file : name);
    if (!fs::exists(to)) fs::copy_file(root_ / "media" / file, to);
    return to.string();
  }
  CliRun cli(const std::vector<std::string>& args) { return runCli(program_, args); }

  fs::path dir;

 private:
  static inline bool available_ = false, ready_ = false;
  static inline fs::path root_, program_;
};

TEST_F(CliFfmpeg, EachFindingComesFromMediaThatShowsIt) {
  struct Case {
    std::vector<std::string> args;  // after "check"; "@x" is media file x
    int status;
    std::vector<std::string> findings;  // the lines, in order, up to "; fix:"
  };
  const Case cases[] = {
      {{"1", "--video", "@v.mkv", "--subtitle1", "@s.srt"}, 1,
       {"error: subtitle stream 0: mov_text subtitles cannot go into MKV"}},
      {{"4", "--video", "@v.mp4", "--audio1", "@a.ac3"}, 1,
       {"error: -map 0:s names streams the input does not have",
        "warning: MP4 keeps track titles where few players and not ffprobe read them (audio stream 0)"}},
      {{"3", "--video", "@v.mp4", "--audio1", "@c.flac"}, 1,
       {"error: audio stream 0: ffmpeg puts FLAC into MP4 only as an experiment, and refuses without -strict -2",
        "warning: MP4 keeps track titles where few players and not ffprobe read them (audio stream 0)"}},
      {{"3", "--video", "@v.mkv", "--audio1", "@a.ac3", "--audio1-lang", "zh-CN"}, 0,
       {"warning: audio stream 0: language 'zh-CN' is not a three-letter ISO 639-2 code; MKV players may not know it"}},
      {{"0", "--video", "@v.mkv", "--cover", "@cover.jpg"}, 0,
       {"warning: video stream 0: MKV keeps the cover as a plain video track, played before the film"}},
      {{"3", "--video", "@broken.mp4", "--audio1", "@a.ac3"}, 1, {"error: input 0 '@broken.mp4' cannot be read"}},
      {{"3", "--video", "@v.mkv", "--audio1", "@s.srt"}, 1, {"error: -map 1:a names streams the input does not have"}},
      {{"3", "--video", "@v.mkv", "--audio1", "@a.ac3", "--audio1-title", std::string(9000, 't')}, 0,
       {"warning: the command is 9"}},
      // Media that is fine: no finding.
      {{"0", "--video", "@v.mp4", "--cover", "@cover.jpg"}, 0, {}},
      {{"3", "--video", "@v.mkv", "--audio1", "@a.ac3"}, 0, {}},
      {{"5", "--video", "@v.mkv", "--audio1", "@c.flac", "--audio2", "@a.ac3"}, 0, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"check"};
    for (const std::string& a : c.args) args.push_back(a[0] == '@' ? media(a.substr(1)) : a);
    SCOPED_TRACE(::testing::PrintToString(c.args).substr(0, 200));
    const CliRun r = cli(args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
      lines.push_back(r.out.substr(at, nl - at));
    ASSERT_FALSE(lines.empty());
    lines.pop_back();  // the count
    ASSERT_EQ(lines.size(), c.findings.size()) << r.out;
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string want = c.findings[i];
      if (auto at = want.find("'@"); at != std::string::npos) {
        const size_t end = want.find('\'', at + 1);
        want.replace(at + 1, end - at - 1, (dir / want.substr(at + 2, end - at - 2)).string());
      }
      EXPECT_EQ(lines[i].substr(0, want.size()), want);
      EXPECT_NE(lines[i].find("; fix: "), std::string::npos) << lines[i];
    }
  }
}

TEST_F(CliFfmpeg, AnOutputThatExistsIsAWarning) {
  const std::string video = media("v.mp4");
  std::ofstream(dir / "v_out.mp4") << "old";
  const CliRun r = cli({"check", "0", "--video", video, "--cover", media("cover.jpg")});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("warning: the output '" + (dir / "v_out.mp4").string() + "' exists and will be overwritten (-y)"),
            std::string::npos)
      << r.out;
}

TEST_F(CliFfmpeg, RunVerifiesTheOutputAgainstTheCommand) {
  // As intended: the table says so and the exit status is 0.
  const CliRun good = cli({"run", "5", "--video", media("v.mkv", "good.mkv"), "--audio1", media("c.flac"), "--audio2",
                           media("a.ac3"), "--audio2-title", "two words"});
  EXPECT_EQ(good.status, 0) << good.out << good.err;
  EXPECT_NE(good.out.find(reinterpret_cast<const char*>(u8"audio flac eng \"英语（English）\" default")), std::string::npos)
      << good.out;
  EXPECT_NE(good.out.find("audio ac3 chi \"two words\""), std::string::npos) << good.out;
  EXPECT_EQ(good.out.find("DIFFERS"), std::string::npos) << good.out;
  const std::string probed = probeText(dir / "good_out.mkv");
  EXPECT_NE(probed.find("streams.stream.2.tags.title=\"two words\""), std::string::npos) << probed;

  // MKV takes the cover as a plain track: the check warns, the run is made,
  // and the table shows the difference.
  const CliRun cover = cli({"run", "0", "--video", media("v.mkv", "cover.mkv"), "--cover", media("cover.jpg")});
  EXPECT_EQ(cover.status, 1) << cover.out;
  EXPECT_NE(cover.out.find("video mjpeg cover  video mjpeg"), std::string::npos) << cover.out;
  EXPECT_NE(cover.out.find("DIFFERS"), std::string::npos) << cover.out;

  // An error of the check: not run, unless forced; a failed ffmpeg leaves no
  // output behind.
  const std::vector<std::string> args = {"run", "1", "--video", media("v.mkv", "subs.mkv"), "--subtitle1", media("s.srt")};
  const CliRun refused = cli(args);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("not run because the check found an error"), std::string::npos) << refused.err;
  std::vector<std::string> forced = args;
  forced.push_back("--force");
  const CliRun failed = cli(forced);
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("ffmpeg failed"), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("removed the broken output"), std::string::npos) << failed.err;
  EXPECT_FALSE(fs::exists(dir / "subs_out.mkv"));
}

TEST_F(CliFfmpeg, BatchRunsAFolderOfEpisodesAndReportsTheBrokenOne) {
  const fs::path episodes = dir / "season 1";
  fs::create_directories(episodes);
  for (const char* name : {"e1.mp4", "e2.mp4", "e3.mp4", "e4.mp4"}) fs::copy_file(dir / ".." / "media" / "v.mp4", episodes / name);
  fs::copy_file(dir / ".." / "media" / "broken.mp4", episodes / "e5.mp4");
  for (const char* name : {"e1.eng.srt", "e2.chi.forced.srt", "e3.srt", "e4.chi.srt", "e5.srt"})
    fs::copy_file(dir / ".." / "media" / "s.srt", episodes / name);
  fs::copy_file(dir / ".." / "media" / "a.ac3", episodes / "e4.ac3");  // not taken by a subtitle job

  const CliRun r = cli({"batch", "1", episodes.string(), "--jobs", "2"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  struct Want {
    const char* video;
    const char* result;
    const char* language;  // of the subtitle
  };
  for (const Want& w : {Want{"e1", "done", "eng"}, Want{"e2", "done", "chi"}, Want{"e3", "done", "eng"},
                        Want{"e4", "done", "chi"}}) {
    SCOPED_TRACE(w.video);
    EXPECT_NE(r.out.find(std::string(w.video) + ".mp4  " + w.result), std::string::npos) << r.out;
    const std::string probed = probeText(episodes / (std::string(w.video) + "_out.mp4"));
    EXPECT_NE(probed.find("streams.stream.2.codec_name=\"mov_text\""), std::string::npos) << probed;
    EXPECT_NE(probed.find("streams.stream.2.tags.language=\"" + std::string(w.language) + "\""), std::string::npos)
        << probed;
  }
  EXPECT_NE(r.out.find("e5.mp4  check failed    input 0"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(episodes / "e5_out.mp4"));
  EXPECT_NE(r.out.find("5 videos: 4 done or skipped, 1 failed"), std::string::npos) << r.out;

  // Again: the outputs are there and are skipped; the broken one still fails.
  const CliRun again = cli({"batch", "1", episodes.string()});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.out.find("e1.mp4  skipped"), std::string::npos) << again.out;
  // With --force they are made anew.
  const auto before = fs::last_write_time(episodes / "e1_out.mp4");
  const CliRun forced = cli({"batch", "1", episodes.string(), "--force", "--jobs", "1"});
  EXPECT_NE(forced.out.find("e1.mp4  done"), std::string::npos) << forced.out;
  EXPECT_NE(fs::last_write_time(episodes / "e1_out.mp4"), before);
}

}  // namespace
}  // namespace cli::testing
