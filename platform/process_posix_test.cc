#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "platform/posix/batch_runner.h"
#include "platform/posix/posix_test_util.h"
#include "platform/posix/run_report.h"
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
  EXPECT_TRUE(startProgram("/bin/sh -c \"sleep 0.2; echo done > '" + (dir / "out") + "'\"", true, 1));
  EXPECT_EQ(readBytes(dir / "out"), "done\n");
}

TEST_F(StartProgram, WithoutWaitReturnsWhileTheProgramRuns) {
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The child blocks on the pipe until the test writes to it.
  auto started = startAsync("/bin/sh -c \"read x < " + fifo + "; echo $x > " + (dir / "out") + "\"", false, 2);
  ASSERT_EQ(started.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(started.get());
  EXPECT_FALSE(exists(dir / "out"));
  {
    std::ofstream(fifo) << "go\n";
  }
  EXPECT_TRUE(eventually([&] { return readBytes(dir / "out") == "go\n"; }));
}

TEST_F(StartProgram, AProgramThatCannotStartGivesFalse) {
  for (const bool wait : {false, true}) {
    SCOPED_TRACE(wait);
    EXPECT_FALSE(startProgram("/nonexistent/program arg", wait, 2));
    EXPECT_FALSE(startProgram("no-such-program-muxbrisk", wait, 2));
    EXPECT_FALSE(startProgram("   ", wait, 2));
    writeBytes(dir / "plain", "not a program", 0644);
    EXPECT_FALSE(startProgram(dir / "plain", wait, 2));
  }
  posix::setBatchRunnerPath("/nonexistent/muxbrisk-batch");
  EXPECT_FALSE(startProgram("cmd /c" + (dir / "x.bat"), true, 1));
}

TEST_F(StartProgram, NoDescriptorBeyondTheStandardOnesIsInherited) {
  const int fd = open("/dev/null", O_RDONLY);  // inheritable: no close-on-exec
  ASSERT_GE(fd, 0);
  ASSERT_GE(dup2(fd, 57), 0);
  EXPECT_TRUE(startProgram("/bin/sh -c \"test -e /proc/self/fd/57 && echo open > " + (dir / "out") +
                               " || echo closed > " + (dir / "out") + "\"",
                           true, 1));
  close(57);
  close(fd);
  EXPECT_EQ(readBytes(dir / "out"), "closed\n");
}

TEST_F(StartProgram, HiddenBatchRunsWithoutConsoleInput) {
  // A GBK file name and GBK lines: the start converts the name, the
  // interpreter the lines.
  const std::string gbkName = "批处理.bat";
  writeBytes(dir / reinterpret_cast<const char*>(u8"批处理.bat"),
             "@echo off\r\nPause\r\nprintf 结束 > 结果.txt\r\n");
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
  }
  EnvVar noDisplay("DISPLAY", nullptr);
  EnvVar noWayland("WAYLAND_DISPLAY", nullptr);
  EXPECT_TRUE(startProgram("cmd /ct.bat", true, 2));
  EXPECT_FALSE(exists(dir / "terminal-args"));
  EXPECT_TRUE(exists(dir / "ran.txt"));
}

TEST_F(StartProgram, ShownBatchWithoutATerminalReportsHowItEnded) {
  // No terminal emulator can be found: PATH names an empty folder, and the
  // lines use only the shell's own commands.
  const std::string bin = dir / "bin";
  std::filesystem::create_directory(bin);
  EnvVar pathVar("PATH", bin.c_str());
  EnvVar terminalVar("TERMINAL", nullptr);
  EnvVar display("DISPLAY", ":77");
  writeBytes(dir / "ff.bat",
             "@echo off\r\n"
             "printf 'frame=1\\rframe=2\\rFile exists. Overwrite? [y/N] '\r\n"
             "read answer || echo Not overwriting - exiting\r\n"
             "false\r\n"
             "Pause");
  writeBytes(dir / "ok.bat", "@echo off\r\necho 完成");
  InDirectory in(dir.path());
  std::vector<posix::RunEnd> ends;
  posix::setRunEndReport([&](const posix::RunEnd& end) { ends.push_back(end); });
  auto started = startAsync("cmd /cff.bat", true, 2);
  ASSERT_EQ(started.wait_for(20s), std::future_status::ready) << "the run waited for console input";
  EXPECT_TRUE(started.get());
  EXPECT_TRUE(startProgram("cmd /cok.bat", true, 2));
  // Hidden runs are not reported.
  EXPECT_TRUE(startProgram("cmd /cok.bat", true, 1));
  posix::setRunEndReport(nullptr);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].exitCode, 1);
  EXPECT_FALSE(ends[0].killed);
  EXPECT_EQ(ends[0].lastLines, reinterpret_cast<const char*>(u8"frame=1\nframe=2\n"
                                                             u8"File exists. Overwrite? [y/N] Not overwriting - exiting\n"
                                                             u8"请按任意键继续. . ."));
  EXPECT_EQ(ends[1].exitCode, 0);
  EXPECT_EQ(ends[1].lastLines, reinterpret_cast<const char*>(u8"完成"));
}

