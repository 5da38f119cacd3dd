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
#include "platform/encoding.h"
#include "platform/environment.h"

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

TEST_F(AppTest, CmdHandsEachPathAndTitleToTheProgramAsItIs) {
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  // The build tree's path as Wine shows it.
  std::string recorder = std::string("Z:") + MUXBRISK_ARGV_RECORDER;
  for (char& c : recorder)
    if (c == '/') c = '\\';
  fs::copy_file(recorder, bin / "ffmpeg.exe");
  const char* path = std::getenv("PATH");
  platform::setEnvironment("PATH", gbk(bin) + ";" + (path ? path : ""));
  const fs::path record = dir / "args.txt";
  platform::setEnvironment("MUXBRISK_ARGV_RECORD", gbk(record));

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

}  // namespace
}  // namespace app::testing
