/*
 * Checks on the real system that each kind from 1 to 11 is an existing folder ending in exactly
 * one backslash, and that unknown kinds give empty text.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/encoding.h"
#include "platform/special_folders.h"

namespace platform {
namespace {

bool isDirectory(const std::string& gbkPath) {
  // The GBK path is turned back into wide text so that folder names outside ASCII are found.
  const DWORD attributes = GetFileAttributesW(gbkToWide(gbkPath).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(SpecialFolderWin, EveryKnownKindIsAFolderWithATrailingBackslash) {
  for (int kind = 1; kind <= 11; ++kind) {
    SCOPED_TRACE(kind);
    const std::string path = specialFolder(kind);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), '\\');
    EXPECT_EQ(path.find("\\\\"), std::string::npos);
    EXPECT_TRUE(isDirectory(path));
  }
  // The system directory lies inside the Windows directory.
  EXPECT_EQ(specialFolder(10).rfind(specialFolder(9), 0), 0u);
}

TEST(SpecialFolderWin, UnknownKindsGiveEmptyText) {
  for (int kind : {0, -1, 12, 100}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(specialFolder(kind), "");
  }
}

}  // namespace
}  // namespace platform
