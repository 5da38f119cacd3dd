/*
 * Tests startProgram on Linux in a scratch directory, using fifos, marker files and environment
 * overrides. The batch interpreter path comes from a build definition, and each test is left with
 * the search restored. Blocking behavior is checked through startAsync with a timeout, so a wrong
 * block fails instead of hanging. Other tests cover failed starts, descriptor inheritance,
 * terminal choice and a batch file that replaces a running program.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "platform/posix/batch_runner.h"
#include "platform/posix/posix_test_util.h"
#include "platform/posix/terminal.h"
#include "platform/process.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using testing::EnvVar;
using testing::eventually;
using testing::exists;
using testing::InDirectory;
using testing::readBytes;
using testing::ScratchDir;
using testing::writeBytes;

class StartProgram : public ::testing::Test {
 protected:
  // Pins the interpreter so batch tests do not depend on where the test binary sits.
  void SetUp() override { posix::setBatchRunnerPath(MUXBRISK_BATCH_RUNNER); }
  void TearDown() override { posix::setBatchRunnerPath(""); }

  // Runs startProgram on another thread, so a call that blocks when it
  // should not fails the test instead of hanging it.
  static std::future<bool> startAsync(const std::string& commandLine, bool wait, int showMode) {
    return std::async(std::launch::async, [=] { return startProgram(commandLine, wait, showMode); });
  }

  ScratchDir dir;
};

TEST_F(StartProgram, WaitReturnsAfterTheProgramEnded) {
  // With wait, the file must already exist when the call returns, even after the 0.2 s delay.
  EXPECT_TRUE(startProgram("/bin/sh -c \"sleep 0.2; echo done > '" + (dir / "out") + "'\"", true, 1));
  EXPECT_EQ(readBytes(dir / "out"), "done\n");
}

TEST_F(StartProgram, WithoutWaitReturnsWhileTheProgramRuns) {
  const std::string fifo = dir / "fifo";
  // A fifo blocks its reader until a writer opens it, so the child cannot finish early.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The child blocks on the pipe until the test writes to it.
  auto started = startAsync("/bin/sh -c \"read x < " + fifo + "; echo $x > " + (dir / "out") + "\"", false, 2);
  // Without wait, the call must return within the bound while the child is still blocked.
  ASSERT_EQ(started.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(started.get());
  // The child has not passed its read yet, so nothing has been written.
  EXPECT_FALSE(exists(dir / "out"));
  {
    // Opening the fifo for writing unblocks the child's read; the stream closes at the end of this
    // scope.
    std::ofstream(fifo) << "go\n";
  }
  EXPECT_TRUE(eventually([&] { return readBytes(dir / "out") == "go\n"; }));
}

// Covers a missing path, a name absent from PATH, a blank command line and a file without the
// execute bit, each with and without wait.
TEST_F(StartProgram, AProgramThatCannotStartGivesFalse) {
  for (const bool wait : {false, true}) {
    SCOPED_TRACE(wait);
    EXPECT_FALSE(startProgram("/nonexistent/program arg", wait, 2));
    EXPECT_FALSE(startProgram("no-such-program-muxbrisk", wait, 2));
    EXPECT_FALSE(startProgram("   ", wait, 2));
    writeBytes(dir / "plain", "not a program", 0644);
    EXPECT_FALSE(startProgram(dir / "plain", wait, 2));
  }
  // A missing interpreter makes a batch start fail before anything is spawned.
  posix::setBatchRunnerPath("/nonexistent/muxbrisk-batch");
  EXPECT_FALSE(startProgram("cmd /c" + (dir / "x.bat"), true, 1));
}

TEST_F(StartProgram, NoDescriptorBeyondTheStandardOnesIsInherited) {
  // A descriptor without close-on-exec would survive exec unless the spawn closes it.
  const int fd = open("/dev/null", O_RDONLY);  // inheritable: no close-on-exec
  ASSERT_GE(fd, 0);
  // Copying it to 57 puts a known descriptor above the standard three.
  ASSERT_GE(dup2(fd, 57), 0);
  // The child reports whether descriptor 57 exists in its own process.
  EXPECT_TRUE(startProgram("/bin/sh -c \"test -e /proc/self/fd/57 && echo open > " + (dir / "out") +
                               " || echo closed > " + (dir / "out") + "\"",
                           true, 1));
  close(57);
  close(fd);
  EXPECT_EQ(readBytes(dir / "out"), "closed\n");
}

// Hidden mode gives the batch /dev/null as input, so Pause reads end-of-file and the run finishes
// within the bound instead of waiting.
TEST_F(StartProgram, HiddenBatchRunsWithoutConsoleInput) {
  // A GBK file name and GBK lines: the start converts the name, the
  // interpreter the lines.
  const std::string gbkName = "批处理.bat";
  writeBytes(dir / reinterpret_cast<const char*>(u8"批处理.bat"),
             "@echo off\r\nPause\r\nprintf 结束 > 结果.txt\r\n");
  // The batch writes its result file relative to the current folder, so the test moves into the
  // scratch directory.
  InDirectory in(dir.path());
  auto started = startAsync("cmd /c" + dir.path() + "/" + gbkName, true, 1);
  ASSERT_EQ(started.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(started.get());
  EXPECT_EQ(readBytes(dir / reinterpret_cast<const char*>(u8"结果.txt")),
            reinterpret_cast<const char*>(u8"结束"));
}

TEST_F(StartProgram, ShownBatchOpensATerminalWhenADisplayIsSet) {
  // A stand-in terminal emulator that records its arguments and runs the
  // command after -e.
  const std::string bin = dir / "bin";
  std::filesystem::create_directory(bin);
  writeBytes(bin + "/x-terminal-emulator",
             "#!/bin/sh\necho \"$@\" > " + (dir / "terminal-args") + "\nshift\nexec \"$@\"\n", 0755);
  writeBytes(dir / "t.bat", "@echo off\r\ntouch ran.txt\r\n");
  const std::string path = bin + ":" + std::getenv("PATH");
  EnvVar pathVar("PATH", path.c_str());
  InDirectory in(dir.path());
  {
    EnvVar display("DISPLAY", ":77");
    EXPECT_TRUE(startProgram("cmd /ct.bat", true, 2));
    // Expected order: "-e", the interpreter, the folder option with the current folder, then the
    // batch file as given.
    EXPECT_EQ(readBytes(dir / "terminal-args"), std::string("-e ") + MUXBRISK_BATCH_RUNNER + " " +
                                                    posix::kBatchDirectoryOption + " " + dir.path() +
                                                    " t.bat\n");
    EXPECT_TRUE(exists(dir / "ran.txt"));
    std::filesystem::remove(dir / "terminal-args");
    std::filesystem::remove(dir / "ran.txt");
    // Hidden mode never opens one.
    EXPECT_TRUE(startProgram("cmd /ct.bat", true, 1));
    EXPECT_FALSE(exists(dir / "terminal-args"));
    EXPECT_TRUE(exists(dir / "ran.txt"));
    std::filesystem::remove(dir / "ran.txt");
    // Pinned to none, a shown run opens none, whatever PATH holds.
    posix::setTerminalOverride("");
    EXPECT_TRUE(startProgram("cmd /ct.bat", true, 2));
    posix::setTerminalOverride(std::nullopt);
    EXPECT_FALSE(exists(dir / "terminal-args"));
    EXPECT_TRUE(exists(dir / "ran.txt"));
    std::filesystem::remove(dir / "ran.txt");
  }
  // With neither display variable set, a shown run falls back to running without a terminal.
  EnvVar noDisplay("DISPLAY", nullptr);
  EnvVar noWayland("WAYLAND_DISPLAY", nullptr);
  EXPECT_TRUE(startProgram("cmd /ct.bat", true, 2));
  EXPECT_FALSE(exists(dir / "terminal-args"));
  EXPECT_TRUE(exists(dir / "ran.txt"));
}

TEST_F(StartProgram, SelfReplacementScriptReplacesAndRestartsTheProgram) {
  // The running "program" is a copy of sleep; the update is a script that
  // leaves a mark when it runs.
  const std::string exe = "mxu" + std::to_string(getpid());
  std::filesystem::copy_file("/bin/sleep", dir / exe);
  chmod((dir / exe).c_str(), 0755);
  // The test's own child plays the running program, so the test can reap it and read its status.
  const pid_t old = fork();
  if (old == 0) {
    execl((dir / exe).c_str(), exe.c_str(), "60", nullptr);
    _exit(127);
  }
  // Waits until the copy shows its own name in /proc, the name that the batch's Taskkill /im
  // gives.
  ASSERT_TRUE(eventually([&] { return readBytes("/proc/" + std::to_string(old) + "/comm") == exe + "\n"; }));
  writeBytes(dir / "update.exe.tmp", "#!/bin/sh\necho new > restarted.txt\n", 0755);
  // The batch kills the program, deletes it, renames the update into its place, starts it when
  // present, and deletes itself.
  writeBytes(dir / "update1.bat", "@echo off\r\nTaskkill /f /im " + exe + "\r\nDel %cd%\\" + exe +
                                      "\r\nren update.exe.tmp " + exe + "\r\nif EXIST " + exe +
                                      " start " + exe + "\r\nDel %0\r\nExit");
  InDirectory in(dir.path());
  // A bare .bat path, without "cmd /c", is still run through the interpreter.
  EXPECT_TRUE(startProgram("update1.bat", true, 1));
  int status = 0;
  ASSERT_TRUE(eventually([&] { return waitpid(old, &status, WNOHANG) == old; }));
  // The old program must have ended by a signal, not exited on its own.
  EXPECT_TRUE(WIFSIGNALED(status));
  // Both files are gone: Del %0 removed the batch, and ren consumed the update.
  EXPECT_FALSE(exists(dir / "update1.bat"));
  EXPECT_FALSE(exists(dir / "update.exe.tmp"));
  EXPECT_TRUE(eventually([&] { return readBytes(dir / "restarted.txt") == "new\n"; }));
}

}  // namespace
}  // namespace platform
