// The window's run of a composed command with Debian's ffmpeg and ffprobe:
// ffmpeg writes to a temporary name beside the output, and the output's name
// goes to that file only when ffmpeg succeeded and ffprobe finds the streams
// the command meant. Each way a run can show (on this program's output, with
// its output gathered on a display without a terminal, in a terminal) and
// with auto-close on and off; the window says how the run ended each time.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "app/app_fixture.h"
#include "app/run_end.h"
#include "vocabulary/property.h"
#include "platform/encoding.h"
#include "platform/environment.h"
#include "platform/file_claim.h"
#include "platform/posix/terminal.h"

namespace app::testing {
namespace {

namespace fs = std::filesystem;

bool shell(const std::string& line) { return std::system(line.c_str()) == 0; }

// The streams ffprobe reads in a file, as "video mpeg4,audio aac,...".
std::string streamsOf(const fs::path& file) {
  const fs::path listing = file.string() + ".streams";
  if (!shell("ffprobe -v error -show_entries stream=codec_type,codec_name -of csv=p=0 '" + file.string() + "' >'" +
             listing.string() + "' 2>/dev/null"))
    return "(unreadable)";
  std::ifstream in(listing);
  std::string text, line;
  while (std::getline(in, line)) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    if (!text.empty()) text += ",";
    text += line.substr(comma + 1) + " " + line.substr(0, comma);
  }
  fs::remove(listing);
  return text;
}

// What the folder holds besides the files a case put there.
std::vector<std::string> leftovers(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find(".muxbrisk-part-") != std::string::npos)
      found.push_back(entry.path().filename().string());
  return found;
}

class VerifiedRuns : public AppTest {
 public:
  static void SetUpTestSuite() {
    available_ = shell("ffmpeg -version >/dev/null 2>&1") && shell("ffprobe -version >/dev/null 2>&1");
    if (!available_) return;
    std::random_device random;
    do {
      media_ = fs::temp_directory_path() / ("muxbrisk-verified-media-" + std::to_string(random()));
    } while (!fs::create_directories(media_));
    std::ofstream(media_ / "s.srt") << "1\n00:00:00,000 --> 00:00:01,000\nhello\n";
    const std::string ff = "cd '" + media_.string() + "' && ffmpeg -nostdin -v error -y ";
    mediaReady_ = shell(ff + "-f lavfi -i testsrc=size=64x48:rate=10:duration=2 -f lavfi -i sine=duration=2 "
                             "-c:v mpeg4 -c:a aac v.mp4") &&
                  shell(ff + "-i v.mp4 -c copy v.mkv") &&
                  shell(ff + "-f lavfi -i testsrc=size=32x32 -frames:v 1 c.jpg");
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    if (!media_.empty()) fs::remove_all(media_, ignored);
  }

 protected:
  void SetUp() override {
    if (!available_) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    ASSERT_TRUE(mediaReady_);
    setRunProber(nullptr);  // Debian's ffprobe
    display_ = platform::environmentValue("DISPLAY");
  }
  void TearDown() override {
    platform::setEnvironment("DISPLAY", display_.value_or(""));
    platform::posix::setTerminalOverride("");
  }