TEST(RunEnd, LastLinesAndTheMessage) {
  struct Case {
    const char* output;
    size_t count, width;
    const char* lines;
  };
  const Case cases[] = {
      {"", 3, 200, ""},
      {"a\nb\n\n  \nc\n", 2, 200, "b\nc"},
      {"frame=1\rframe=2\r\nend", 5, 200, "frame=1\nframe=2\nend"},
      {"0123456789\n", 1, 4, "6789"},
      {"\xE5\xAE\x8C\xE6\x88\x90\n", 1, 4, "\xE6\x88\x90"},  // cut at a character boundary
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(posix::lastLines(c.output, c.count, c.width), c.lines);
  }
  EXPECT_EQ(posix::runEndMessage({1, false, "x\ny"}), "命令运行失败（退出码 1）。\r\n\r\n最后的输出：\r\nx\r\ny");
  EXPECT_EQ(posix::runEndMessage({0, false, ""}), "命令已运行完毕（退出码 0）。");
  EXPECT_EQ(posix::runEndMessage({9, true, ""}), "命令被中止（信号 9）。");
  // The file a run made is named after a success only.
  EXPECT_EQ(posix::runEndMessage({0, false, "", "/v/a_out.mkv"}),
            "命令已运行完毕（退出码 0）。\r\n输出文件：/v/a_out.mkv");
  EXPECT_EQ(posix::runEndMessage({1, false, "", "/v/a_out.mkv"}), "命令运行失败（退出码 1）。");
  EXPECT_EQ(posix::runEndMessage({9, true, "", "/v/a_out.mkv"}), "命令被中止（信号 9）。");
}

// A run counts as going until its batch file has ended, whether this program
// waits for the interpreter or a terminal emulator hands the run to a server
// and ends at once; the same command line runs again once it has ended.
TEST_F(StartProgram, ARunningBatchIsKnownUntilItEnds) {
  const std::string bin = dir / "bin";
  std::filesystem::create_directory(bin);
  // A terminal that starts the command in the background and ends, as a
  // terminal server's client does.
  writeBytes(bin + "/x-terminal-emulator", "#!/bin/sh\nshift\n\"$@\" </dev/null >/dev/null 2>&1 &\nexit 0\n", 0755);
  // The run lasts until the test lets it end (at most 20 s).
  writeBytes(dir / "slow.bat", "@echo off\r\ni=0; while [ ! -e release ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i+1)); done\r\n");
  const std::string path = bin + ":" + std::getenv("PATH");
  EnvVar pathVar("PATH", path.c_str());
  InDirectory in(dir.path());
  struct Case {
    const char* display;  // a terminal emulator is used with a display
  };
  for (const Case c : {Case{":77"}, Case{nullptr}}) {
    SCOPED_TRACE(c.display ? "terminal" : "own output");
    EnvVar display("DISPLAY", c.display);
    EnvVar noWayland("WAYLAND_DISPLAY", nullptr);
    std::filesystem::remove(dir / "release");
    EXPECT_FALSE(startedProgramRunning("cmd /cnever-started.bat"));
    ASSERT_TRUE(startProgram("cmd /cslow.bat", false, 2));
    EXPECT_TRUE(eventually([] { return startedProgramRunning("cmd /cslow.bat"); }));
    // The terminal has ended by now; the interpreter's lock still says so.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(startedProgramRunning("cmd /cslow.bat"));
    EXPECT_FALSE(startedProgramRunning("cmd /cother.bat"));
    writeBytes(dir / "release", "");
    EXPECT_TRUE(eventually([] { return !startedProgramRunning("cmd /cslow.bat"); }));
  }
}

TEST_F(StartProgram, SelfReplacementScriptReplacesAndRestartsTheProgram) {
  // The running "program" is a copy of sleep; the update is a script that
  // leaves a mark when it runs.
  const std::string exe = "mxu" + std::to_string(getpid());
  std::filesystem::copy_file("/bin/sleep", dir / exe);
  chmod((dir / exe).c_str(), 0755);
  const pid_t old = fork();
  if (old == 0) {
    execl((dir / exe).c_str(), exe.c_str(), "60", nullptr);
    _exit(127);
  }
  ASSERT_TRUE(eventually([&] { return readBytes("/proc/" + std::to_string(old) + "/comm") == exe + "\n"; }));
  writeBytes(dir / "update.exe.tmp", "#!/bin/sh\necho new > restarted.txt\n", 0755);
  writeBytes(dir / "update1.bat", "@echo off\r\nTaskkill /f /im " + exe + "\r\nDel %cd%\\" + exe +
                                      "\r\nren update.exe.tmp " + exe + "\r\nif EXIST " + exe +
                                      " start " + exe + "\r\nDel %0\r\nExit");
  InDirectory in(dir.path());
  EXPECT_TRUE(startProgram("update1.bat", true, 1));
  int status = 0;
  ASSERT_TRUE(eventually([&] { return waitpid(old, &status, WNOHANG) == old; }));
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(exists(dir / "update1.bat"));
  EXPECT_FALSE(exists(dir / "update.exe.tmp"));
  EXPECT_TRUE(eventually([&] { return readBytes(dir / "restarted.txt") == "new\n"; }));
}

}  // namespace
}  // namespace platform
