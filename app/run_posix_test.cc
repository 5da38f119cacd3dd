// Linux: the batch file lives in the user's private directory and is never
// written through a link someone planted there.
#include <chrono>
#include <thread>

#include "app/app_fixture.h"
#include "platform/batch_file.h"

namespace app::testing {
namespace {

TEST_F(AppTest, APlantedLinkIsNeitherFollowedNorRun) {
  auto batch = std::filesystem::path(*platform::batchFilePath());
  auto marker = dir / "planted-ran";
  auto planted = dir / "planted.bat";
  writeFile(planted, "touch " + marker.string());
  // The old batch file goes first so that the link can take its exact path, since create_symlink
  // fails where a file already stands.
  std::filesystem::remove(batch);
  std::filesystem::create_symlink(planted, batch);
  session({[&] {
    type(commandEdit, "true");
    click(runButton);
  }});
  // A refused run has no end to wait for, so a fixed pause gives a planted script time to leave
  // its marker.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_EQ(readFile(planted), "touch " + marker.string()) << "not written through the link";
}

TEST_F(AppTest, TheBatchFileIsPrivateToTheUser) {
  session({[&] {
    type(commandEdit, "true");
    click(runButton);
  }});
  auto batch = std::filesystem::path(*platform::batchFilePath());
  auto perms = std::filesystem::status(batch).permissions();
  // Masking keeps only the group and others bits, so any of them being set fails the test.
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
}

}  // namespace
}  // namespace app::testing
