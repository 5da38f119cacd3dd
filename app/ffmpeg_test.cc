// Real muxing: each default job is composed through the program, run through
// the batch file and Debian's ffmpeg, and its output read back with ffprobe.
// Where a default template cannot work on some valid input, the cases hold
// what really happens, so that a change in it shows.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "app/app_fixture.h"
#include "platform/batch_file.h"
#include "platform/encoding.h"
#include "platform/environment.h"

namespace app::testing {
namespace {

namespace fs = std::filesystem;

std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Runs a command line in the shell.
bool shell(const std::string& line) { return std::system(line.c_str()) == 0; }

// A path as one word of the shell, whatever it holds.
std::string word(const std::filesystem::path& p) {
  std::string out = "'";
  for (char c : p.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool waitForFile(const fs::path& p, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!fs::exists(p)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// What ffprobe's flat writer says of a file: the format's fields and each
// stream's, keyed as it names them ("codec_type", "tags.language",
// "disposition.default").
struct Probe {
  bool ok = false;
  std::map<std::string, std::string> format;
  std::vector<std::map<std::string, std::string>> streams;
};

std::string unquote(const std::string& v) {
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return v;
  std::string out;
  for (size_t i = 1; i + 1 < v.size(); ++i) {
    if (v[i] == '\\' && i + 2 < v.size()) ++i;
    out += v[i];
  }
  return out;
}

Probe probe(const fs::path& file) {
  Probe p;
  const fs::path listing = file.string() + ".probe";
  p.ok = shell("ffprobe -v error -show_streams -show_format -of flat " + word(file) + " >" + word(listing) +
               " 2>/dev/null");
  std::istringstream lines(slurp(listing));
  const std::string streamPrefix = "streams.stream.", formatPrefix = "format.";
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    std::string value = unquote(line.substr(eq + 1));
    if (key.rfind(formatPrefix, 0) == 0) {
      p.format[key.substr(formatPrefix.size())] = value;
    } else if (key.rfind(streamPrefix, 0) == 0) {
      key.erase(0, streamPrefix.size());
      const size_t dot = key.find('.');
      const size_t index = std::stoul(key.substr(0, dot));
      if (p.streams.size() <= index) p.streams.resize(index + 1);
      p.streams[index][key.substr(dot + 1)] = value;
    }
  }
  return p;
}

// The track titles of an MP4 file in track order. ffmpeg writes a track's
// title as a "name" box in the track's "udta" box, which ffprobe 5.1 does not
// read back, so the boxes are read here.
std::vector<std::string> mp4TrackTitles(const std::string& bytes) {
  std::vector<std::string> titles;
  for (size_t at = bytes.find("udta"); at != std::string::npos; at = bytes.find("udta", at + 4)) {
    if (at + 12 > bytes.size() || bytes.compare(at + 8, 4, "name") != 0) continue;
    uint32_t size = 0;
    for (size_t i = 0; i < 4; ++i) size = size << 8 | static_cast<uint8_t>(bytes[at + 4 + i]);
    if (size < 8 || at + 4 + size > bytes.size()) continue;
    titles.push_back(bytes.substr(at + 12, size - 8));
  }
  return titles;
}

// The text of a file's k-th subtitle stream as SubRip.
std::string subtitleText(const fs::path& file, int k) {
  const fs::path srt = file.string() + ".s" + std::to_string(k) + ".srt";
  shell("ffmpeg -nostdin -v error -y -i " + file.string() + " -map 0:s:" + std::to_string(k) + " -f srt " +
        srt.string());
  return slurp(srt);
}

struct Stream {
  const char* type;
  const char* codec;
  const char8_t* language = nullptr;  // tags; null: not checked
  const char8_t* title = nullptr;
  int isDefault = -1;                 // disposition; negative: not checked
  bool attachedPic = false;
  const char8_t* cue = nullptr;       // a subtitle line the stream carries
};

enum class Outcome {
  Muxed,       // a file with the streams listed
  BrokenFile,  // ffmpeg fails and leaves a file that nothing can read
  NoFile,      // ffmpeg fails before it creates the output
};

struct JobCase {
  std::string name;  // the case's directory, where the video and the output live
  int job;
  std::string video;                            // picked with the dialog
  std::vector<std::pair<Id, std::string>> drops;  // path box, media file
  std::vector<std::pair<Id, int>> languages;    // language list, item chosen
  std::string command;  // as composed; "@case/" and "@media/" stand for the directories
  Outcome outcome;
  std::vector<Stream> streams = {};  // Muxed
  std::string error = {};            // ffmpeg's message otherwise
};

constexpr const char* kMp4 = "mov,mp4,m4a,3gp,3g2,mj2";
constexpr const char* kMkv = "matroska,webm";

class FfmpegJobs : public AppTest {
 public:
  static void SetUpTestSuite() {
    available_ = shell("ffmpeg -version >/dev/null 2>&1") && shell("ffprobe -version >/dev/null 2>&1");
    if (!available_) return;
    // Without a display the console is this test's own output, never a
    // terminal window.
    platform::setEnvironment("DISPLAY", "");
    platform::setEnvironment("WAYLAND_DISPLAY", "");
    std::random_device random;
    do {
      media_ = fs::temp_directory_path() / ("muxbrisk-ffmpeg-media-" + std::to_string(random()));
    } while (!fs::create_directories(media_));
    mediaReady_ = makeMedia(media_);
  }

  static void TearDownTestSuite() {
    std::error_code ignored;
    if (!media_.empty()) fs::remove_all(media_, ignored);
  }

 protected:
  void SetUp() override {
    if (!available_) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    ASSERT_TRUE(mediaReady_) << "making the test media failed";
  }

  void run(const JobCase& c);
  void checkMuxed(const JobCase& c, const fs::path& output);
  static const fs::path& media() { return media_; }

 private:
  static bool makeMedia(const fs::path& m);

  static inline bool available_ = false;
  static inline bool mediaReady_ = false;
  static inline fs::path media_;
};

// Two seconds of a tiny picture and a tone, the files a user would add to
// it, and a video that already carries two subtitles.
bool FfmpegJobs::makeMedia(const fs::path& m) {
  std::ofstream(m / "s1.srt", std::ios::binary)
      << utf8(u8"1\n00:00:00,000 --> 00:00:01,000\n你好，世界\n\n2\n00:00:01,000 --> 00:00:02,000\n第二行\n");
  std::ofstream(m / "s2.srt", std::ios::binary) << utf8(u8"1\n00:00:00,000 --> 00:00:01,500\nHello 字幕\n");
  const std::string ff = "cd " + m.string() + " && ffmpeg -nostdin -v error -y ";
  const std::string tone = " -f lavfi -i sine=duration=2:frequency=";
  // Each ffmpeg start costs a tenth of a second: the independent files are
  // made side by side.
  auto make = [](std::vector<std::string> lines) {
    return std::async(std::launch::async, [lines] {
      for (const auto& line : lines)
        if (!shell(line)) return false;
      return true;
    });
  };
  std::vector<std::future<bool>> jobs;
  jobs.push_back(make({ff + "-f lavfi -i testsrc=size=64x48:rate=10:duration=2" + tone + "440 -c:v mpeg4 -c:a aac "
                            "v.mp4",
                       ff + "-i v.mp4 -c copy v.mkv",
                       ff + "-i v.mp4 -i s1.srt -i s2.srt -map 0 -map 1 -map 2 -c:v copy -c:a copy -c:s srt "
                            "-metadata:s:s:0 language=eng -metadata:s:s:0 title=one "
                            "-metadata:s:s:1 language=eng -metadata:s:s:1 title=two subs.mkv"}));
  jobs.push_back(make({ff + tone + "300 -c:a ac3 a.ac3"}));
  jobs.push_back(make({ff + tone + "500 b.mp3"}));
  jobs.push_back(make({ff + tone + "700 c.flac"}));
  jobs.push_back(make({ff + "-f lavfi -i testsrc=size=160x120 -frames:v 1 cover.jpg"}));
  bool ok = true;
  for (auto& job : jobs) ok = job.get() && ok;
  return ok;
}

std::string expand(std::string text, const fs::path& caseDir, const fs::path& media) {
  for (const auto& [token, path] : {std::pair{"@case/", caseDir}, std::pair{"@media/", media}}) {
    const std::string to = path.string() + "/";
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + to.size()))
      text.replace(at, std::string_view(token).size(), to);
  }
  return text;
}

void FfmpegJobs::run(const JobCase& c) {
  SCOPED_TRACE(c.name);
  const fs::path caseDir = dir / c.name;
  fs::create_directories(caseDir);
  fs::copy_file(media_ / c.video, caseDir / c.video);
  const fs::path video = caseDir / c.video;
  const fs::path output = caseDir / (video.stem().string() + "_out" + video.extension().string());
  const fs::path report = caseDir / "ffmpeg.log";
  const fs::path done = caseDir / "done";
  // ffmpeg writes its messages to this report too, so the command line
  // stays as composed.
  platform::setEnvironment("FFREPORT", "file=" + report.string() + ":level=16");

  session({[&] {
    pick(jobCombo, c.job);
    driver.answerFileDialog(video.string());
    click(videoPickButton);
    for (const auto& [box, file] : c.drops) dropFiles(box, {(media_ / file).string()});
    for (const auto& [list, item] : c.languages) pick(list, item);
    click(generateButton);
    const std::string composed = text(commandEdit);
    ASSERT_EQ(composed, expand(c.command, caseDir, media_));
    ASSERT_TRUE(checked(autoCloseCheck));
    type(commandEdit, composed + "\r\ntouch " + done.string());
    click(runButton);
    waitForFile(done, std::chrono::seconds(60));
  }});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(fs::exists(done)) << "the batch file did not finish within 60 s";

  const std::string log = slurp(report);
  switch (c.outcome) {
    case Outcome::Muxed:
      checkMuxed(c, output);
      break;
    case Outcome::BrokenFile:
      EXPECT_NE(log.find(c.error), std::string::npos) << log;
      EXPECT_TRUE(fs::exists(output));
      EXPECT_FALSE(probe(output).ok);
      break;
    case Outcome::NoFile:
      EXPECT_NE(log.find(c.error), std::string::npos) << log;
      EXPECT_FALSE(fs::exists(output));
      break;
  }
}

void FfmpegJobs::checkMuxed(const JobCase& c, const fs::path& output) {
  Probe p = probe(output);
  ASSERT_TRUE(p.ok) << "ffprobe cannot read " << output;
  const bool mp4 = c.video.ends_with(".mp4");
  EXPECT_EQ(p.format["format_name"], mp4 ? kMp4 : kMkv);
  ASSERT_EQ(p.streams.size(), c.streams.size());
  std::vector<std::string> titles;
  int subtitle = 0;
  for (size_t i = 0; i < c.streams.size(); ++i) {
    SCOPED_TRACE("stream " + std::to_string(i));
    const Stream& want = c.streams[i];
    auto got = p.streams[i];
    EXPECT_EQ(got["codec_type"], want.type);
    EXPECT_EQ(got["codec_name"], want.codec);
    EXPECT_EQ(got["disposition.attached_pic"], want.attachedPic ? "1" : "0");
    if (want.language) {
      EXPECT_EQ(got["tags.language"], utf8(want.language));
    }
    if (want.title) {
      titles.push_back(utf8(want.title));
      if (!mp4) {
        EXPECT_EQ(got["tags.title"], utf8(want.title));
      }
    }
    if (want.isDefault >= 0) {
      EXPECT_EQ(got["disposition.default"], std::to_string(want.isDefault));
    }
    if (std::string(want.type) == "subtitle") {
      if (want.cue) {
        const std::string cues = subtitleText(output, subtitle);
        EXPECT_NE(cues.find(utf8(want.cue)), std::string::npos) << cues;
      }
      ++subtitle;
    }
  }
  if (mp4) {
    EXPECT_EQ(mp4TrackTitles(slurp(output)), titles);
  }
}

const Stream kVideo{.type = "video", .codec = "mpeg4"};
const Stream kAudio{.type = "audio", .codec = "aac"};

// The check before a run with Debian's ffprobe on real media: a cover job on
// an MKV video warns that the cover becomes a plain video track, a subtitle
// job on an MKV video cannot put mov_text there; the user goes back and
// nothing is written. A cover job on an MP4 video has nothing to say: it runs
// without a message.
TEST_F(FfmpegJobs, TheCheckBeforeARunReadsTheMediaWithFfprobe) {
  setRunProber(nullptr);
  struct Case {
    std::string name;
    int job;
    std::string video;
    std::pair<Id, std::string> drop;
    std::string finding;  // "" for none
    uint32_t icon;
  };
  const Case cases[] = {
      {"cover-mkv", 0, "v.mkv", {coverPathEdit, "cover.jpg"},
       "提醒：第1条视频流：MKV 把封面存成普通的视频轨，在影片前播放\r\n    办法：选“修正后运行”，把封面作为 MKV 的附件放进去；或把输出的扩展名改为 .mp4",
       ui::mb::IconWarning},
      {"subtitle-mkv", 1, "v.mkv", {subtitle1PathEdit, "s1.srt"},
       "错误：第1条字幕流：mov_text 字幕不能放进 MKV\r\n    办法：选“修正后运行”，把它写成 srt（ASS 字幕写成 ass）；或把输出的扩展名改为 .mp4",
       ui::mb::IconError},
      {"cover-mp4", 0, "v.mp4", {coverPathEdit, "cover.jpg"}, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path caseDir = dir / c.name;
    fs::create_directories(caseDir);
    fs::copy_file(media() / c.video, caseDir / c.video);
    const fs::path video = caseDir / c.video;
    const fs::path output = caseDir / (video.stem().string() + "_out" + video.extension().string());
    session({[&] {
      pick(jobCombo, c.job);
      dropFiles(videoPathEdit, {video.string()});
      dropFiles(c.drop.first, {(media() / c.drop.second).string()});
      click(generateButton);
      // The driver keeps the boxes of earlier sessions.
      const auto& boxes = driver.backend().messageBoxes;
      const size_t before = boxes.size();
      if (!c.finding.empty()) driver.answerMessageBox(ui::mb::IdCancel);
      click(runButton);
      if (c.finding.empty()) {
        EXPECT_EQ(boxes.size(), before);
        waitForRunEnd(std::chrono::seconds(60));
        // The run's end, posted to the window, gives the output its name.
        driver.settle();
        EXPECT_TRUE(probe(output).ok) << "it ran";
        return;
      }
      ASSERT_EQ(boxes.size(), before + 1);
      EXPECT_NE(boxes.back().request.text.find(c.finding), std::string::npos) << boxes.back().request.text;
      EXPECT_EQ(boxes.back().request.flags & 0xF0, c.icon);
    }});
    if (!c.finding.empty()) {
      EXPECT_FALSE(fs::exists(output)) << "going back writes nothing";
    }
  }
}

// 修正后运行 with Debian's ffmpeg: the cured command makes an output that
// the run's verification keeps, with the cover attached to the MKV and the
// subtitle written as srt.
TEST_F(FfmpegJobs, TheCuredCommandMakesAVerifiedOutput) {
  setRunProber(nullptr);
  struct Case {
    std::string name;
    int job;
    std::pair<Id, std::string> drop;
    std::string stream;  // a field ffprobe gives the output's last stream
    int questions;       // the check's questions, each answered 是
  };
  // The subtitle's text is Chinese while job 1 names it eng: once the codec
  // is cured, the language is a warning's cure, asked on its own.
  const Case cases[] = {
      {"cover", 0, {coverPathEdit, "cover.jpg"}, "tags.mimetype=image/jpeg", 1},
      {"subtitle", 1, {subtitle1PathEdit, "s1.srt"}, "codec_name=subrip", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path caseDir = dir / ("cured-" + c.name);
    fs::create_directories(caseDir);
    fs::copy_file(media() / "v.mkv", caseDir / "v.mkv");
    const fs::path output = caseDir / "v_out.mkv";
    session({[&] {
      pick(jobCombo, c.job);
      dropFiles(videoPathEdit, {(caseDir / "v.mkv").string()});
      dropFiles(c.drop.first, {(media() / c.drop.second).string()});
      click(generateButton);
      const auto& boxes = driver.backend().messageBoxes;
      const size_t before = boxes.size();
      for (int i = 0; i < c.questions; ++i) driver.answerMessageBox(ui::mb::IdYes);
      click(runButton);
      waitForRunEnd(std::chrono::seconds(60));
      driver.settle();
      EXPECT_EQ(boxes.size(), before + c.questions + 1) << "the questions, then the run's end";
    }});
    const Probe made = probe(output);
    ASSERT_TRUE(made.ok) << "the cured run made its output";
    ASSERT_FALSE(made.streams.empty());
    const auto& last = made.streams.back();
    const size_t eq = c.stream.find('=');
    const auto field = last.find(c.stream.substr(0, eq));
    ASSERT_NE(field, last.end());
    EXPECT_EQ(field->second, c.stream.substr(eq + 1));
    EXPECT_EQ(readFile(configPath()).find("-attach"), std::string::npos) << "data.ini stays as it is";
  }
}

// An error's cure is offered alone, a warning's in a question of its own
// after it: a GBK subtitle into MP4 is read as GB18030 (是), and the titles
// MP4 hides do not turn the output into MKV unless the user says so (否
// keeps the MP4). The subtitle's text arrives whole.
TEST_F(FfmpegJobs, AnErrorsCureComesBeforeAndApartFromAWarnings) {
  setRunProber(nullptr);
  const fs::path caseDir = dir / "cured-gbk";
  fs::create_directories(caseDir);
  fs::copy_file(media() / "v.mp4", caseDir / "v.mp4");
  // 你好，世界 in GBK.
  std::ofstream(caseDir / "gbk.srt", std::ios::binary)
      << "1\n00:00:00,000 --> 00:00:01,000\n\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7\n";
  const size_t before = driver.backend().messageBoxes.size();
  session({[&] {
    pick(jobCombo, 1);
    dropFiles(videoPathEdit, {(caseDir / "v.mp4").string()});
    dropFiles(subtitle1PathEdit, {(caseDir / "gbk.srt").string()});
    click(generateButton);
    driver.answerMessageBox(ui::mb::IdYes);
    driver.answerMessageBox(ui::mb::IdNo);
    click(runButton);
    waitForRunEnd(std::chrono::seconds(60));
    driver.settle();
  }});
  const auto& boxes = driver.backend().messageBoxes;
  ASSERT_GE(boxes.size(), before + 2);
  const std::string& first = boxes[before].request.text;  // GBK
  const std::string& second = boxes[before + 1].request.text;
  const std::string toMkv = platform::utf8ToGbk(utf8(u8"输出改为 .mkv"));
  EXPECT_NE(first.find("-sub_charenc"), std::string::npos) << first;
  EXPECT_EQ(first.find(toMkv), std::string::npos) << "the warning's cure waits for its own question";
  EXPECT_NE(second.find(toMkv), std::string::npos) << second;
  EXPECT_EQ(second.find("-sub_charenc"), std::string::npos) << second;
  EXPECT_FALSE(fs::exists(caseDir / "v_out.mkv"));
  const Probe made = probe(caseDir / "v_out.mp4");
  ASSERT_TRUE(made.ok) << "the cured run kept the MP4";
  ASSERT_EQ(made.streams.size(), 3u);
  EXPECT_EQ(made.streams[2].at("codec_name"), "mov_text");
  const std::string cues = subtitleText(caseDir / "v_out.mp4", 0);
  EXPECT_NE(cues.find(utf8(u8"你好，世界")), std::string::npos) << cues;
}

TEST_F(FfmpegJobs, CoverIsAnAttachedPictureInMp4ButAPlainVideoTrackInMkv) {
  const Stream cover{.type = "video", .codec = "mjpeg", .isDefault = 0, .attachedPic = true};
  Stream coverTrack = cover;
  coverTrack.attachedPic = false;
  const JobCase cases[] = {
      // MP4 keeps the picture as cover art, read back after the tracks.
      {"mp4", 0, "v.mp4", {{coverPathEdit, "cover.jpg"}}, {},
       "ffmpeg -i @case/v.mp4 -i @media/cover.jpg -map 1 -map 0 -c copy -disposition:0 attached_pic -y @case/v_out.mp4",
       Outcome::Muxed,
       {kVideo, kAudio, cover}},
      // Matroska takes the picture as a one-frame video track in front of the
      // film: the disposition is dropped without a word.
      {"mkv", 0, "v.mkv", {{coverPathEdit, "cover.jpg"}}, {},
       "ffmpeg -i @case/v.mkv -i @media/cover.jpg -map 1 -map 0 -c copy -disposition:0 attached_pic -y @case/v_out.mkv",
       Outcome::Muxed,
       {coverTrack, kVideo, kAudio}},
  };
  for (const auto& c : cases) run(c);
}

TEST_F(FfmpegJobs, OneSubtitleBecomesMovTextInMp4AndCannotGoIntoMkv) {
  const JobCase cases[] = {
      {"mp4", 1, "v.mp4", {{subtitle1PathEdit, "s1.srt"}}, {{subtitle1LangCombo, 1}},
       "ffmpeg -i @case/v.mp4 -i @media/s1.srt -map 0:v -map 0:a -map 1 -c:v copy -c:a copy -c:s mov_text "
       "-metadata:s:s:0 language=chi -metadata:s:s:0 title=\"简体中字\" @case/v_out.mp4",
       Outcome::Muxed,
       {kVideo, kAudio, {.type = "subtitle", .codec = "mov_text", .language = u8"chi", .title = u8"简体中字",
                         .cue = u8"你好，世界"}}},
      {"mkv", 1, "v.mkv", {{subtitle1PathEdit, "s1.srt"}}, {},
       "ffmpeg -i @case/v.mkv -i @media/s1.srt -map 0:v -map 0:a -map 1 -c:v copy -c:a copy -c:s mov_text "
       "-metadata:s:s:0 language=eng -metadata:s:s:0 title=\"英文\" @case/v_out.mkv",
       Outcome::BrokenFile, {}, "is not supported"},
  };
  for (const auto& c : cases) run(c);
}

TEST_F(FfmpegJobs, TwoSubtitlesBecomeMovTextInMp4AndCannotGoIntoMkv) {
  const JobCase cases[] = {
      {"mp4", 2, "v.mp4", {{subtitle1PathEdit, "s1.srt"}, {subtitle2PathEdit, "s2.srt"}},
       {{subtitle1LangCombo, 2}, {subtitle2LangCombo, 0}},
       "ffmpeg -i @case/v.mp4 -i @media/s1.srt -i @media/s2.srt -map 0:v -map 0:a -map 1 -map 2  -c:v copy -c:a copy "
       "-c:s mov_text -metadata:s:s:0 language=chi -metadata:s:s:0 title=\"繁体中字\" -metadata:s:s:1 language=eng "
       "-metadata:s:s:1 title=\"英文\" @case/v_out.mp4",
       Outcome::Muxed,
       {kVideo, kAudio,
        {.type = "subtitle", .codec = "mov_text", .language = u8"chi", .title = u8"繁体中字", .cue = u8"你好，世界"},
        {.type = "subtitle", .codec = "mov_text", .language = u8"eng", .title = u8"英文", .cue = u8"Hello 字幕"}}},
      {"mkv", 2, "v.mkv", {{subtitle1PathEdit, "s1.srt"}, {subtitle2PathEdit, "s2.srt"}}, {},
       "ffmpeg -i @case/v.mkv -i @media/s1.srt -i @media/s2.srt -map 0:v -map 0:a -map 1 -map 2  -c:v copy -c:a copy "
       "-c:s mov_text -metadata:s:s:0 language=eng -metadata:s:s:0 title=\"英文\" -metadata:s:s:1 language=chi "
       "-metadata:s:s:1 title=\"简体中字\" @case/v_out.mkv",
       Outcome::BrokenFile, {}, "is not supported"},
  };
  for (const auto& c : cases) run(c);
}

TEST_F(FfmpegJobs, OneAudioReplacesTheSoundAndWipesSubtitles) {
  const JobCase cases[] = {
      {"mp4", 3, "v.mp4", {{audio1PathEdit, "a.ac3"}}, {},
       "ffmpeg -y -i @case/v.mp4 -i @media/a.ac3 -map 0:v -map 1:a -metadata:s:a:0 language=eng "
       "-metadata:s:a:0 title=\"英语（English）\" -c:v copy -c:a copy @case/v_out.mp4",
       Outcome::Muxed, {kVideo, {.type = "audio", .codec = "ac3", .language = u8"eng", .title = u8"英语（English）"}}},
      // The note's warning: the video's own subtitles are gone.
      {"mkv-with-subtitles", 3, "subs.mkv", {{audio1PathEdit, "c.flac"}}, {{audio1LangCombo, 2}},
       "ffmpeg -y -i @case/subs.mkv -i @media/c.flac -map 0:v -map 1:a -metadata:s:a:0 language=chi "
       "-metadata:s:a:0 title=\"粤语（Cantonese）\" -c:v copy -c:a copy @case/subs_out.mkv",
       Outcome::Muxed,
       {kVideo, {.type = "audio", .codec = "flac", .language = u8"chi", .title = u8"粤语（Cantonese）"}}},
      // ffmpeg 5.1 copies FLAC into MP4 only with -strict -2; it leaves an
      // empty file.
      {"flac-into-mp4", 3, "v.mp4", {{audio1PathEdit, "c.flac"}}, {},
       "ffmpeg -y -i @case/v.mp4 -i @media/c.flac -map 0:v -map 1:a -metadata:s:a:0 language=eng "
       "-metadata:s:a:0 title=\"英语（English）\" -c:v copy -c:a copy @case/v_out.mp4",
       Outcome::BrokenFile, {}, "flac in MP4 support is experimental"},
  };
  for (const auto& c : cases) run(c);
}

const char kNoSubtitles[] = "Stream map '0:s' matches no streams";

TEST_F(FfmpegJobs, OneAudioKeepsTheEmbeddedSubtitlesAndNeedsThem) {
  const JobCase cases[] = {
      // Subtitle 2's list is disabled in this job; its preset is used all the same.
      {"mkv-with-subtitles", 4, "subs.mkv", {{audio1PathEdit, "a.ac3"}},
       {{audio1LangCombo, 1}, {subtitle1LangCombo, 3}},
       "ffmpeg -y -i @case/subs.mkv -i @media/a.ac3 -map 0:v -map 1:a -map 0:s -metadata:s:a:0 language=chi "
       "-metadata:s:a:0 title=\"国语（Mandarin）\" -metadata:s:s:0 language=chi -metadata:s:s:0 title=\"中英双字\" "
       "-metadata:s:s:1 language=chi -metadata:s:s:1 title=\"简体中字\" -c:v copy -c:a copy -c:s copy "
       "-disposition:a:0 default @case/subs_out.mkv",
       Outcome::Muxed,
       {kVideo,
        {.type = "audio", .codec = "ac3", .language = u8"chi", .title = u8"国语（Mandarin）", .isDefault = 1},
        {.type = "subtitle", .codec = "subrip", .language = u8"chi", .title = u8"中英双字", .cue = u8"你好，世界"},
        {.type = "subtitle", .codec = "subrip", .language = u8"chi", .title = u8"简体中字", .cue = u8"Hello 字幕"}}},
      // The note's warning: without subtitles ffmpeg stops before writing.
      {"mp4-without-subtitles", 4, "v.mp4", {{audio1PathEdit, "a.ac3"}}, {},
       "ffmpeg -y -i @case/v.mp4 -i @media/a.ac3 -map 0:v -map 1:a -map 0:s -metadata:s:a:0 language=eng "
       "-metadata:s:a:0 title=\"英语（English）\" -metadata:s:s:0 language=eng -metadata:s:s:0 title=\"英文\" "
       "-metadata:s:s:1 language=chi -metadata:s:s:1 title=\"简体中字\" -c:v copy -c:a copy -c:s copy "
       "-disposition:a:0 default @case/v_out.mp4",
       Outcome::NoFile, {}, kNoSubtitles},
  };
  for (const auto& c : cases) run(c);
}

TEST_F(FfmpegJobs, TwoAudiosWithTheFirstAsDefault) {
  const JobCase cases[] = {
      {"mp4", 5, "v.mp4", {{audio1PathEdit, "a.ac3"}, {audio2PathEdit, "b.mp3"}}, {},
       "ffmpeg -y -i @case/v.mp4 -i @media/a.ac3 -i @media/b.mp3 -map 0:v -map 1:a -map 2:a -metadata:s:a:0 "
       "language=eng -metadata:s:a:0 title=\"英语（English）\" -metadata:s:a:1 language=chi -metadata:s:a:1 "
       "title=\"国语（Mandarin）\" -c:v copy -c:a copy -disposition:a:0 default @case/v_out.mp4",
       Outcome::Muxed,
       {kVideo, {.type = "audio", .codec = "ac3", .language = u8"eng", .title = u8"英语（English）", .isDefault = 1},
        {.type = "audio", .codec = "mp3", .language = u8"chi", .title = u8"国语（Mandarin）", .isDefault = 0}}},
      {"mkv", 5, "v.mkv", {{audio1PathEdit, "c.flac"}, {audio2PathEdit, "a.ac3"}}, {{audio2LangCombo, 2}},
       "ffmpeg -y -i @case/v.mkv -i @media/c.flac -i @media/a.ac3 -map 0:v -map 1:a -map 2:a -metadata:s:a:0 "
       "language=eng -metadata:s:a:0 title=\"英语（English）\" -metadata:s:a:1 language=chi -metadata:s:a:1 "
       "title=\"粤语（Cantonese）\" -c:v copy -c:a copy -disposition:a:0 default @case/v_out.mkv",
       Outcome::Muxed,
       {kVideo, {.type = "audio", .codec = "flac", .language = u8"eng", .title = u8"英语（English）", .isDefault = 1},
        {.type = "audio", .codec = "ac3", .language = u8"chi", .title = u8"粤语（Cantonese）", .isDefault = 0}}},
  };
  for (const auto& c : cases) run(c);
}

TEST_F(FfmpegJobs, TwoAudiosKeepTheEmbeddedSubtitlesAndNeedThem) {
  const JobCase cases[] = {
      {"mkv-with-subtitles", 6, "subs.mkv", {{audio1PathEdit, "b.mp3"}, {audio2PathEdit, "c.flac"}},
       {{audio1LangCombo, 1}, {audio2LangCombo, 0}, {subtitle1LangCombo, 1}, {subtitle2LangCombo, 0}},
       "ffmpeg -y -i @case/subs.mkv -i @media/b.mp3 -i @media/c.flac -map 0:v -map 1:a -map 2:a -map 0:s "
       "-metadata:s:a:0 language=chi -metadata:s:a:0 title=\"国语（Mandarin）\" -metadata:s:a:1 language=eng "
       "-metadata:s:a:1 title=\"英语（English）\" -metadata:s:s:0 language=chi -metadata:s:s:0 title=\"简体中字\" "
       "-metadata:s:s:1 language=eng -metadata:s:s:1 title=\"英文\" -c:v copy -c:a copy -c:s copy "
       "-disposition:a:0 default @case/subs_out.mkv",
       Outcome::Muxed,
       {kVideo,
        {.type = "audio", .codec = "mp3", .language = u8"chi", .title = u8"国语（Mandarin）", .isDefault = 1},
        {.type = "audio", .codec = "flac", .language = u8"eng", .title = u8"英语（English）", .isDefault = 0},
        {.type = "subtitle", .codec = "subrip", .language = u8"chi", .title = u8"简体中字", .cue = u8"你好，世界"},
        {.type = "subtitle", .codec = "subrip", .language = u8"eng", .title = u8"英文", .cue = u8"Hello 字幕"}}},
      {"mkv-without-subtitles", 6, "v.mkv", {{audio1PathEdit, "b.mp3"}, {audio2PathEdit, "c.flac"}}, {},
       "ffmpeg -y -i @case/v.mkv -i @media/b.mp3 -i @media/c.flac -map 0:v -map 1:a -map 2:a -map 0:s "
       "-metadata:s:a:0 language=eng -metadata:s:a:0 title=\"英语（English）\" -metadata:s:a:1 language=chi "
       "-metadata:s:a:1 title=\"国语（Mandarin）\" -metadata:s:s:0 language=eng -metadata:s:s:0 title=\"英文\" "
       "-metadata:s:s:1 language=chi -metadata:s:s:1 title=\"简体中字\" -c:v copy -c:a copy -c:s copy "
       "-disposition:a:0 default @case/v_out.mkv",
       Outcome::NoFile, {}, kNoSubtitles},
  };
  for (const auto& c : cases) run(c);
}

// Names with blanks, quotes and characters the shell reads go through the
// window's batch file to ffmpeg as they are, and so does a title with quotes.
TEST_F(FfmpegJobs, PathsAndTitlesWithShellCharactersReachFfmpegUnchanged) {
  const std::string names[] = {
      "My Movie (2020).mkv", "Director's Cut.mkv", "a&b.mkv", "100%.mkv", "$HOME.mkv",
      utf8(u8"我的 电影 第1集.mkv"), utf8(u8"字幕 测试/影片 (2020).mkv"),
  };
  const std::string title = utf8(u8"他说\"你好\" & 100% `x` $HOME");
  for (size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(names[i]);
    const fs::path caseDir = dir / ("names" + std::to_string(i));
    const fs::path video = caseDir / fs::path(names[i]);
    const fs::path audio = caseDir / fs::path(utf8(u8"音轨 'one'.ac3"));
    fs::create_directories(video.parent_path());
    fs::copy_file(media() / "v.mkv", video);
    fs::copy_file(media() / "a.ac3", audio);
    const fs::path output = video.parent_path() / (video.stem().string() + "_out.mkv");
    const fs::path done = caseDir / "done";
    session({[&] {
      pick(jobCombo, 3);
      driver.answerFileDialog(platform::utf8ToGbk(video.string()));
      click(videoPickButton);
      dropFiles(audio1PathEdit, {platform::utf8ToGbk(audio.string())});
      type(audio1TitleEdit, platform::utf8ToGbk(title));
      click(generateButton);
      type(commandEdit, text(commandEdit) + "\r\ntouch " + done.string());
      click(runButton);
      waitForFile(done, std::chrono::seconds(60));
    }});
    ASSERT_TRUE(fs::exists(done)) << "the batch file did not finish within 60 s";
    Probe p = probe(output);
    ASSERT_TRUE(p.ok) << "no output at " << output;
    ASSERT_EQ(p.streams.size(), 2u);
    EXPECT_EQ(p.streams[1]["codec_name"], "ac3");
    EXPECT_EQ(p.streams[1]["tags.title"], title);
  }
}

}  // namespace
}  // namespace app::testing