  // Waits for the notice of the run's end; nullptr when none came.
  const ui::headless::RecordedMessageBox* endNotice(size_t before) {
    for (int i = 0; i < 600; ++i) {
      driver.settle();
      const auto& boxes = driver.backend().messageBoxes;
      for (size_t k = before; k < boxes.size(); ++k)
        if (boxes[k].request.caption == kRunEndCaption) return &boxes[k];
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
  }

  static inline bool available_ = false;
  static inline bool mediaReady_ = false;
  static inline fs::path media_;
  std::optional<std::string> display_;
};

TEST_F(VerifiedRuns, TheOutputTakesItsNameOnlyWhenFfmpegSucceededAndFfprobeFindsTheMeantStreams) {
  // A terminal that runs the interpreter it is given, with no keyboard.
  const fs::path terminal = dir / "terminal";
  std::ofstream(terminal) << "#!/bin/sh\nshift\nexec \"$@\" </dev/null\n";
  fs::permissions(terminal, fs::perms::owner_all);
  enum class Shown { ownOutput, gathered, terminal };
  struct Case {
    const char* name;
    const char* video;
    const char* subtitle;
    bool succeeds;
    const char* said;  // in the notice: ffmpeg's last lines, or the stream that is missing
    bool curable;      // the check offers a cure (MP4's titles, MKV's mov_text), which these runs refuse
  };
  const Case cases[] = {
      {"good", "v.mp4", "s.srt", true, "", true},
      // MKV takes no mov_text: ffmpeg fails, after it has made a file.
      {"ffmpeg-fails", "v.mkv", "s.srt", false, "is not supported", true},
      // A picture given as the subtitle: ffmpeg succeeds with a video track
      // where the subtitle was meant.
      {"jpeg-as-subtitle", "v.mp4", "c.jpg", false, "第 4 条流：应为 subtitle (-metadata:s:s:0)，实为 (missing)", false},
  };
  int n = 0;
  for (Shown shown : {Shown::ownOutput, Shown::gathered, Shown::terminal}) {
    platform::setEnvironment("DISPLAY", shown == Shown::ownOutput ? "" : ":77");
    platform::posix::setTerminalOverride(shown == Shown::terminal ? terminal.string() : "");
    for (const Case& c : cases) {
      const bool autoClose = ++n % 2 == 1;
      SCOPED_TRACE(std::string(c.name) + (shown == Shown::ownOutput  ? " on the program's output"
                                          : shown == Shown::gathered ? " gathered"
                                                                     : " in a terminal") +
                   (autoClose ? ", auto-close" : ", pause"));
      const fs::path folder = dir / ("case" + std::to_string(n));
      fs::create_directories(folder);
      fs::copy_file(media_ / c.video, folder / c.video);
      const fs::path output = folder / (fs::path(c.video).stem().string() + "_out" + fs::path(c.video).extension().string());
      writeFile(output, "old");
      session({[&] {
        if (!autoClose) {
          showSettings();
          click(autoCloseCheck);
        }
        pick(jobCombo, 1);
        dropFiles(videoPathEdit, {(folder / c.video).string()});
        dropFiles(subtitle1PathEdit, {(media_ / c.subtitle).string()});
        click(generateButton);
        const size_t before = driver.backend().messageBoxes.size();
        // A finding the check cures: run the command as it stands (否).
        if (c.curable) driver.answerMessageBox(ui::mb::IdNo);
        // The output is there: replace it (and, after a finding, run anyway).
        driver.answerMessageBox(ui::mb::IdYes);
        click(runButton);
        ASSERT_EQ(driver.backend().messageBoxes.size(), before + (c.curable ? 2 : 1));
        const auto* notice = endNotice(before);
        ASSERT_NE(notice, nullptr) << "the run's end is said";
        const std::string& said = notice->request.text;
        if (c.succeeds) {
          EXPECT_EQ(said, "运行成功，ffprobe 检查了输出文件中的流。\r\n输出文件：" + output.string());
          EXPECT_EQ(notice->request.flags & 0xF0, ui::mb::IconInformation);
        } else {
          EXPECT_NE(said.find("输出文件没有生成：" + output.string() + "\r\n原有的输出文件没有改动。"), std::string::npos)
              << said;
          EXPECT_NE(said.find(c.said), std::string::npos) << said;
          EXPECT_EQ(notice->request.flags & 0xF0, ui::mb::IconError);
        }
      }});
      if (c.succeeds)
        EXPECT_EQ(streamsOf(output), "video mpeg4,audio aac,subtitle mov_text");
      else
        EXPECT_EQ(readFile(output), "old") << "a failed run leaves the output as it was";
      EXPECT_EQ(leftovers(folder), std::vector<std::string>{}) << "no temporary file or log stays behind";
    }
  }
}

// A template that says -n (never replace): when the user chooses to replace
// the output, the run replaces it rather than failing on ffmpeg's refusal of
// -y beside -n.
TEST_F(VerifiedRuns, ReplacingWorksWithATemplateThatSaysNeverReplace) {
  platform::setEnvironment("DISPLAY", "");
  writeConfig({{"1=ffmpeg -i {v}", "1=ffmpeg -n -i {v}"}});
  // The name holds a -n of its own, which is no option of ffmpeg's. Paths
  // on disk are UTF-8; the window's texts are GBK.
  const fs::path video = dir / reinterpret_cast<const char*>(u8"电影 -n €&x.mp4");
  const fs::path output = dir / reinterpret_cast<const char*>(u8"电影 -n €&x_out.mp4");
  fs::copy_file(media_ / "v.mp4", video);
  writeFile(output, "old");
  session({[&] {
    pick(jobCombo, 1);
    dropFiles(videoPathEdit, {platform::utf8ToGbk(video.string())});
    dropFiles(subtitle1PathEdit, {(media_ / "s.srt").string()});
    click(generateButton);
    ASSERT_EQ(text(commandEdit).rfind("ffmpeg -n -i ", 0), 0u) << text(commandEdit);
    const size_t before = driver.backend().messageBoxes.size();
    driver.answerMessageBox(ui::mb::IdNo);   // the check's cure: run as it stands
    driver.answerMessageBox(ui::mb::IdYes);  // the output is there: replace it
    click(runButton);
    const auto* notice = endNotice(before);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->request.text, "运行成功，ffprobe 检查了输出文件中的流。\r\n输出文件：" + platform::utf8ToGbk(output.string()));
  }});
  EXPECT_EQ(streamsOf(output), "video mpeg4,audio aac,subtitle mov_text");
  EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
}

