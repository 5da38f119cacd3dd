// Windows: the window's run with the real ffmpeg.exe (4.1) under Wine. ffmpeg
// reads its log's name (FFREPORT) through the ANSI code page, so in a folder
// whose name that code page lacks the log must still land where ffmpeg can
// open it: a failed run's end message then says why, with ffmpeg's own
// last lines, in any folder.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/app_fixture.h"
#include "cli/cli_process.h"
#include "platform/encoding.h"
#include "platform/environment.h"
#include "platform/fs_path.h"

namespace app::testing {
namespace {

namespace fs = std::filesystem;

std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

class RealFfmpegWindow : public AppTest {
 protected:
  RealFfmpegWindow() {
    // ffprobe.exe is found too, where the window looks for it before a
    // verified run; the check itself asks the scripted prober.
    const fs::path from = cli::testing::buildPath(MUXBRISK_WIN_FFMPEG_DIR);
    if (!fs::exists(from / "ffmpeg.exe") || !fs::exists(from / "ffprobe.exe")) return;
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    for (const char* exe : {"ffmpeg.exe", "ffprobe.exe"}) {
      std::error_code linked;
      fs::create_hard_link(from / exe, bin / exe, linked);
      if (linked) fs::copy_file(from / exe, bin / exe);
    }
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    platform::setEnvironment("PATH", platform::gbkPath(bin) + ";" + oldPath_);
    ready_ = true;
  }
  ~RealFfmpegWindow() override { platform::setEnvironment("PATH", oldPath_); }

  bool ready_ = false;

 private:
  std::string oldPath_;
};

TEST_F(RealFfmpegWindow, AFailedRunSaysWhyWithFfmpegsLinesInAnyFolder) {
  ASSERT_TRUE(ready_) << "no ffmpeg.exe and ffprobe.exe in " << MUXBRISK_WIN_FFMPEG_DIR << " (tools/setup/win-ffmpeg.sh brings it)";
  // Chinese fits code page 936; Korean, ñ, ・ and 〜 do not.
  for (const std::string folderName : {utf8(u8"中文 文件夹"), utf8(u8"한국 ñ ・ 〜")}) {
    SCOPED_TRACE(folderName);
    const fs::path folder = dir / platform::fsPath(platform::utf8ToGbk(folderName));
    fs::create_directories(folder);
    const std::string video = platform::gbkPath(folder / "v.mkv"), audio = platform::gbkPath(folder / "a.ac3");
    // The check is told these are media; ffmpeg finds the video is not.
    writeFile(folder / "v.mkv", "not a video");
    writeFile(folder / "a.ac3", "not audio either");
    prober.atHand = true;
    prober.flat[video] = "format.format_name=\"matroska,webm\"\nstreams.stream.0.codec_type=\"video\"\n"
                         "streams.stream.0.codec_name=\"h264\"\n";
    prober.flat[audio] = "format.format_name=\"ac3\"\nstreams.stream.0.codec_type=\"audio\"\n"
                         "streams.stream.0.codec_name=\"ac3\"\n";
    session({[&] {
      pick(jobCombo, 3);
      dropFiles(videoPathEdit, {video});
      dropFiles(audio1PathEdit, {audio});
      click(generateButton);
      auto& boxes = driver.backend().messageBoxes;
      const size_t before = boxes.size();
      click(runButton);
      bool ended = false;
      for (int i = 0; i < 1200 && !ended; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        driver.settle();
        ended = boxes.size() > before;
      }
      ASSERT_TRUE(ended) << "no message at the run's end";
      const auto& said = boxes.back().request;
      EXPECT_EQ(said.caption, "----> 运行结束 <----");
      EXPECT_EQ(said.text.rfind("ffmpeg 运行失败", 0), 0u) << platform::gbkToUtf8(said.text);
      EXPECT_NE(said.text.find("\r\n\r\nffmpeg 最后的输出：\r\n"), std::string::npos) << platform::gbkToUtf8(said.text);
      EXPECT_NE(said.text.find("Invalid data found when processing input"), std::string::npos)
          << platform::gbkToUtf8(said.text);
    }});
    EXPECT_FALSE(fs::exists(folder / "v_out.mkv"));
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_EQ(entry.path().filename().wstring().find(L".muxbrisk-part-"), std::wstring::npos)
          << "a temporary file or its log is left: " << platform::gbkPath(entry.path());
  }
}

}  // namespace
}  // namespace app::testing
