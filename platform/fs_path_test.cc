/*
 * Checks that GBK paths of names in several scripts reach the file system through fsPath and come
 * back through gbkPath. Also checks that moveFile replaces an existing target only when asked.
 * Each test works in its own fresh folder under the temporary directory, which is removed
 * afterwards.
 */
#include "platform/fs_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "platform/encoding.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

std::string utf8(std::u8string_view s) { return {s.begin(), s.end()}; }

class FsPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random number keeps concurrent runs apart; create_directories must create the folder, so a
    // leftover one fails setup.
    dir_ = platform::gbkPath(fs::temp_directory_path()) + "/muxbrisk-fs-path-" + std::to_string(std::random_device{}());
    ASSERT_TRUE(fs::create_directories(platform::fsPath(dir_)));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(platform::fsPath(dir_), ignored);
  }
  // Turns a UTF-8 literal into the GBK path of a file in the test folder.
  std::string path(std::u8string_view name) const { return dir_ + "/" + platform::utf8ToGbk(utf8(name)); }
  std::string dir_;
};

// Names in Chinese, with blanks, with characters GBK lacks (é) and with one
// outside the basic plane: each reaches the file system and comes back from
// a folder listing as the same GBK text, whatever the C library's locale.
TEST_F(FsPathTest, NamesInAnyScriptRoundTripThroughTheFileSystem) {
  const std::u8string_view names[] = {u8"视频 第一集.mkv", u8"café.srt", u8"🎬 film.mp4", u8"说明.txt", u8"plain.ac3"};
  for (std::u8string_view name : names) {
    SCOPED_TRACE(utf8(name));
    // The temporary stream writes and closes within the statement, so the file exists before it is
    // checked.
    std::ofstream(platform::fsPath(path(name))) << "x";
    EXPECT_TRUE(platform::fileExists(path(name)));
  }
  std::vector<std::string> listed;
  for (const auto& entry : fs::directory_iterator(platform::fsPath(dir_))) {
    EXPECT_TRUE(platform::isTextPath(entry.path().filename()));
    listed.push_back(platform::utf8ToGbk(platform::gbkToUtf8(platform::gbkPath(entry.path().filename()))));
  }
  // Folder listings come in no set order, so both sides are sorted before comparing.
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> expected;
  for (std::u8string_view name : names) expected.push_back(platform::utf8ToGbk(utf8(name)));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
}

TEST_F(FsPathTest, MoveReplacesOnlyWhenAsked) {
  const std::string from = path(u8"部分 é.part"), to = path(u8"成品 🎬.mkv");
  auto put = [](const std::string& p, const char* text) { std::ofstream(platform::fsPath(p), std::ios::binary) << text; };
  // An unreadable file reads as "(missing)", so its absence shows in the failed comparison.
  auto read = [](const std::string& p) { return platform::readFile(p).value_or("(missing)"); };
  std::string error;

  put(from, "new");
  ASSERT_TRUE(platform::moveFile(from, to, false, error)) << error;  // nothing in the way
  EXPECT_EQ(read(to), "new");
  EXPECT_FALSE(platform::fileExists(from));

  put(from, "newer");
  EXPECT_FALSE(platform::moveFile(from, to, false, error));  // the output exists: both stay
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(read(to), "new");
  EXPECT_EQ(read(from), "newer");

  error.clear();
  ASSERT_TRUE(platform::moveFile(from, to, true, error)) << error;
  EXPECT_EQ(read(to), "newer");
  EXPECT_FALSE(platform::fileExists(from));

  EXPECT_FALSE(platform::moveFile(path(u8"无.part"), to, true, error));  // no source
  EXPECT_EQ(read(to), "newer");
}

}  // namespace
