#include <windows.h>

#include <gtest/gtest.h>

#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/user_temp_dir.h"

namespace platform {
namespace {

std::string contentsOf(const std::string& path) { return readFile(path).value_or("<missing>"); }

TEST(UserTempDirWin, IsTheUsersTemporaryDirectory) {
  const auto dir = userTempDirectory();
  ASSERT_TRUE(dir.has_value());
  ASSERT_FALSE(dir->empty());
  EXPECT_EQ(dir->back(), '\\');
  const DWORD attributes = GetFileAttributesW(gbkToWide(*dir).c_str());
  EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
}

TEST(UserTempDirWin, PrivateFileIsCreatedAndTruncatedButNeverADirectory) {
  const std::string base = *userTempDirectory() + "mxb-private-" + std::to_string(GetCurrentProcessId());
  const std::string file = base + "-批处理.bat";
  ASSERT_TRUE(writePrivateFile(file, "a longer first content"));
  EXPECT_EQ(contentsOf(file), "a longer first content");
  ASSERT_TRUE(writePrivateFile(file, "short"));
  EXPECT_EQ(contentsOf(file), "short");
  DeleteFileW(gbkToWide(file).c_str());

  const std::string dir = base + "-dir";
  ASSERT_TRUE(CreateDirectoryW(gbkToWide(dir).c_str(), nullptr));
  EXPECT_FALSE(writePrivateFile(dir, "x"));
  RemoveDirectoryW(gbkToWide(dir).c_str());
}

}  // namespace
}  // namespace platform
