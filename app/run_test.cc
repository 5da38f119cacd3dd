// Running the command: the batch file's bytes, the "Pause" line, the one
// message box, and the interpreter really running it.
#include <chrono>
#include <cstdlib>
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
    EXPECT_EQ(box.flags, platform::mb::IconError | platform::mb::TaskModal) << "OK only, the error icon";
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
    if (!removedAtTheEnd) {
      EXPECT_EQ(readFile(batch), command);
    }
    ASSERT_TRUE(waitForFile(marker)) << "the interpreter ran the batch file";
    if (removedAtTheEnd) {
      EXPECT_TRUE(waitForNoFile(batch)) << "the run's end removes its batch file";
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

// The user's temporary folder may have blanks and brackets in its name (a
// user name such as "Li Lei (2)").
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
  }});
  EXPECT_TRUE(waitForFile(marker)) << "the interpreter found the batch file";
  if (windows && old) platform::setEnvironment(variable, saved);
}

}  // namespace
}  // namespace app::testing
