// Running the command: the batch file's bytes, the "Pause" line, the one
// message box, and the interpreter really running it.
#include <chrono>
#include <thread>

#include "app/app_fixture.h"
#include "platform/batch_file.h"

namespace app::testing {
namespace {

bool waitForFile(const std::filesystem::path& p) {
  for (int i = 0; i < 200 && !std::filesystem::exists(p); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return std::filesystem::exists(p);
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
    EXPECT_EQ(box.flags, platform::mb::TaskModal) << "OK only, no icon";
    EXPECT_EQ(box.parent, 0);
  }});
  EXPECT_FALSE(std::filesystem::exists(batch));
}

TEST_F(AppTest, TheBatchFileHoldsTheCommandAndPauseUnlessAutoClose) {
  auto batch = *platform::batchFilePath();
  auto marker = dir / "ran";
  std::string command = "touch " + marker.string() + "\r\ntrue 第二行";
  session({[&] {
    ASSERT_TRUE(checked(autoCloseCheck));
    type(commandEdit, command);
    click(runButton);
    EXPECT_EQ(readFile(batch), command);
    ASSERT_TRUE(waitForFile(marker)) << "the interpreter ran the batch file";
    showSettings();
    click(autoCloseCheck);
    std::filesystem::remove(marker);
    click(runButton);
    EXPECT_EQ(readFile(batch), command + "\r\nPause");
    EXPECT_TRUE(waitForFile(marker));
    EXPECT_TRUE(driver.backend().messageBoxes.empty());
  }});
  EXPECT_TRUE(std::filesystem::exists(batch)) << "the batch file stays behind";
}

TEST_F(AppTest, ABatchFileThatCannotBeWrittenIsNotRun) {
  auto batch = *platform::batchFilePath();
  auto marker = dir / "planted-ran";
  std::filesystem::remove(batch);
  // Someone else's file in our place: a link to a script of theirs.
  auto planted = dir / "planted.bat";
  writeFile(planted, "touch " + marker.string());
  std::filesystem::create_symlink(planted, batch);
  session({[&] {
    type(commandEdit, "true");
    click(runButton);
  }});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_EQ(readFile(planted), "touch " + marker.string()) << "not written through the link";
  std::filesystem::remove(batch);
}

}  // namespace
}  // namespace app::testing
