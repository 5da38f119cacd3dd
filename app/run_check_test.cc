// The check before a run: what it finds is listed in one message in Chinese,
// each finding with its fix, and the user runs anyway or goes back; an
// output that exists is asked about in the same message; without ffprobe, or
// without findings, a run asks nothing. ffprobe is a scripted stand-in here
// (both builds); app/ffmpeg_test.cc has the real one with real media.
#include <chrono>
#include <thread>

#include "app/app_fixture.h"
#include "core/shell_syntax.h"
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

// A command line's words as this build's shell splits them.
std::vector<std::string> words(const std::string& line) {
  std::string error;
  return core::splitCommand(line, core::nativeShell(), error).value_or(std::vector<std::string>{});
}
std::vector<std::string> lastWords(const std::string& line) {
  const std::vector<std::string> all = words(line);
  return all.size() < 3 ? all : std::vector<std::string>(all.end() - 3, all.end());
}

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
  // take mov_text, which the check cures.
  void composeSubtitleJobOnMkv() { compose(1, {{videoPathEdit, "v.mkv"}, {subtitle1PathEdit, "s.srt"}}); }
  // The same with a picture as its subtitle: an error without a cure.
  void composePictureAsSubtitle() { compose(1, {{videoPathEdit, "v.mkv"}, {subtitle1PathEdit, "c.jpg"}}); }
  void compose(int job, std::initializer_list<std::pair<Id, const char*>> files) {
    pick(jobCombo, job);
    for (const auto& [box, name] : files) dropFiles(box, {path(name)});
    click(generateButton);
  }
  std::string finding() const { return "“字幕1”的文件 " + path("c.jpg") + " 中没有字幕流"; }
  const std::string kFix = "办法：为“字幕1”选择字幕文件（.srt、.ass）";
};

