// Running the command: the batch file's bytes, the "Pause" line, the one
// message box, and the interpreter really running it.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "app/app_fixture.h"
#include "platform/batch_file.h"
#include "platform/encoding.h"
#include "platform/environment.h"

namespace app::testing {
namespace {

bool waitForFile(const std::filesystem::path& p) {
  for (int i = 0; i < 200 && !std::filesystem::exists(p); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return std::filesystem::exists(p);
}

bool waitForNoFile(const std::filesystem::path& p) {
  for (int i = 0; i < 200 && std::filesystem::exists(p); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return !std::filesystem::exists(p);
}

const bool kWindows = platform::kPathSeparator == '\\';

// A command both interpreters run, which lasts until `release` exists.
std::string waitFor(const std::filesystem::path& release) {
  if (kWindows)
    return ":wait\r\nif not exist " + release.string() + " (ping -n 2 127.0.0.1 >nul & goto wait)";
  return "i=0; while [ ! -e " + release.string() + " ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done";
}

TEST_F(AppTest, AnEmptyCommandShowsTheOneMessageAndRunsNothing) {
  auto batch = *platform::batchFilePath();
  std::filesystem::remove(batch);
  session({[&] {
    type(commandEdit, "");
    click(runButton);
    ASSERT_EQ(driver.backend().messageBoxes.size(), 1u);
    const auto& box = driver.backend().messageBoxes[0].request;
    EXPECT_EQ(box.text, "请生成代码后再尝试！");
    EXPECT_EQ(box.caption, "----> 出错啦 <----");
    EXPECT_EQ(box.flags, ui::mb::IconError | ui::mb::TaskModal) << "OK only, the error icon";
    EXPECT_EQ(box.parent, 0);
  }});
  EXPECT_FALSE(std::filesystem::exists(batch));
}

// Windows removes a run's batch file when the run ends (the file's bytes
// while a run holds it: run_win32_test.cc); Linux leaves it behind.
TEST_F(AppTest, TheBatchFileHoldsTheCommandAndPauseUnlessAutoClose) {
  auto batch = *platform::batchFilePath();
  const bool removedAtTheEnd = platform::kPathSeparator == '\\';
  auto marker = dir / "ran";
  // Lines both command interpreters understand.
  std::string command = "echo ran> " + marker.string() + "\r\necho 第二行";
  session({[&] {
    ASSERT_TRUE(checked(autoCloseCheck));
    type(commandEdit, command);
    click(runButton);
    // The console closes by itself unless the command failed.
    if (!removedAtTheEnd) {
      EXPECT_EQ(readFile(batch), command + "\r\n@if %errorlevel% neq 0 Pause");
    }
    ASSERT_TRUE(waitForFile(marker)) << "the interpreter ran the batch file";
    if (removedAtTheEnd) {
      EXPECT_TRUE(waitForNoFile(batch)) << "the run's end removes its batch file";
    } else {
      ASSERT_TRUE(waitForRunEnd());
    }
    showSettings();
    click(autoCloseCheck);
    std::filesystem::remove(marker);
    click(runButton);
    // The console's "Pause" returns at once here: the interpreter shares
    // this program's console, whose input is empty.
    if (!removedAtTheEnd) {
      EXPECT_EQ(readFile(batch), command + "\r\nPause");
    }
    EXPECT_TRUE(waitForFile(marker));
    EXPECT_TRUE(driver.backend().messageBoxes.empty());
    if (!removedAtTheEnd) {
      EXPECT_TRUE(waitForRunEnd());
    }
  }});
  if (removedAtTheEnd) {
    EXPECT_TRUE(waitForNoFile(batch)) << "the run's end removes its batch file";
  } else {
    EXPECT_TRUE(std::filesystem::exists(batch)) << "the batch file stays behind";
  }
}

TEST_F(AppTest, ABatchFileThatCannotBeWrittenIsSaidAndNotRun) {
  auto batch = std::filesystem::path(*platform::batchFilePath());
  auto marker = dir / "ran";
  std::filesystem::remove_all(batch);
  // Something that is not a file of ours sits where the batch file goes.
  std::filesystem::create_directory(batch);
  session({[&] {
    type(commandEdit, "echo ran> " + marker.string());
    click(runButton);
    ASSERT_EQ(driver.backend().messageBoxes.size(), 1u);
    const auto& box = driver.backend().messageBoxes[0].request;
    const std::string path = *platform::batchFilePath();
    const size_t at = box.text.find(path + "\r\n");
    ASSERT_NE(at, std::string::npos) << box.text;
    EXPECT_GT(box.text.size(), at + path.size() + 2) << "the reason follows the path: " << box.text;
    EXPECT_EQ(box.caption, "----> 出错啦 <----");
  }});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(std::filesystem::exists(marker));
  std::filesystem::remove_all(batch);
}

TEST_F(AppTest, ASecondRunWaitsUntilTheFirstHasEnded) {
  if (kWindows) GTEST_SKIP() << "each run has a batch file of its own";
  auto batch = *platform::batchFilePath();
  auto release = dir / "release";
  auto marker = dir / "second-ran";
  struct Guard {  // the first run ends whatever the test does
    std::filesystem::path release;
    ~Guard() { std::ofstream(release).put('x'); }
  } guard{release};
  session({[&] {
    type(commandEdit, waitFor(release));
    click(runButton);
    const std::string first = readFile(batch);
    type(commandEdit, "echo ran> " + marker.string());
    click(runButton);
    ASSERT_EQ(driver.backend().messageBoxes.size(), 1u);
    EXPECT_NE(driver.backend().messageBoxes[0].request.text.find("上一次运行还没有结束"), std::string::npos);
    EXPECT_EQ(readFile(batch), first) << "the running batch file is left alone";
    std::ofstream(release).put('x');
    ASSERT_TRUE(waitForRunEnd());
    click(runButton);
    EXPECT_EQ(driver.backend().messageBoxes.size(), 1u);
    EXPECT_TRUE(waitForFile(marker)) << "once the first run has ended, the next one runs";
    EXPECT_TRUE(waitForRunEnd());
  }});
}

// A main window kept above the others steps back while a run's console is
// open, and comes back above the others once the run has ended.
TEST_F(AppTest, ATopMostWindowStepsBackWhileARunLasts) {
  auto release = dir / "release";
  struct Guard {
    std::filesystem::path release;
    ~Guard() { std::ofstream(release).put('x'); }
  } guard{release};
  session({[&] {
    auto handle = driver.control({kMainWindow, 0})->handle();
    showSettings();
    click(topMostCheck);
    ASSERT_TRUE(driver.backend().topMost[handle]);
    type(commandEdit, waitFor(release));
    click(runButton);
    EXPECT_FALSE(driver.backend().topMost[handle]) << "the console comes in front";
    const size_t raised = driver.backend().broughtToFront.size();
    std::ofstream(release).put('x');
    ASSERT_TRUE(waitForRunEnd());
    for (int i = 0; i < 200 && !driver.backend().topMost[handle]; ++i) {
      driver.settle();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(driver.backend().topMost[handle]) << "above the others again after the run";
    EXPECT_GT(driver.backend().broughtToFront.size(), raised);
  }});
}

// An output that is already there is replaced only when the user says so, or
// kept with the run writing to a numbered name that the command box shows.
TEST_F(AppTest, AnExistingOutputIsReplacedOrKeptAsTheUserChooses) {
  auto batch = *platform::batchFilePath();
  const auto video = dir / "a.mp4";
  writeFile(video, "");
  writeFile(dir / "s.srt", "");
  writeFile(dir / "a_out.mp4", "old");
  writeFile(dir / "a_out(1).mp4", "older");
  const std::string out2 = (dir / "a_out(2).mp4").string();
  HeldRuns held(dir);
  session({[&] {
    pick(jobCombo, 1);  // its template has no -y
    dropFiles(videoPathEdit, {video.string()});
    dropFiles(subtitle1PathEdit, {(dir / "s.srt").string()});
    click(generateButton);
    const std::string composed = text(commandEdit);
    ASSERT_EQ(composed.rfind("ffmpeg -i ", 0), 0u) << composed;
    auto& boxes = driver.backend().messageBoxes;

    std::filesystem::remove(batch);
    driver.answerMessageBox(ui::mb::IdCancel);
    click(runButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].request.text.find((dir / "a_out.mp4").string()), std::string::npos) << boxes[0].request.text;
    EXPECT_NE(boxes[0].request.text.find(out2), std::string::npos) << "names the kept output's new name";
    EXPECT_EQ(boxes[0].request.flags & 0xF, ui::mb::YesNoCancel);
    EXPECT_FALSE(std::filesystem::exists(batch)) << "going back runs nothing";
    EXPECT_EQ(text(commandEdit), composed);

    driver.answerMessageBox(ui::mb::IdYes);
    click(runButton);
    EXPECT_EQ(readFile(batch).rfind("ffmpeg -y -i ", 0), 0u) << readFile(batch);
    EXPECT_EQ(text(commandEdit), composed) << "-y is for this run only";
    ASSERT_TRUE(held.release());

    driver.answerMessageBox(ui::mb::IdNo);
    click(runButton);
    ASSERT_EQ(boxes.size(), 3u);
    const std::string kept = text(commandEdit);
    EXPECT_NE(kept.find(out2), std::string::npos) << kept;
    EXPECT_EQ(kept.find((dir / "a_out.mp4").string()), std::string::npos) << kept;
    EXPECT_EQ(readFile(batch).rfind(kept, 0), 0u) << "the run takes the command the box shows";
    ASSERT_TRUE(held.release());
  }});
  EXPECT_EQ(readFile(dir / "a_out.mp4"), "old");
  EXPECT_EQ(readFile(dir / "a_out(1).mp4"), "older");
}

// The user's temporary folder may have blanks and brackets in its name (a
// user name such as "Li Lei (2)").
// 运行 pressed again and again (a key's repeat, a double-click) while a run
// makes the output: each press after the first says so and starts nothing;
// once the run has ended, the output can be made again.
TEST_F(AppTest, ASecondRunOfAnOutputBeingMadeSaysSoAndStartsNothing) {
  const auto batch = std::filesystem::path(*platform::batchFilePath());
  const auto second = batch.parent_path() / platform::batchFileName(2);
  writeFile(dir / "a.mp4", "");
  writeFile(dir / "s.srt", "");
  const std::string output = (dir / "a_out.mp4").string();
  HeldRuns held(dir);
  session({[&] {
    pick(jobCombo, 1);
    dropFiles(videoPathEdit, {(dir / "a.mp4").string()});
    dropFiles(subtitle1PathEdit, {(dir / "s.srt").string()});
    click(generateButton);
    auto& boxes = driver.backend().messageBoxes;
    click(runButton);
    ASSERT_TRUE(boxes.empty());
    const std::string first = readFile(batch);
    for (int press = 0; press < 3; ++press) click(runButton);
    ASSERT_EQ(boxes.size(), 3u);
    for (const auto& box : boxes) {
      EXPECT_EQ(box.request.text.rfind("这个输出文件正在由上一次运行生成：\r\n" + output + "\r\n", 0), 0u)
          << box.request.text;
      EXPECT_EQ(box.request.flags & 0xF0, ui::mb::IconInformation);
    }
    EXPECT_FALSE(std::filesystem::exists(second)) << "no second batch file";
    EXPECT_EQ(readFile(batch), first) << "the running batch file is left alone";

    ASSERT_TRUE(held.release());
    click(runButton);
    EXPECT_EQ(boxes.size(), 3u) << "the run has ended: the output can be made again";
    EXPECT_EQ(readFile(batch), first);
    ASSERT_TRUE(held.release());
  }});
}

// A composed command whose ffmpeg the run would not find: the window says so
// and how to get it, and runs nothing; with an ffmpeg on the PATH it runs.
TEST_F(AppTest, AMissingFfmpegIsSaidBeforeAnythingRuns) {
  const auto batch = std::filesystem::path(*platform::batchFilePath());
  writeFile(dir / "a.mp4", "");
  writeFile(dir / "s.srt", "");
  const auto empty = dir / "nothing-here";
  std::filesystem::create_directories(empty);
  const std::string path = platform::environmentValue("PATH").value_or("");
  session({[&] {
    pick(jobCombo, 1);
    dropFiles(videoPathEdit, {(dir / "a.mp4").string()});
    dropFiles(subtitle1PathEdit, {(dir / "s.srt").string()});
    click(generateButton);
    auto& boxes = driver.backend().messageBoxes;
    std::filesystem::remove(batch);
    platform::setEnvironment("PATH", empty.string());
    click(runButton);
    platform::setEnvironment("PATH", path);
    ASSERT_EQ(boxes.size(), 1u);
    const std::string& shown = boxes[0].request.text;
    EXPECT_EQ(shown.rfind("找不到 ffmpeg 和 ffprobe，命令没有运行。\r\n\r\n", 0), 0u) << shown;
    EXPECT_NE(shown.find(kWindows ? "ffmpeg.exe 和 ffprobe.exe 放在本程序所在的文件夹" : "sudo apt install ffmpeg"),
              std::string::npos)
        << shown;
    EXPECT_EQ(boxes[0].request.flags & 0xF0, ui::mb::IconError);
    EXPECT_FALSE(std::filesystem::exists(batch)) << "nothing ran";

    HeldRuns held(dir);
    click(runButton);
    EXPECT_EQ(boxes.size(), 1u) << "an ffmpeg on the PATH: the run goes";
    EXPECT_TRUE(std::filesystem::exists(batch));
    ASSERT_TRUE(held.release());
  }});
}

// ffmpeg at hand but ffprobe not: a composed command, whose output is read
// with ffprobe once the run has ended, is not run, and the window says so; a
// command typed by hand, which names no output the window knows, runs.
TEST_F(AppTest, AMissingFfprobeIsSaidBeforeAComposedCommandRuns) {
  const auto batch = std::filesystem::path(*platform::batchFilePath());
  writeFile(dir / "a.mp4", "");
  writeFile(dir / "s.srt", "");
  const auto onlyFfmpeg = dir / "only-ffmpeg";
  std::filesystem::create_directories(onlyFfmpeg);
  if (kWindows) {
    writeFile(onlyFfmpeg / "ffmpeg.bat", "@exit /b 0\r\n");
  } else {
    writeFile(onlyFfmpeg / "ffmpeg", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(onlyFfmpeg / "ffmpeg", std::filesystem::perms::owner_all);
  }
  const std::string path = platform::environmentValue("PATH").value_or("");
  session({[&] {
    pick(jobCombo, 1);
    dropFiles(videoPathEdit, {(dir / "a.mp4").string()});
    dropFiles(subtitle1PathEdit, {(dir / "s.srt").string()});
    click(generateButton);
    auto& boxes = driver.backend().messageBoxes;
    std::filesystem::remove(batch);
    platform::setEnvironment("PATH", onlyFfmpeg.string());
    click(runButton);
    ASSERT_EQ(boxes.size(), 1u);
    const std::string& shown = boxes[0].request.text;
    EXPECT_EQ(shown.rfind("找不到 ffprobe（运行后用它检查输出文件），命令没有运行。\r\n\r\n", 0), 0u) << shown;
    EXPECT_EQ(boxes[0].request.flags & 0xF0, ui::mb::IconError);
    EXPECT_FALSE(std::filesystem::exists(batch)) << "nothing ran";

    type(commandEdit, "ffmpeg -version");
    click(runButton);
    platform::setEnvironment("PATH", path);
    EXPECT_EQ(boxes.size(), 1u) << "a command typed by hand runs";
    EXPECT_TRUE(waitForRunEnd());
  }});
  platform::setEnvironment("PATH", path);
}

// 运行 after an input changed since 生成: the window says so and offers to
// compose again, which is the default; the user may also run the command as
// it stands, or go back.
TEST_F(AppTest, AStaleCommandIsAskedAboutAndComposedAgainByDefault) {
  const auto batch = std::filesystem::path(*platform::batchFilePath());
  writeFile(dir / "a.mp4", "");
  writeFile(dir / "s.srt", "");
  HeldRuns held(dir);
  session({[&] {
    pick(jobCombo, 1);
    dropFiles(videoPathEdit, {(dir / "a.mp4").string()});
    dropFiles(subtitle1PathEdit, {(dir / "s.srt").string()});
    click(generateButton);
    const std::string first = text(commandEdit);
    auto& boxes = driver.backend().messageBoxes;
    std::filesystem::remove(batch);

    type(subtitle1TitleEdit, "新标题");
    driver.answerMessageBox(ui::mb::IdCancel);
    click(runButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].request.caption, "----> 输入已改动 <----");
    EXPECT_EQ(boxes[0].request.text,
              "命令框中的命令是按生成时的输入写的，之后输入又改过了。\r\n\r\n是：按现在的输入重新生成命令，再运行\r\n"
              "否：仍运行命令框中的命令\r\n取消：返回，不运行");
    EXPECT_EQ(boxes[0].request.flags & 0xFFF, ui::mb::YesNoCancel | ui::mb::IconQuestion);
    EXPECT_EQ(ui::mb::defaultButton(boxes[0].request.flags), ui::mb::IdYes) << "composing again is the default";
    EXPECT_FALSE(std::filesystem::exists(batch)) << "going back runs nothing";
    EXPECT_EQ(text(commandEdit), first);

    driver.pressEnterInMessageBox();
    click(runButton);
    ASSERT_EQ(boxes.size(), 2u);
    const std::string again = text(commandEdit);
    EXPECT_NE(again.find("新标题"), std::string::npos) << again;
    EXPECT_EQ(again, globals().composed.command);
    EXPECT_NE(readFile(batch).find("新标题"), std::string::npos) << "the command composed again ran";
    ASSERT_TRUE(held.release());

    type(subtitle1TitleEdit, "又一个");
    driver.answerMessageBox(ui::mb::IdNo);
    click(runButton);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(text(commandEdit), again) << "run as it stands";
    EXPECT_EQ(readFile(batch).find("又一个"), std::string::npos);
    EXPECT_NE(readFile(batch).find("新标题"), std::string::npos);
    ASSERT_TRUE(held.release());

    // The boxes as they were composed: nothing to ask.
    type(subtitle1TitleEdit, "新标题");
    click(runButton);
    EXPECT_EQ(boxes.size(), 3u);
    ASSERT_TRUE(held.release());
  }});
}

TEST_F(AppTest, ABatchFileInAFolderWithBlanksAndBracketsRuns) {
  auto temp = dir / std::filesystem::path(u8"临时 文件 (2)");
  std::filesystem::create_directory(temp);
  std::filesystem::permissions(temp, std::filesystem::perms::owner_all);
  const std::u8string u8 = temp.u8string();
  const std::string gbkTemp = platform::utf8ToGbk(std::string(u8.begin(), u8.end()));
  // Where each system looks for the user's temporary folder first.
  const bool windows = platform::kPathSeparator == '\\';
  const char* variable = windows ? "TMP" : "XDG_RUNTIME_DIR";
  const char* old = std::getenv(variable);
  const std::string saved = old ? old : "";
  platform::setEnvironment(variable, gbkTemp);
  auto marker = dir / "ran";
  session({[&] {
    EXPECT_EQ(*platform::batchFilePath(), gbkTemp + platform::kPathSeparator + "FF.bat");
    type(commandEdit, "echo ran> " + marker.string());
    click(runButton);
    EXPECT_TRUE(driver.backend().messageBoxes.empty());
    EXPECT_TRUE(waitForFile(marker)) << "the interpreter found the batch file";
    EXPECT_TRUE(waitForRunEnd());
  }});
  if (windows && old) platform::setEnvironment(variable, saved);
}

}  // namespace
}  // namespace app::testing
