#pragma once
// The fixture of the suites that run muxbrisk-cli against real media made
// with Debian's ffmpeg.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "cli/cli_process.h"

namespace cli::testing {

namespace fs = std::filesystem;

inline bool shell(const std::string& line) { return std::system(line.c_str()) == 0; }

// What ffprobe reads of a file, in its flat form.
inline std::string probeText(const fs::path& file) {
  std::string text;
  platform::runChild({"ffprobe", "-v", "error", "-show_streams", "-of", "flat", platform::utf8ToGbk(file.string())},
                     [&](std::string_view piece) { text += piece; });
  return text;
}

// The result word of a video's line in batch's table, or "" when the table
// has no line for it.
inline std::string resultOf(const std::string& table, const std::string& video) {
  for (size_t at = 0, nl; (nl = table.find('\n', at)) != std::string::npos; at = nl + 1) {
    const std::string line = table.substr(at, nl - at);
    if (!line.starts_with(video + " ")) continue;
    const size_t start = line.find_first_not_of(' ', video.size());
    if (start == std::string::npos) return "";
    const size_t end = line.find("  ", start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  return "";
}

// The suites' media, made once with ffmpeg: v.mp4 and v.mkv (video and
// audio), silent.mp4 (no audio), a.ac3, c.flac, s.srt, cover.jpg, long.mp4
// (30 seconds) and broken.mp4; each test gets a folder of its own.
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
             shell(ff + "-f lavfi -i testsrc=size=64x48:rate=10:duration=2 -c:v mpeg4 silent.mp4") &&
             shell(ff + "-f lavfi -i testsrc=size=32x24:rate=5:duration=30 -f lavfi -i sine=duration=30 "
                        "-c:v mpeg4 -c:a aac long.mp4") &&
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
  static fs::path mediaFolder() { return root_ / "media"; }
  static fs::path program() { return program_; }

  fs::path dir;

 private:
  static inline bool available_ = false, ready_ = false;
  static inline fs::path root_, program_;
};

}  // namespace cli::testing