// Without an output there before, a failed run leaves no file at the
// output's name either.
TEST_F(VerifiedRuns, AFailedRunLeavesNoFileAtTheOutputsName) {
  platform::setEnvironment("DISPLAY", "");
  fs::copy_file(media_ / "v.mkv", dir / "v.mkv");
  session({[&] {
    pick(jobCombo, 1);
    dropFiles(videoPathEdit, {(dir / "v.mkv").string()});
    dropFiles(subtitle1PathEdit, {(media_ / "s.srt").string()});
    click(generateButton);
    const size_t before = driver.backend().messageBoxes.size();
    driver.answerMessageBox(ui::mb::IdNo);  // the check's error: run as it stands, not cured
    click(runButton);
    const auto* notice = endNotice(before);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->request.text.rfind("ffmpeg 运行失败（退出码 ", 0), 0u) << notice->request.text;
    EXPECT_EQ(notice->request.text.find("原有的输出文件"), std::string::npos) << "there was none";
    EXPECT_NE(notice->request.text.find("ffmpeg 最后的输出：\r\n"), std::string::npos) << notice->request.text;
  }});
  EXPECT_FALSE(fs::exists(dir / "v_out.mkv"));
  EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
}

// A command edited after 生成, or typed by hand, gets every safety of a
// composed one: the window reads it, finds its output, asks before an
// existing output is replaced (going back leaves it as it was, though the
// template says -y), and the run writes to a temporary name, verified and
// then renamed. A run that fails leaves the old output as it was.
TEST_F(VerifiedRuns, AnEditedOrTypedCommandKeepsEverySafety) {
  platform::setEnvironment("DISPLAY", "");
  fs::copy_file(media_ / "v.mp4", dir / "v.mp4");
  fs::copy_file(media_ / "c.jpg", dir / "c2.jpg");
  const fs::path composedOutput = dir / "v_out.mp4";
  const fs::path typedOutput = dir / "typed out.mp4";
  const std::string video = (dir / "v.mp4").string();
  struct Case {
    const char* name;
    std::function<std::string(const std::string&)> edit;  // the command box's text after the edit
    fs::path output;
    bool succeeds;
  };
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    return at == std::string::npos ? "(no " + from + ")" : text.replace(at, from.size(), to);
  };
  const Case cases[] = {
      {"a changed input", [&](const std::string& c) { return replaced(c, (media_ / "c.jpg").string(), (dir / "c2.jpg").string()); },
       composedOutput, true},
      {"an added option", [&](const std::string& c) { return replaced(c, "ffmpeg ", "ffmpeg -nostdin "); }, composedOutput, true},
      {"an added blank", [](const std::string& c) { return c + " "; }, composedOutput, true},
      {"a typed command", [&](const std::string&) { return "ffmpeg -i " + video + " -c copy -y '" + typedOutput.string() + "'"; },
       typedOutput, true},
      // The template's -y would truncate the old output before ffmpeg fails.
      {"a missing input", [&](const std::string& c) { return replaced(c, video, (dir / "gone.mp4").string()); },
       composedOutput, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(c.output, "old");
    session({[&] {
      pick(jobCombo, 0);
      dropFiles(videoPathEdit, {video});
      dropFiles(coverPathEdit, {(media_ / "c.jpg").string()});
      click(generateButton);
      type(commandEdit, c.edit(text(commandEdit)));
      auto& boxes = driver.backend().messageBoxes;
      const size_t before = boxes.size();
      driver.answerMessageBox(ui::mb::IdCancel);
      click(runButton);
      ASSERT_EQ(boxes.size(), before + 1) << "the window asks before the run";
      EXPECT_NE(boxes.back().request.text.find("输出文件已经存在：\r\n" + c.output.string()), std::string::npos)
          << boxes.back().request.text;
      EXPECT_TRUE(waitForRunEnd());
      EXPECT_EQ(readFile(c.output), "old") << "going back leaves the output as it was";

      driver.answerMessageBox(ui::mb::IdYes);  // replace it (after an error: run anyway)
      click(runButton);
      ASSERT_TRUE(driver.isOpen(kRunProgressWindow)) << "the run shows its progress";
      const auto* notice = endNotice(before + 2);
      ASSERT_NE(notice, nullptr);
      if (c.succeeds)
        EXPECT_EQ(notice->request.text, "运行成功，ffprobe 检查了输出文件中的流。\r\n输出文件：" + c.output.string());
      else
        EXPECT_NE(notice->request.text.find("原有的输出文件没有改动。"), std::string::npos) << notice->request.text;
    }});
    if (c.succeeds)
      EXPECT_NE(streamsOf(c.output).find("video mpeg4,audio aac"), std::string::npos) << streamsOf(c.output);
    else
      EXPECT_EQ(readFile(c.output), "old");
    EXPECT_EQ(leftovers(dir), std::vector<std::string>{}) << "no temporary file or log stays behind";
  }
}

