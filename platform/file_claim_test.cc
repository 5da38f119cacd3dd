// A claimed file is kept from a later run's clean-up for as long as the claim
// lasts, and only so long.
#include "platform/file_claim.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/fs_path.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class FileClaimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    do dir_ = fs::temp_directory_path() / ("muxbrisk-claim-" + std::to_string(random()));
    while (!fs::create_directories(dir_));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string path(const char* name) { return gbkPath(dir_ / name); }
  fs::path dir_;
};

TEST_F(FileClaimTest, AClaimedFileStaysUntilTheClaimEnds) {
  const std::string file = path("a.muxbrisk-part-1.mkv");
  {
    FileClaim claim(file);
    ASSERT_TRUE(claim.held());
    EXPECT_TRUE(fs::exists(fsPath(file)));  // made by the claim
    EXPECT_FALSE(deleteUnclaimed(file));
    EXPECT_TRUE(fs::exists(fsPath(file)));
    FileClaim moved = std::move(claim);
    EXPECT_FALSE(claim.held());
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(deleteUnclaimed(file));
  }
  EXPECT_TRUE(fs::exists(fsPath(file)));  // the end of a claim leaves the file
  EXPECT_TRUE(deleteUnclaimed(file));
  EXPECT_FALSE(fs::exists(fsPath(file)));
  EXPECT_FALSE(deleteUnclaimed(file));  // missing
}

TEST_F(FileClaimTest, AFileWrittenBeforeItIsClaimedKeepsItsBytes) {
  const std::string file = path("b.muxbrisk-part-2.srt");
  std::ofstream(fsPath(file), std::ios::binary) << "text";
  FileClaim claim(file);
  ASSERT_TRUE(claim.held());
  {
    std::ifstream in(fsPath(file), std::ios::binary);  // (on Windows an open file counts as held)
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "text");
  }
  claim.release();
  EXPECT_FALSE(claim.held());
  EXPECT_TRUE(deleteUnclaimed(file));
}

}  // namespace
}  // namespace platform
