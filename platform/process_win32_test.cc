/*
 * Tests startProgram on Windows in a per-process folder under the temporary directory. They cover
 * non-ASCII batch names and contents, waiting and not waiting, every show mode, and start
 * failures. One test plants another cmd.exe in the current folder to check that the system's
 * interpreter is the one run. Files are written and read as raw GBK bytes through the platform
 * file helpers.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/process.h"

namespace platform {
namespace {

// The bytes are written unchanged, so the GBK text in the source reaches the file as is.
void writeGbkFile(const std::string& path, const std::string& bytes) {
  const std::string_view pieces[] = {bytes};
  ASSERT_TRUE(writeFile(path, pieces));
}

// A missing file reads as a sentinel, so the comparison fails with a readable value instead of an
// empty one.
std::string readGbkFile(const std::string& path) { return readFile(path).value_or("<missing>"); }

// A fresh directory under the temporary directory (GBK, no trailing '\').
class StartProgramWin : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The temporary path ends with '\', so the name is appended directly. The process id keeps
    // concurrent test runs apart.
    dir = wideToGbk(temp) + "mxb-process-" + std::to_string(GetCurrentProcessId());
    // The result is ignored, so a folder left from an earlier run is reused.
    CreateDirectoryW(gbkToWide(dir).c_str(), nullptr);
  }
  std::string dir;
};

TEST_F(StartProgramWin, CmdRunsABatchFileAndWaitReturnsAfterIt) {
  // A Chinese file name and Chinese lines: the command line crosses to the
  // system as UTF-16, the batch file stays GBK for cmd.
  const std::string bat = dir + "\\批处理.bat";
  const std::string marker = dir + "\\结果.txt";
  writeGbkFile(bat, "@echo off\r\necho 完成> \"" + marker + "\"\r\n");
  EXPECT_TRUE(startProgram("cmd /c" + bat, true, 1));
  EXPECT_EQ(readGbkFile(marker), "完成\r\n");
}

TEST_F(StartProgramWin, CmdIsTheSystemsEvenWithAnotherCmdExeInTheCurrentFolder) {
  // A program named cmd.exe that is not the interpreter: this suite, told
  // (through the environment its children inherit) to run no test, so it
  // writes nothing.
  wchar_t self[MAX_PATH];
  // The planted cmd.exe is a copy of this test executable.
  ASSERT_NE(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  const std::string planted = dir + "\\cmd.exe";
  ASSERT_TRUE(CopyFileW(self, gbkToWide(planted).c_str(), FALSE));
  // Children inherit this variable, so the planted copy runs no test and writes no marker; only
  // the real interpreter writes it.
  ASSERT_TRUE(SetEnvironmentVariableW(L"GTEST_FILTER", L"NoTestAtAll"));
  wchar_t previous[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
  // The planted copy sits in the current folder, where a plain search would look.
  ASSERT_TRUE(SetCurrentDirectoryW(gbkToWide(dir).c_str()));
  const std::string marker = dir + "\\real.txt";
  // Bare, upper-case and quoted spellings must all reach the system interpreter.
  for (const std::string program : {"cmd", "CMD.EXE", "\"cmd\""}) {
    SCOPED_TRACE(program);
    // Deleting the marker first means each spelling must write it afresh.
    DeleteFileW(gbkToWide(marker).c_str());
    EXPECT_TRUE(startProgram(program + " /c echo real> \"" + marker + "\"", true, 1));
    EXPECT_EQ(readGbkFile(marker), "real\r\n");
  }
  // Restores the process state that the other tests depend on.
  SetCurrentDirectoryW(previous);
  SetEnvironmentVariableW(L"GTEST_FILTER", nullptr);
  DeleteFileW(gbkToWide(planted).c_str());
}

TEST_F(StartProgramWin, ABatchFileNamedAsTheCommandLineRunsThroughCmd) {
  // Every show mode, including hidden, must still run the batch to completion.
  for (int mode = 1; mode <= 6; ++mode) {
    SCOPED_TRACE(mode);
    const std::string marker = dir + "\\mode" + std::to_string(mode) + ".txt";
    const std::string bat = dir + "\\m" + std::to_string(mode) + ".bat";
    writeGbkFile(bat, "@echo off\r\necho m" + std::to_string(mode) + "> \"" + marker + "\"\r\n");
    // The command line is the batch path alone, with no interpreter named.
    EXPECT_TRUE(startProgram(bat, true, mode));
    EXPECT_EQ(readGbkFile(marker), "m" + std::to_string(mode) + "\r\n");
  }
}

TEST_F(StartProgramWin, WithoutWaitTheBatchFileStillRuns) {
  const std::string marker = dir + "\\later.txt";
  const std::string bat = dir + "\\later.bat";
  writeGbkFile(bat, "@echo off\r\necho later> \"" + marker + "\"\r\n");
  EXPECT_TRUE(startProgram("cmd /c" + bat, false, 2));
  // Without wait, polls for up to about ten seconds for the batch to finish.
  for (int i = 0; i < 1000 && readGbkFile(marker) != "later\r\n"; ++i) Sleep(10);
  EXPECT_EQ(readGbkFile(marker), "later\r\n");
}

TEST_F(StartProgramWin, AProgramThatCannotStartGivesFalse) {
  for (const bool wait : {false, true}) {
    SCOPED_TRACE(wait);
    EXPECT_FALSE(startProgram("C:\\nonexistent\\program.exe arg", wait, 2));
    // An empty command line must be rejected as well.
    EXPECT_FALSE(startProgram("", wait, 2));
  }
}

}  // namespace
}  // namespace platform