// Whether a process whose command line names `path` still runs.
bool aProcessNames(const std::string& path) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (line.find(path) != std::string::npos) return true;
  }
  return false;
}

// A run without a console shows its progress in a window of its own: the
// share of the main input written so far, the time taken and the time left.
// Its stop button takes no press for the first half second (a second quick
// press of 运行 would land on it), and the window's close box asks whether to
// stop. Stopping ends ffmpeg, which leaves no temporary file behind and the
// output as it was; the window says the run was stopped.
TEST_F(VerifiedRuns, ARunWithoutAConsoleShowsItsProgressAndStops) {
  platform::setEnvironment("DISPLAY", "");
  // A video of a minute, read at its own pace: the run lasts a minute.
  fs::path video = dir / "long.mp4";
  ASSERT_TRUE(shell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=32x24:rate=5:duration=60 -c:v mpeg4 '" +
                    video.string() + "'"));
  writeConfig({{"ffmpeg -i {v} -i {c} -map 1 -map 0", "ffmpeg -readrate 1 -i {v} -i {c} -map 1 -map 0"}});
  const fs::path output = dir / "long_out.mp4";
  writeFile(output, "old");
  const Ref bar{kRunProgressWindow, progress_ids::runProgressBar};
  const Ref time{kRunProgressWindow, progress_ids::runTimeLabel};
  std::string partial;
  session({[&] {
    pick(jobCombo, 0);
    dropFiles(videoPathEdit, {platform::utf8ToGbk(video.string())});
    dropFiles(coverPathEdit, {(media_ / "c.jpg").string()});
    click(generateButton);
    const size_t before = driver.backend().messageBoxes.size();
    driver.answerMessageBox(ui::mb::IdYes);
    click(runButton);
    ASSERT_TRUE(driver.isOpen(kRunProgressWindow));
    EXPECT_EQ(driver.text({kRunProgressWindow, progress_ids::runOutputLabel}), "正在生成：long_out.mp4");
    const Ref stop{kRunProgressWindow, progress_ids::runStopButton};
    EXPECT_FALSE(driver.enabled(stop)) << "a press meant for 运行 does not stop the run";
    driver.click(stop);
    driver.advance(400);  // two ticks: 0.4 s
    driver.settle();
    EXPECT_FALSE(driver.enabled(stop));
    // ffmpeg's progress reaches the window with the timer's ticks.
    std::string shown;
    for (int i = 0; i < 200 && main_window::api().readInt(bar, rt::processbar::Position) <= 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      driver.advance(200);
      driver.settle();
    }
    shown = driver.text(time);
    EXPECT_GT(main_window::api().readInt(bar, rt::processbar::Position), 0) << shown;
    EXPECT_EQ(shown.rfind("已用 0:", 0), 0u) << shown;
    EXPECT_NE(shown.find("　剩余 "), std::string::npos) << shown;
    EXPECT_NE(shown.find("%"), std::string::npos) << shown;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().filename().string().find(".muxbrisk-part-") != std::string::npos &&
          entry.path().extension() == ".mp4")
        partial = entry.path().string();
    ASSERT_FALSE(partial.empty()) << "ffmpeg writes its temporary file";
    ASSERT_TRUE(aProcessNames(partial)) << "ffmpeg runs";
    EXPECT_TRUE(driver.enabled(stop));

    // The close box asks; 否 (the default) lets the run go on.
    const size_t asked = driver.backend().messageBoxes.size();
    driver.pressEnterInMessageBox();
    driver.close(kRunProgressWindow);
    ASSERT_EQ(driver.backend().messageBoxes.size(), asked + 1);
    EXPECT_EQ(driver.backend().messageBoxes[asked].request.text,
              "要停止这次运行吗？\r\n停止后输出文件不会生成，原有的输出文件不变。");
    EXPECT_TRUE(driver.isOpen(kRunProgressWindow));
    EXPECT_TRUE(driver.enabled(stop));
    EXPECT_TRUE(aProcessNames(partial)) << "the run goes on";

    // 是 stops it, as 停止 does.
    driver.answerMessageBox(ui::mb::IdYes);
    driver.close(kRunProgressWindow);
    EXPECT_FALSE(driver.enabled(stop));
    const auto* notice = endNotice(before);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->request.text, "运行已停止，ffmpeg 被结束。\r\n输出文件没有生成：" + output.string() +
                                        "\r\n原有的输出文件没有改动。");
    EXPECT_EQ(notice->request.flags & 0xF0, ui::mb::IconInformation);
    EXPECT_FALSE(driver.isOpen(kRunProgressWindow)) << "the window goes with the run";
  }});
  EXPECT_FALSE(aProcessNames(partial)) << "ffmpeg has ended";
  EXPECT_EQ(readFile(output), "old");
  EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
}

