#include "platform/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace platform {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("muxbrisk-out-" + std::to_string(std::random_device()()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // ASCII names, so the GBK path is the same text.
  std::string path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(OutputFileTest, HasItsFullLengthAtOnceAndTakesBytesAtPositions) {
  auto file = OutputFile::create(path("a.bin"), 100);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(fs::file_size(dir_ / "a.bin"), 100u);
  EXPECT_TRUE(file->writeAt(90, "0123456789"));
  EXPECT_TRUE(file->writeAt(0, "ab"));
  EXPECT_FALSE(file->writeAt(95, "0123456789"));  // past the end
  file.reset();
  std::ifstream in(dir_ / "a.bin", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "ab" + std::string(88, '\0') + "0123456789");
  EXPECT_EQ(existingFileSize(path("a.bin")).value_or(-1), 100);
  EXPECT_FALSE(existingFileSize(path("none.bin")).has_value());
}

// A download of an empty file is a whole file: it gets an empty file. A
// negative size or an existing name gets none.
TEST_F(OutputFileTest, NeverOpensAnExistingNameOrANegativeSize) {
  std::ofstream(dir_ / "old.bin") << "keep";
  EXPECT_EQ(OutputFile::create(path("old.bin"), 10), nullptr);
  EXPECT_EQ(fs::file_size(dir_ / "old.bin"), 4u);
  EXPECT_EQ(OutputFile::create(path("negative.bin"), -1), nullptr);
  EXPECT_FALSE(fs::exists(dir_ / "negative.bin"));
  auto empty = OutputFile::create(path("zero.bin"), 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->writeAt(0, "x")) << "nothing fits in an empty file";
  empty.reset();
  EXPECT_EQ(fs::file_size(dir_ / "zero.bin"), 0u);
  EXPECT_EQ(OutputFile::create(path("zero.bin"), 0), nullptr) << "now it exists";
  EXPECT_EQ(OutputFile::create(path("missing-dir/x.bin"), 10), nullptr);
}

TEST_F(OutputFileTest, ALinkOfThatNameIsNotFollowed) {
  std::error_code error;
  fs::create_symlink(dir_ / "target.bin", dir_ / "link.bin", error);
  if (error) GTEST_SKIP() << "no symbolic links here";
  EXPECT_EQ(OutputFile::create(path("link.bin"), 10), nullptr);
  EXPECT_FALSE(fs::exists(dir_ / "target.bin"));
  EXPECT_TRUE(existingFileSize(path("link.bin")).has_value());
}

// A partial file is opened again only as the same plain file of the size
// its record names; it keeps its bytes and takes more at positions.
TEST_F(OutputFileTest, OpensAnExistingPlainFileOfTheExpectedSizeOnly) {
  std::ofstream(dir_ / "part.bin", std::ios::binary) << "abcdefghij";
  fs::permissions(dir_ / "part.bin", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(OutputFile::openExisting(path("part.bin"), 11), nullptr);
  EXPECT_EQ(OutputFile::openExisting(path("none.bin"), 10), nullptr);
  EXPECT_EQ(OutputFile::openExisting(path("part.bin"), -1), nullptr);
  fs::create_directory(dir_ / "folder");
  EXPECT_EQ(OutputFile::openExisting(path("folder"), 0), nullptr);
  auto file = OutputFile::openExisting(path("part.bin"), 10);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->writeAt(5, "XY"));
  EXPECT_FALSE(file->writeAt(9, "XY"));
  file.reset();
  std::ifstream in(dir_ / "part.bin", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "abcdeXYhij");
  std::error_code error;
  fs::create_symlink(dir_ / "part.bin", dir_ / "link.bin", error);
  if (!error) {
    EXPECT_EQ(OutputFile::openExisting(path("link.bin"), 10), nullptr);
  }
}

// A file this program made is the user's own; a second name for it (which
// someone else may hold), a link, a folder or nothing is not, and such a
// file is not opened to continue.
TEST_F(OutputFileTest, OnlyAPlainFileOfOneNameIsTheUsersOwn) {
  ASSERT_NE(OutputFile::create(path("mine.bin"), 4), nullptr);
  ASSERT_NE(OutputFile::create(path("linked.bin"), 4), nullptr);
  fs::create_hard_link(dir_ / "linked.bin", dir_ / "second-name.bin");
  fs::create_directory(dir_ / "folder");
  std::error_code error;
  fs::create_symlink(dir_ / "mine.bin", dir_ / "symlink.bin", error);
  const struct {
    const char* name;
    bool own;
  } cases[] = {{"mine.bin", true},  {"linked.bin", false}, {"second-name.bin", false},
               {"folder", false},   {"missing.bin", false}, {"symlink.bin", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string_view(c.name) == "symlink.bin" && error) continue;
    EXPECT_EQ(isOwnPrivateFile(path(c.name)), c.own);
    EXPECT_EQ(OutputFile::openExisting(path(c.name), 4) != nullptr, c.own);
  }
}

TEST_F(OutputFileTest, ASizeTheDiskCannotTakeFailsAndLeavesNoFile) {
  EXPECT_EQ(OutputFile::create(path("huge.bin"), int64_t{1} << 62), nullptr);
  EXPECT_FALSE(fs::exists(dir_ / "huge.bin"));
}

}  // namespace
}  // namespace platform
