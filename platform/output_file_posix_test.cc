// The modes of the files a download writes, and the write bits that make a
// partial file someone else's to change.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/output_file.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class OutputFileModeTest : public ::testing::Test {
 protected:
  OutputFileModeTest() {
    dir_ = fs::temp_directory_path() / ("muxbrisk-mode-" + std::to_string(std::random_device()()));
    fs::create_directories(dir_);
  }
  ~OutputFileModeTest() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

mode_t modeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 07777;
}

// Even under a umask that lets the group write, nobody but the owner may
// write a new file, and nobody else may read a record.
TEST_F(OutputFileModeTest, NobodyButTheOwnerMayWriteANewFile) {
  const mode_t saved = ::umask(002);
  ASSERT_NE(OutputFile::create(path("part.bin"), 4), nullptr);
  ASSERT_NE(OutputFile::create(path("record"), 4, true), nullptr);
  ::umask(saved);
  EXPECT_EQ(modeOf(path("part.bin")), 0644u);
  EXPECT_EQ(modeOf(path("record")), 0600u);
  EXPECT_TRUE(isOwnPrivateFile(path("part.bin")));
  EXPECT_TRUE(isOwnPrivateFile(path("record")));
}

// A new file has its length at once but no blocks for it: the disk fills as
// bytes arrive, as with curl and aria2c, instead of being written in full up
// front.
TEST_F(OutputFileModeTest, ANewFileIsSparseUntilBytesArrive) {
  constexpr int64_t kSize = 64 << 20;
  auto file = OutputFile::create(path("sparse.bin"), kSize);
  ASSERT_NE(file, nullptr);
  struct stat info {};
  ASSERT_EQ(::stat(path("sparse.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, kSize);
  EXPECT_LT(static_cast<int64_t>(info.st_blocks) * 512, kSize / 2);
  EXPECT_TRUE(file->writeAt(kSize - 4, "last"));
  // Its holes show until every byte is written.
  EXPECT_TRUE(hasHoles(path("sparse.bin")));
  std::ofstream(path("whole.bin"), std::ios::binary) << std::string(1 << 20, 'x');
  EXPECT_FALSE(hasHoles(path("whole.bin")));
  auto small = OutputFile::create(path("filled.bin"), 3 << 20);
  ASSERT_NE(small, nullptr);
  for (int64_t at = 0; at < (3 << 20); at += 1 << 20) EXPECT_TRUE(small->writeAt(at, std::string(1 << 20, 'y')));
  EXPECT_FALSE(hasHoles(path("filled.bin")));
  EXPECT_FALSE(hasHoles(path("missing.bin")));
}

TEST_F(OutputFileModeTest, AFileOthersMayWriteIsNotTheUsersOwn) {
  const struct {
    mode_t mode;
    bool own;
  } cases[] = {{0600, true}, {0644, true}, {0444, true}, {0620, false}, {0602, false}, {0666, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::error_code ignored;
    fs::remove(dir_ / "part.bin", ignored);
    ASSERT_NE(OutputFile::create(path("part.bin"), 4), nullptr);
    ASSERT_EQ(::chmod(path("part.bin").c_str(), c.mode), 0);
    EXPECT_EQ(isOwnPrivateFile(path("part.bin")), c.own);
    if (c.mode & 0200) {
      EXPECT_EQ(OutputFile::openExisting(path("part.bin"), 4) != nullptr, c.own);
    }
  }
}

}  // namespace
}  // namespace platform