// The program's end during a run: ffmpeg is ended and the temporary file,
// its log and progress file go; the output stays as it was.
TEST_F(VerifiedRuns, EndingTheProgramDuringARunStopsItAndRemovesItsFiles) {
  fs::path video = dir / "long.mp4";
  ASSERT_TRUE(shell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=32x24:rate=5:duration=60 -c:v mpeg4 '" +
                    video.string() + "'"));
  writeConfig({{"ffmpeg -i {v} -i {c} -map 1 -map 0", "ffmpeg -readrate 1 -i {v} -i {c} -map 1 -map 0"}});
  const fs::path output = dir / "long_out.mp4";
  {
    platform::setEnvironment("DISPLAY", "");
    writeFile(output, "old");
    std::string partial;
    session({[&] {
      pick(jobCombo, 0);
      dropFiles(videoPathEdit, {platform::utf8ToGbk(video.string())});
      dropFiles(coverPathEdit, {(media_ / "c.jpg").string()});
      click(generateButton);
      driver.answerMessageBox(ui::mb::IdYes);
      click(runButton);
      for (int i = 0; i < 200 && partial.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (const auto& entry : fs::directory_iterator(dir))
          if (entry.path().filename().string().find(".muxbrisk-part-") != std::string::npos &&
              entry.path().extension() == ".mp4")
            partial = entry.path().string();
      }
      ASSERT_FALSE(partial.empty()) << "ffmpeg writes its temporary file";
      EXPECT_TRUE(fs::exists(dir / "muxbrisk-runs.txt")) << "the run's files are on record";
    }});
    EXPECT_FALSE(aProcessNames(partial)) << "ffmpeg has ended";
    EXPECT_EQ(readFile(output), "old");
    EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(dir / "muxbrisk-runs.txt"));
  }
}

