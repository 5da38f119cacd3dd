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

// ffmpeg opens FFREPORT's log by a name read through the ANSI code page: a
// log in a folder whose name that code page lacks goes by a name it holds.
TEST(UserTempDirWin, ANameOutsideTheAnsiCodePageGetsOneWithin) {
  const std::string base = *userTempDirectory() + "mxb-ansi-" + std::to_string(GetCurrentProcessId());
  struct Case {
    const char* folder;  // UTF-8
    bool asItIs;         // the code page (936 here) holds the name
  };
  const Case cases[] = {{"plain", true}, {"\xe4\xb8\xad\xe6\x96\x87 x", true},
                        {"\xed\x95\x9c\xea\xb5\xad \xc3\xb1 \xe3\x83\xbb \xe3\x80\x9c", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string folder = base + "-" + utf8ToGbk(c.folder);
    ASSERT_TRUE(CreateDirectoryW(gbkToWide(folder).c_str(), nullptr));
    const std::string wanted = folder + "\\v.log";
    const std::string got = ansiReachablePath(wanted, "muxbrisk-report-test.log");
    EXPECT_EQ(got == wanted, c.asItIs) << got;
    // Each character survives the ANSI code page.
    const std::wstring wide = gbkToWide(got);
    BOOL lost = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                        &lost);
    EXPECT_FALSE(lost) << got;
    // A file written by the ANSI name is read back by the name given.
    const std::string ansi(static_cast<size_t>(WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr)), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, const_cast<char*>(ansi.data()), static_cast<int>(ansi.size()), nullptr,
                        nullptr);
    HANDLE file = CreateFileA(ansi.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << got;
    DWORD written = 0;
    WriteFile(file, "log", 3, &written, nullptr);
    CloseHandle(file);
    EXPECT_EQ(contentsOf(got), "log");
    DeleteFileW(wide.c_str());
    DeleteFileW(gbkToWide(wanted).c_str());
    RemoveDirectoryW(gbkToWide(folder).c_str());
  }
}

}  // namespace
}  // namespace platform
