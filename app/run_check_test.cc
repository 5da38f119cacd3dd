// The check before a run: what it finds is listed in one message in Chinese,
// each finding with its fix, and the user runs anyway or goes back; an
// output that exists is asked about in the same message; without ffprobe, or
// without findings, a run asks nothing. ffprobe is a scripted stand-in here
// (both builds); app/ffmpeg_test.cc has the real one with real media.
#include <chrono>
#include <thread>

#include "app/app_fixture.h"
#include "platform/batch_file.h"
#include "platform/console_run.h"
#include "platform/process.h"

namespace app::testing {
namespace {

namespace fs = std::filesystem;

const std::string kMkvVideo =
    "format.format_name=\"matroska,webm\"\n"
    "streams.stream.0.codec_type=\"video\"\nstreams.stream.0.codec_name=\"h264\"\n"
    "streams.stream.1.codec_type=\"audio\"\nstreams.stream.1.codec_name=\"aac\"\n";
const std::string kSrt =
    "format.format_name=\"srt\"\nstreams.stream.0.codec_type=\"subtitle\"\nstreams.stream.0.codec_name=\"subrip\"\n";
const std::string kJpeg =
    "format.format_name=\"image2\"\nstreams.stream.0.codec_type=\"video\"\nstreams.stream.0.codec_name=\"mjpeg\"\n";

class RunCheckTest : public AppTest {
 protected:
  RunCheckTest() {
    for (const char* name : {"v.mkv", "s.srt", "c.jpg"}) writeFile(dir / name, "");
    prober.flat[path("v.mkv")] = kMkvVideo;
    prober.flat[path("s.srt")] = kSrt;
    prober.flat[path("c.jpg")] = kJpeg;
    std::filesystem::remove(*platform::batchFilePath());
  }
  std::string path(const char* name) const { return (dir / name).string(); }
  HeldRuns held{dir};
  // Job 1 (one subtitle, converted to mov_text) on the MKV video: MKV cannot
  // take mov_text.
  void composeSubtitleJobOnMkv() {
    pick(jobCombo, 1);
    dropFiles(videoPathEdit, {path("v.mkv")});
    dropFiles(subtitle1PathEdit, {path("s.srt")});
    click(generateButton);
  }
  const std::string kFinding = "第1条字幕流：mov_text 字幕不能放进 MKV";
  const std::string kFix = "办法：在命令框中把输出的扩展名改为 .mp4，或选择写入 srt 字幕的项目";
};

TEST_F(RunCheckTest, FindingsAreListedWithTheirFixesAndTheUserGoesBackOrRunsAnyway) {
  prober.atHand = true;
  const std::string batch = *platform::batchFilePath();
  session({[&] {
    composeSubtitleJobOnMkv();
    const std::string command = text(commandEdit);
    auto& boxes = driver.backend().messageBoxes;

    driver.answerMessageBox(ui::mb::IdCancel);
    click(runButton);
    ASSERT_EQ(boxes.size(), 1u);
    const auto& box = boxes[0].request;
    EXPECT_EQ(box.caption, "----> 运行前检查 <----");
    EXPECT_EQ(box.flags & 0xFFF, ui::mb::OkCancel | ui::mb::IconError | ui::mb::DefButton2);
    EXPECT_EQ(box.text, "运行前的检查发现：\r\n\r\n错误：" + kFinding + "\r\n    " + kFix +
                            "\r\n\r\n确定：仍然运行\r\n取消：返回，不运行");
    EXPECT_EQ(prober.probed, (std::vector<std::string>{path("v.mkv"), path("s.srt")}));
    EXPECT_FALSE(fs::exists(batch)) << "going back runs nothing";

    driver.answerMessageBox(ui::mb::IdOk);
    click(runButton);
    ASSERT_EQ(boxes.size(), 2u);
    // The run writes to a temporary name, which takes the output's name
    // once ffprobe has read it.
    const std::string ran = readFile(batch);
    EXPECT_EQ(ran.find(path("v_out.mkv")), std::string::npos) << ran;
    EXPECT_NE(withoutPartialNames(ran).find(command), std::string::npos) << ran;
    if (platform::ConsoleRun::showsConsole())
      EXPECT_TRUE(ran.ends_with("\r\n@if %errorlevel% neq 0 Pause")) << ran;
    else
      EXPECT_EQ(ran.find("Pause"), std::string::npos) << "shown in no console, the run waits for no key: " << ran;
    ASSERT_TRUE(held.release());
  }});
}

// The output that exists is asked about in the same message: replace it or
// keep it (and run anyway), or go back.
TEST_F(RunCheckTest, AnExistingOutputIsAskedAboutInTheSameMessage) {
  prober.atHand = true;
  writeFile(dir / "v_out.mkv", "old");
  const std::string batch = *platform::batchFilePath();
  session({[&] {
    composeSubtitleJobOnMkv();
    const std::string command = text(commandEdit);
    auto& boxes = driver.backend().messageBoxes;
    driver.answerMessageBox(ui::mb::IdCancel);
    click(runButton);
    ASSERT_EQ(boxes.size(), 1u);
    const auto& box = boxes[0].request;
    EXPECT_EQ(box.caption, "----> 运行前检查 <----");
    EXPECT_EQ(box.flags & 0xFFF, ui::mb::YesNoCancel | ui::mb::IconError | ui::mb::DefButton3);
    EXPECT_EQ(box.text, "运行前的检查发现：\r\n\r\n错误：" + kFinding + "\r\n    " + kFix + "\r\n\r\n输出文件已经存在：\r\n" +
                            path("v_out.mkv") + "\r\n\r\n是：仍然运行，替换它（本次运行给 ffmpeg 加上 -y）\r\n否：仍然运行，保留它，输出到 " +
                            path("v_out(1).mkv") + "\r\n取消：返回，不运行");
    EXPECT_FALSE(fs::exists(batch));
    EXPECT_EQ(text(commandEdit), command);

    driver.answerMessageBox(ui::mb::IdNo);
    click(runButton);
    ASSERT_EQ(boxes.size(), 2u) << "one message per run";
    EXPECT_NE(text(commandEdit).find(path("v_out(1).mkv")), std::string::npos) << text(commandEdit);
    EXPECT_NE(withoutPartialNames(readFile(batch)).find(text(commandEdit)), std::string::npos) << readFile(batch);
    ASSERT_TRUE(held.release());
  }});
  EXPECT_EQ(readFile(dir / "v_out.mkv"), "old");
}

// Keeping the output recomposes the command for the numbered name through
// the checked composition: what it refuses does not run. The composition
// held here was changed behind the window's back, which no field allows.
TEST_F(RunCheckTest, KeepingTheOutputRecomposesThroughTheCheck) {
  writeFile(dir / "v_out.mkv", "old");
  const std::string batch = *platform::batchFilePath();
  session({[&] {
    composeSubtitleJobOnMkv();
    const std::string command = text(commandEdit);
    globals().composed.inputs.subtitle1Title = "x\ntouch " + path("pwned");
    auto& boxes = driver.backend().messageBoxes;
    // The boxes no longer hold what was composed: the command runs as it
    // stands, and keeps the output.
    driver.answerMessageBox(ui::mb::IdNo);
    driver.answerMessageBox(ui::mb::IdNo);
    click(runButton);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().request.text.find("命令没有运行"), std::string::npos) << boxes.back().request.text;
    EXPECT_FALSE(fs::exists(batch)) << readFile(batch);
    EXPECT_EQ(text(commandEdit), command);
  }});
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  EXPECT_EQ(readFile(dir / "v_out.mkv"), "old");
}

// No ffprobe: the run goes as it always did, nothing probed. ffprobe and
// nothing to say (a cover into MP4): no message either.
TEST_F(RunCheckTest, WithoutFfprobeOrWithoutFindingsARunAsksNothing) {
  const std::string batch = *platform::batchFilePath();
  session({[&] {
    composeSubtitleJobOnMkv();
    click(runButton);
    EXPECT_TRUE(driver.backend().messageBoxes.empty());
    EXPECT_TRUE(prober.probed.empty());
    EXPECT_EQ(readFile(batch).rfind(text(commandEdit), 0), 0u) << "it ran";
    ASSERT_TRUE(held.release());
    // The run's end may be told of (on a display, where its output was
    // gathered); the next run asks nothing either.
    driver.settle();
    const size_t told = driver.backend().messageBoxes.size();

    prober.atHand = true;
    std::filesystem::remove(batch);
    writeFile(dir / "v.mp4", "");
    prober.flat[path("v.mp4")] = kMkvVideo;
    pick(jobCombo, 0);
    dropFiles(videoPathEdit, {path("v.mp4")});
    dropFiles(coverPathEdit, {path("c.jpg")});
    click(generateButton);
    click(runButton);
    EXPECT_EQ(driver.backend().messageBoxes.size(), told);
    EXPECT_EQ(prober.probed, (std::vector<std::string>{path("v.mp4"), path("c.jpg")}));
    EXPECT_NE(withoutPartialNames(readFile(batch)).find(text(commandEdit)), std::string::npos) << "it ran";
    ASSERT_TRUE(held.release());
  }});
}

// When the check found an error, Enter is 取消 in both forms of the question
// (without and with an output that is there): nothing runs, and an output
// that was there stays as it was.
TEST_F(RunCheckTest, EnterAfterAnErrorRunsNothingInEitherForm) {
  prober.atHand = true;
  const std::string batch = *platform::batchFilePath();
  struct Case {
    const char* name;
    bool outputThere;
    uint32_t form;
  };
  const Case cases[] = {{"no output yet", false, ui::mb::OkCancel}, {"an output there", true, ui::mb::YesNoCancel}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.outputThere) writeFile(dir / "v_out.mkv", "good");
    session({[&] {
      composeSubtitleJobOnMkv();
      const std::string command = text(commandEdit);
      auto& boxes = driver.backend().messageBoxes;
      const size_t before = boxes.size();
      driver.pressEnterInMessageBox();
      click(runButton);
      ASSERT_EQ(boxes.size(), before + 1);
      EXPECT_EQ(boxes.back().request.flags & 0xF, c.form);
      EXPECT_EQ(boxes.back().answer, ui::mb::IdCancel) << "Enter presses 取消";
      EXPECT_FALSE(fs::exists(batch)) << "Enter runs nothing";
      EXPECT_EQ(text(commandEdit), command);
    }});
    if (c.outputThere) {
      EXPECT_EQ(readFile(dir / "v_out.mkv"), "good");
    }
  }
}

// A missing input, and a file in a box of another kind, each named by the
// window's label for its box.
TEST_F(RunCheckTest, AMissingInputAndAFileOfAnotherKindNameTheirBoxes) {
  prober.atHand = true;
  session({[&] {
    pick(jobCombo, 1);
    dropFiles(videoPathEdit, {path("gone.mkv")});
    dropFiles(subtitle1PathEdit, {path("c.jpg")});
    click(generateButton);
    driver.answerMessageBox(ui::mb::IdCancel);
    click(runButton);
    ASSERT_EQ(driver.backend().messageBoxes.size(), 1u);
    const std::string& shown = driver.backend().messageBoxes[0].request.text;
    EXPECT_NE(shown.find("错误：输入文件不存在：" + path("gone.mkv") + "\r\n    办法：检查“视频输入”中的路径"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("错误：“字幕1”的文件 " + path("c.jpg") + " 中没有字幕流\r\n    办法：为“字幕1”选择字幕文件（.srt、.ass）"),
              std::string::npos)
        << shown;
  }});
}

}  // namespace
}  // namespace app::testing
