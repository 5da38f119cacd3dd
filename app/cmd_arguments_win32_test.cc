// Windows: the window's batch file hands each path and title to the program
// as one argument, through cmd. A stand-in ffmpeg.exe on the PATH records the
// arguments as it splits them from its command line (as ffmpeg does), and
// they must be the values the user gave.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/app_fixture.h"
#include "core/hostile_values_test_cases.h"
#include "platform/encoding.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace app::testing {
namespace {

namespace fs = std::filesystem;

std::string gbk(const fs::path& p) { return platform::wideToGbk(p.wstring()); }

// The stand-in's record, once it can be read (at most 30 s). The file
// appears whole, but under load Wine may still refuse to open it for a
// moment after the rename: try again until it yields the arguments.
std::vector<std::string> recordedArguments(const fs::path& record) {
  std::vector<std::string> args;
  for (int i = 0; i < 600 && args.empty(); ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(record, std::ios::binary);
    for (std::string line; std::getline(in, line);) args.push_back(platform::utf8ToGbk(line));
  }
  return args;
}

// Puts the stand-in ffmpeg.exe first in PATH and returns the file where it
// records its arguments.
fs::path installStandIn(const fs::path& dir) {
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  // The build tree's path as Wine shows it.
  std::string recorder = std::string("Z:") + MUXBRISK_ARGV_RECORDER;
  for (char& c : recorder)
    if (c == '/') c = '\\';
  fs::copy_file(recorder, bin / "ffmpeg.exe");
  // Found where the window looks for it before a composed run; the suites'
  // checks ask the scripted prober.
  fs::copy_file(recorder, bin / "ffprobe.exe");
  const char* path = std::getenv("PATH");
  platform::setEnvironment("PATH", gbk(bin) + ";" + (path ? path : ""));
  const fs::path record = dir / "args.txt";
  platform::setEnvironment("MUXBRISK_ARGV_RECORD", gbk(record));
  return record;
}

TEST_F(AppTest, CmdHandsEachPathAndTitleToTheProgramAsItIs) {
  const fs::path record = installStandIn(dir);

  const char* names[] = {"My Movie (2020).mkv", "Director's Cut.mkv", "a&b.mkv",         "100%.mkv",
                         "$HOME.mkv",           "我的 电影 第1集.mkv", "x^y|z<w>.mkv",     "%PATH%.mkv"};
  const std::string title = "他说\"你好\" & 100% ^ | <x> \\\"end\\";
  for (size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(names[i]);
    const fs::path caseDir = dir / ("case " + std::to_string(i));
    fs::create_directories(caseDir);
    const std::string video = gbk(caseDir) + "\\" + names[i];
    const std::string audio = gbk(caseDir) + "\\音轨 1.ac3";
    const std::string output = video.substr(0, video.size() - 4) + "_out.mkv";
    fs::remove(record);
    session({[&] {
      pick(jobCombo, 3);
      driver.answerFileDialog(video);
      click(videoPickButton);
      dropFiles(audio1PathEdit, {audio});
      type(audio1TitleEdit, title);
      click(generateButton);
      ASSERT_TRUE(checked(autoCloseCheck));
      click(runButton);
    }});
    std::vector<std::string> args = recordedArguments(record);
    ASSERT_FALSE(args.empty()) << "the stand-in did not run";
    args.erase(args.begin());  // the program's name, as cmd found it
    const std::vector<std::string> want = {
        "-y", "-i", video, "-i", audio, "-map", "0:v", "-map", "1:a", "-metadata:s:a:0", "language=eng",
        "-metadata:s:a:0", "title=" + title, "-c:v", "copy", "-c:a", "copy", output};
    EXPECT_EQ(args, want);
  }
}

// Hostile names and titles, in code page 936 as the window holds them: each
// reaches the program through cmd as one argument, unchanged, or is refused
// at 生成 with a message naming its field, and nothing runs.
TEST_F(AppTest, HostileNamesAndTitlesReachTheProgramWholeThroughCmdOrAreRefused) {
  const fs::path record = installStandIn(dir);
  std::vector<core::testing::HostileValue> values = core::testing::hostileValues();
  // An edit box ends its text at a NUL, so the window never holds one: what
  // it holds is the text before it, an ordinary value.
  for (core::testing::HostileValue& h : values)
    if (h.refusedFor == core::CommandFault::Kind::zeroByte) h = {h.value.substr(0, h.value.find('\0')), std::nullopt};
  for (size_t i = 0; i < values.size(); ++i) {
    const core::testing::HostileValue& h = values[i];
    SCOPED_TRACE(::testing::Message() << "case " << i << ": " << platform::gbkToUtf8(h.value));
    const fs::path caseDir = dir / ("case" + std::to_string(i));
    fs::create_directories(caseDir);
    const std::string video = gbk(caseDir) + "\\" + h.value + ".mkv";
    const std::string audio = gbk(caseDir) + "\\a.ac3";
    fs::remove(record);
    std::string composed;
    size_t messages = 0;
    session({[&] {
      pick(jobCombo, 3);
      type(videoPathEdit, video);
      type(audio1PathEdit, audio);
      type(audio1TitleEdit, h.value);
      messages = driver.backend().messageBoxes.size();
      click(generateButton);
      composed = text(commandEdit);
      if (h.refusedFor) return;
      ASSERT_EQ(driver.backend().messageBoxes.size(), messages) << "refused: " << platform::gbkToUtf8(composed);
      ASSERT_TRUE(checked(autoCloseCheck));
      click(runButton);
    }});
    if (h.refusedFor) {
      EXPECT_EQ(composed, "") << "nothing to run";
      ASSERT_EQ(driver.backend().messageBoxes.size(), messages + 1);
      EXPECT_NE(driver.backend().messageBoxes.back().request.text.find("“视频输入”"), std::string::npos)
          << platform::gbkToUtf8(driver.backend().messageBoxes.back().request.text);
      continue;
    }
    std::vector<std::string> args = recordedArguments(record);
    ASSERT_FALSE(args.empty()) << "the stand-in did not run: " << platform::gbkToUtf8(composed);
    args.erase(args.begin());
    const std::vector<std::string> want = {
        "-y", "-i", video, "-i", audio, "-map", "0:v", "-map", "1:a", "-metadata:s:a:0", "language=eng",
        "-metadata:s:a:0", "title=" + h.value, "-c:v", "copy", "-c:a", "copy", core::outputPath({.video = video})};
    EXPECT_EQ(args, want) << platform::gbkToUtf8(composed);
  }
}

// An ffmpeg.bat planted beside a downloaded video never runs, even when the
// process's current folder is the video's: cmd starts in the program's own
// folder and does not look for programs in its current one.
TEST_F(AppTest, AnFfmpegBatBesideTheVideoDoesNotRun) {
  const fs::path record = installStandIn(dir);
  const fs::path media = dir / "media";
  fs::create_directories(media);
  const fs::path marker = dir / "planted-ran";
  writeFile(media / "ffmpeg.bat", "@echo planted>\"" + gbk(marker) + "\"\r\n");
  const std::string video = gbk(media) + "\\movie.mkv";
  std::string before;
  session({[&] {
    before = platform::currentDirectory();
    pick(jobCombo, 3);
    driver.answerFileDialog(video);
    click(videoPickButton);
    EXPECT_EQ(platform::currentDirectory(), before) << "the pick moved the current folder";
    // Whatever else might move it there, cmd must not look there.
    ASSERT_TRUE(platform::setCurrentDirectory(gbk(media)));
    type(audio1PathEdit, gbk(media) + "\\a.ac3");
    click(generateButton);
    click(runButton);
  }});
  const std::vector<std::string> args = recordedArguments(record);
  fs::current_path(dir);
  EXPECT_FALSE(args.empty()) << "the real stand-in did not run";
  EXPECT_FALSE(fs::exists(marker)) << "the planted ffmpeg.bat ran";
}

}  // namespace
}  // namespace app::testing