TEST_F(RunCheckTest, FindingsAreListedWithTheirFixesAndTheUserGoesBackOrRunsAnyway) {
  prober.atHand = true;
  const std::string batch = *platform::batchFilePath();
  session({[&] {
    composePictureAsSubtitle();
    const std::string command = text(commandEdit);
    auto& boxes = driver.backend().messageBoxes;

    driver.answerMessageBox(ui::mb::IdCancel);
    click(runButton);
    ASSERT_EQ(boxes.size(), 1u);
    const auto& box = boxes[0].request;
    EXPECT_EQ(box.caption, "----> 运行前检查 <----");
    EXPECT_EQ(box.flags & 0xFFF, ui::mb::OkCancel | ui::mb::IconError | ui::mb::DefButton2);
    EXPECT_EQ(box.text, "运行前的检查发现：\r\n\r\n错误：" + finding() + "\r\n    " + kFix +
                            "\r\n\r\n确定：仍然运行\r\n取消：返回，不运行");
    EXPECT_EQ(prober.probed, (std::vector<std::string>{path("v.mkv"), path("c.jpg")}));
    EXPECT_FALSE(fs::exists(batch)) << "going back runs nothing";

    driver.answerMessageBox(ui::mb::IdOk);
    click(runButton);
    ASSERT_EQ(boxes.size(), 2u);
    // The run writes to a temporary name, which takes the output's name
    // once ffprobe has read it.
    const std::string ran = readFile(batch);
    EXPECT_EQ(ran.find(path("v_out.mkv")), std::string::npos) << ran;
    EXPECT_NE(withoutPartialNames(ran).find(asRun(command)), std::string::npos) << ran;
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
    composePictureAsSubtitle();
    const std::string command = text(commandEdit);
    auto& boxes = driver.backend().messageBoxes;
    driver.answerMessageBox(ui::mb::IdCancel);
    click(runButton);
    ASSERT_EQ(boxes.size(), 1u);
    const auto& box = boxes[0].request;
    EXPECT_EQ(box.caption, "----> 运行前检查 <----");
    EXPECT_EQ(box.flags & 0xFFF, ui::mb::YesNoCancel | ui::mb::IconError | ui::mb::DefButton3);
    EXPECT_EQ(box.text, "运行前的检查发现：\r\n\r\n错误：" + finding() + "\r\n    " + kFix + "\r\n\r\n输出文件已经存在：\r\n" +
                            path("v_out.mkv") + "\r\n\r\n是：仍然运行，替换它（本次运行给 ffmpeg 加上 -y）\r\n否：仍然运行，保留它，输出到 " +
                            path("v_out(1).mkv") + "\r\n取消：返回，不运行");
    EXPECT_FALSE(fs::exists(batch));
    EXPECT_EQ(text(commandEdit), command);

    driver.answerMessageBox(ui::mb::IdNo);
    click(runButton);
    ASSERT_EQ(boxes.size(), 2u) << "one message per run";
    EXPECT_NE(text(commandEdit).find(path("v_out(1).mkv")), std::string::npos) << text(commandEdit);
    EXPECT_NE(withoutPartialNames(readFile(batch)).find(asRun(text(commandEdit))), std::string::npos) << readFile(batch);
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
    EXPECT_NE(withoutPartialNames(readFile(batch)).find(asRun(text(commandEdit))), std::string::npos) << "it ran";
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
      composePictureAsSubtitle();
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

// What the check can cure is offered in the same message, a line per cure:
// 是 runs the cured command, which goes into the command box (and into the
// composition, whose output the run then makes); 否 runs the command as it
// stands; 取消 goes back. After an error Enter is 取消.
TEST_F(RunCheckTest, TheCheckOffersItsCuresAndRunsTheCuredCommandOnOneClick) {
  prober.atHand = true;
  const std::string batch = *platform::batchFilePath();
  const std::string question = "\r\n修正（只改本次运行的命令，data.ini 不变）：\r\n    第1条字幕流写成 srt\r\n\r\n"
                               "是：修正后运行\r\n否：仍然运行，不修正\r\n取消：返回，不运行";
  session({[&] {
    composeSubtitleJobOnMkv();
    const std::string command = text(commandEdit);
    auto& boxes = driver.backend().messageBoxes;

    driver.pressEnterInMessageBox();
    click(runButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].request.flags & 0xFFF, ui::mb::YesNoCancel | ui::mb::IconError | ui::mb::DefButton3);
    EXPECT_EQ(boxes[0].request.text,
              "运行前的检查发现：\r\n\r\n错误：第1条字幕流：mov_text 字幕不能放进 MKV\r\n    办法：选“修正后运行”，把它写成 "
              "srt（ASS 字幕写成 ass）；或把输出的扩展名改为 .mp4\r\n" + question);
    EXPECT_EQ(boxes[0].answer, ui::mb::IdCancel);
    EXPECT_FALSE(fs::exists(batch)) << "Enter runs nothing";
    EXPECT_EQ(text(commandEdit), command);

    driver.answerMessageBox(ui::mb::IdNo);
    click(runButton);
    ASSERT_EQ(boxes.size(), 2u) << "running it as it stands asks nothing more";
    EXPECT_NE(withoutPartialNames(readFile(batch)).find(asRun(command)), std::string::npos) << readFile(batch);
    EXPECT_EQ(text(commandEdit), command);
    ASSERT_TRUE(held.release());
    driver.settle();
    std::filesystem::remove(batch);
    const size_t told = boxes.size();

    driver.answerMessageBox(ui::mb::IdYes);
    click(runButton);
    ASSERT_EQ(boxes.size(), told + 1) << "the cured command passes the check: nothing more to ask";
    const std::string cured = text(commandEdit);
    std::vector<std::string> want = words(command);
    want.insert(want.end() - 1, {"-c:s:0", "srt"});
    EXPECT_EQ(words(cured), want) << cured;
    EXPECT_EQ(globals().composed.command, cured);
    EXPECT_NE(withoutPartialNames(readFile(batch)).find(asRun(cured)), std::string::npos) << readFile(batch);
    EXPECT_EQ(readFile(configPath()).find("-c:s:0"), std::string::npos) << "data.ini stays as it is";
    ASSERT_TRUE(held.release());
  }});
}

// The cures follow one another without going in a circle: MP4 with a title
// warns (MKV keeps titles), and MKV cannot take mov_text (srt). The cured
// output's name is the one the run makes, and whose existence it asks about.
TEST_F(RunCheckTest, CuresFollowOneAnotherAndTheCuredOutputIsAskedAbout) {
  prober.atHand = true;
  writeFile(dir / "v.mp4", "");
  prober.flat[path("v.mp4")] = kMkvVideo;
  writeFile(dir / "v_out.mkv", "old");
  const std::string batch = *platform::batchFilePath();
  session({[&] {
    compose(1, {{videoPathEdit, "v.mp4"}, {subtitle1PathEdit, "s.srt"}});
    auto& boxes = driver.backend().messageBoxes;
    driver.answerMessageBox(ui::mb::IdYes);
    driver.answerMessageBox(ui::mb::IdCancel);
    click(runButton);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].request.flags & 0xFFF, ui::mb::YesNoCancel | ui::mb::IconWarning | ui::mb::DefButton2);
    EXPECT_NE(boxes[0].request.text.find("\r\n    输出改为 .mkv：" + path("v_out.mkv") +
                                         "\r\n    第1条字幕流写成 srt\r\n"),
              std::string::npos)
        << boxes[0].request.text;
    EXPECT_NE(boxes[1].request.text.find("输出文件已经存在：\r\n" + path("v_out.mkv")), std::string::npos)
        << boxes[1].request.text;
    EXPECT_EQ(text(commandEdit), globals().composed.command);
    EXPECT_EQ(lastWords(text(commandEdit)), (std::vector<std::string>{"-c:s:0", "srt", path("v_out.mkv")}));
    EXPECT_FALSE(fs::exists(batch)) << "going back from the second question runs nothing";

    // Kept: the cured command with the numbered name, composed again.
    driver.answerMessageBox(ui::mb::IdNo);
    click(runButton);
    EXPECT_EQ(lastWords(text(commandEdit)), (std::vector<std::string>{"-c:s:0", "srt", path("v_out(1).mkv")}));
    EXPECT_NE(withoutPartialNames(readFile(batch)).find(asRun(text(commandEdit))), std::string::npos) << readFile(batch);
    ASSERT_TRUE(held.release());
  }});
  EXPECT_EQ(readFile(dir / "v_out.mkv"), "old");
}

// The cover job into MKV: the cover goes in as an attachment; a GBK subtitle
// is read with -sub_charenc before its input, and its track, which box 字幕1
// calls English, is then offered the language of its Chinese text.
TEST_F(RunCheckTest, TheCoverBecomesAnAttachmentAndAGbkSubtitleIsReadAsGbk) {
  prober.atHand = true;
  writeFile(dir / "g.srt", "1\r\n00:00:00,000 --> 00:00:01,000\r\n\xc4\xe3\xba\xc3\xa3\xac\xca\xc0\xbd\xe7\r\n");
  prober.flat[path("g.srt")] = kSrt;
  const std::string batch = *platform::batchFilePath();
  struct Case {
    int job;
    const char* second;
    Id box;
    std::string cure, cured;  // a line of the last question, a part of the cured command
    size_t questions;
  };
  const Case cases[] = {
      {0, "c.jpg", coverPathEdit, "封面 " + path("c.jpg") + " 作为附件（image/jpeg）放进 MKV",
       "-attach " + path("c.jpg") + " -metadata:s:t:0 mimetype=image/jpeg -metadata:s:t:0 filename=c.jpg " +
           path("v_out.mkv"), 1},
      {1, "g.srt", subtitle1PathEdit, "第1条字幕流的语言设为文字的语言 chi",
       "-sub_charenc GB18030 -i " + path("g.srt"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    std::filesystem::remove(batch);
    session({[&] {
      compose(c.job, {{videoPathEdit, "v.mkv"}, {c.box, c.second}});
      auto& boxes = driver.backend().messageBoxes;
      const size_t before = boxes.size();
      for (size_t i = 0; i < c.questions; ++i) driver.answerMessageBox(ui::mb::IdYes);
      click(runButton);
      ASSERT_EQ(boxes.size(), before + c.questions) << boxes.back().request.text;
      EXPECT_NE(boxes.back().request.text.find("\r\n    " + c.cure + "\r\n"), std::string::npos) << boxes.back().request.text;
      EXPECT_NE(text(commandEdit).find(c.cured), std::string::npos) << text(commandEdit);
      if (c.questions == 2) EXPECT_NE(text(commandEdit).find("language=chi"), std::string::npos) << text(commandEdit);
      EXPECT_NE(withoutPartialNames(readFile(batch)).find(asRun(text(commandEdit))), std::string::npos) << readFile(batch);
      ASSERT_TRUE(held.release());
    }});
  }
}

// A cured line must split back into exactly the cured arguments: a name
// holding a placeholder's text, which composing the cured line would fill
// in, is refused with a message, and nothing runs.
TEST_F(RunCheckTest, ACuredLineThatWouldNotSplitBackIsRefused) {
  prober.atHand = true;
  writeFile(dir / "s{v}.srt", "");
  prober.flat[path("s{v}.srt")] = kSrt;
  const std::string batch = *platform::batchFilePath();
  session({[&] {
    compose(1, {{videoPathEdit, "v.mkv"}, {subtitle1PathEdit, "s{v}.srt"}});
    const std::string command = text(commandEdit);
    ASSERT_NE(command.find("s{v}.srt"), std::string::npos) << command;
    driver.answerMessageBox(ui::mb::IdYes);
    click(runButton);
    auto& boxes = driver.backend().messageBoxes;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].request.text.find("修正后的命令不能安全地生成"), std::string::npos) << boxes[1].request.text;
    EXPECT_FALSE(fs::exists(batch));
    EXPECT_EQ(text(commandEdit), command);
  }});
}

}  // namespace
}  // namespace app::testing