// What a copy of the program that crashed left goes at the next start: the
// files on record under the names the program makes, unless the copy that
// recorded them still runs (it claims a file of its own while it does).
TEST_F(VerifiedRuns, TheStartRemovesWhatACrashedRunLeft) {
  const fs::path other = dir / "elsewhere";
  fs::create_directories(other);
  const std::vector<fs::path> crashed = {other / "a_out.muxbrisk-part-0badf00d.mkv",
                                         other / "a_out.muxbrisk-part-0badf00d.mkv.log",
                                         other / "a_out.muxbrisk-part-0badf00d.mkv.progress"};
  const fs::path notOurs = other / "a_out.mkv";
  const fs::path stillRunning = other / "b_out.muxbrisk-part-12345678.mp4";
  for (const fs::path& f : crashed) writeFile(f, "x");
  writeFile(notOurs, "the user's");
  writeFile(stillRunning, "y");
  // The record names each file by the copy of the program that made it: a
  // crashed copy has no claim file any more, a running one holds its claim
  // (held here by the test).
  const std::string crashedCopy = "999999", runningCopy = "999998";
  std::string record;
  for (const fs::path& f : crashed) record += crashedCopy + "\t" + f.string() + "\n";
  record += crashedCopy + "\t" + notOurs.string() + "\n";
  record += runningCopy + "\t" + stillRunning.string() + "\n";
  writeFile(dir / "muxbrisk-runs.txt", record);
  platform::FileClaim running((dir / ("muxbrisk-runs-" + runningCopy + ".claim")).string());
  ASSERT_TRUE(running.held());
  session();
  for (const fs::path& f : crashed) EXPECT_FALSE(fs::exists(f)) << f;
  EXPECT_EQ(readFile(notOurs), "the user's");
  EXPECT_TRUE(fs::exists(stillRunning));
  EXPECT_EQ(readFile(dir / "muxbrisk-runs.txt"), runningCopy + "\t" + stillRunning.string() + "\n");
}

}  // namespace
}  // namespace app::testing
