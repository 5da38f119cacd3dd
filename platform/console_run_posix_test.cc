// Linux console runs: the one FF.bat, a terminal emulator (a recording
// stand-in) whose end is followed through the batch file's lock, and a
// display without one, where the output is gathered for the report.
#include <signal.h>

#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/batch_file.h"
#include "platform/console_run.h"
#include "platform/console_run_test_support.h"
#include "platform/posix/batch_runner.h"
#include "text/last_lines.h"
#include "platform/posix/posix_test_util.h"
#include "platform/posix/terminal.h"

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

using testing::Ends;

class ConsoleRunTest : public ::testing::Test {
 protected:
  // No terminal emulator, whatever the machine has installed; a case that
  // wants one sets a stand-in.
  ConsoleRunTest() : runtimeDir("XDG_RUNTIME_DIR", dir.path().c_str()), in(dir.path()) {
    posix::setBatchRunnerPath(MUXBRISK_BATCH_RUNNER);
    posix::setTerminalOverride("");
  }
  ~ConsoleRunTest() override {
    posix::setBatchRunnerPath("");
    posix::setTerminalOverride(std::nullopt);
  }

  ScratchDir dir;  // mode 0700: the user's own temporary directory
  EnvVar runtimeDir;
  InDirectory in;
};

// Whether a process whose command line holds `word` still runs.
bool aProcessHolds(const std::string& word) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (line.find(word) != std::string::npos) return true;
  }
  return false;
}

// A run shown nowhere, even where a terminal is found: its output is
// gathered, and a stop ends the interpreter and the program it runs; the
// end says the run was ended by a signal. Stopping a run that has ended does
// nothing.
TEST_F(ConsoleRunTest, ARunShownNowhereIsGatheredAndStopsWhole) {
  posix::setTerminalOverride("/bin/false");
  const std::string pause = "59.0" + std::to_string(getpid());
  Ends ends;
  ConsoleRun::Started started =
      ConsoleRun::start("@echo off\r\ntouch started\r\nsleep " + pause + "\r\ntouch done\r\n", ends.report(), false);
  ASSERT_TRUE(started.run) << started.reason;
  ASSERT_TRUE(eventually([&] { return exists(dir.path() + "/started") && aProcessHolds(std::string("sleep\0", 6) + pause); }));
  started.run->stop();
  ASSERT_TRUE(eventually([&] { return ends.count() == 1; })) << "no end reported";
  EXPECT_TRUE(ends.ends[0].killed);
  EXPECT_EQ(ends.ends[0].exitCode, SIGTERM);
  EXPECT_FALSE(ends.ends[0].inConsole);
  EXPECT_TRUE(ends.ends[0].lastLines.has_value()) << "its output was gathered";
  EXPECT_FALSE(aProcessHolds(std::string("sleep\0", 6) + pause)) << "the program the run started has ended";
  EXPECT_FALSE(exists(dir.path() + "/done"));
  started.run->stop();
  EXPECT_EQ(ends.count(), 1u);
}

TEST_F(ConsoleRunTest, WithoutATerminalTheOutputIsGatheredAndTheEndReported) {
  EnvVar display("DISPLAY", ":77");
  struct Case {
    const char* batch;
    int exitCode;
    const char* lines;
  };
  const Case cases[] = {
      // ffmpeg's question gets no answer: the run has no console input.
      {"@echo off\r\n"
       "printf 'frame=1\\rframe=2\\rFile exists. Overwrite? [y/N] '\r\n"
       "read answer || echo Not overwriting - exiting\r\n"
       "false\r\n"
       "Pause",
       1,
       reinterpret_cast<const char*>(u8"frame=1\nframe=2\n"
                                     u8"File exists. Overwrite? [y/N] Not overwriting - exiting\n"
                                     u8"请按任意键继续. . .")},
      {"@echo off\r\necho 完成", 0, reinterpret_cast<const char*>(u8"完成")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.batch);
    Ends ends;
    ConsoleRun::Started started = ConsoleRun::start(c.batch, ends.report());
    ASSERT_TRUE(started.run) << started.reason;
    EXPECT_EQ(started.run->batchFile(), *batchFilePath());
    ASSERT_TRUE(eventually([&] { return ends.count() == 1; }, 20s)) << "the run waited for console input";
    EXPECT_FALSE(started.run->running());
    EXPECT_EQ(started.run->exitCode(), c.exitCode);
    const ConsoleRunEnd& end = ends.ends[0];
    EXPECT_EQ(end.exitCode, c.exitCode);
    EXPECT_FALSE(end.killed);
    EXPECT_FALSE(end.inConsole);
    EXPECT_EQ(end.lastLines, std::optional<std::string>(c.lines));
  }
}

// A terminal that starts the command in the background and ends while it
// runs, as a terminal server's client does: the run goes on until its batch
// file is free. Without a display, the run goes on this program's own output
// and its exit code is known. Either way one run holds FF.bat at a time.
TEST_F(ConsoleRunTest, ARunGoesOnUntilItsBatchFileIsFreeAndHoldsItMeanwhile) {
  // The stand-in records its arguments and ends once the run's first line
  // has run, when the interpreter holds its lock on the file.
  const std::string terminal = dir / "terminal";
  writeBytes(terminal,
             "#!/bin/sh\necho \"$@\" > " + (dir / "terminal-args") +
                 "\nshift\n\"$@\" </dev/null >/dev/null 2>&1 &\n"
                 "i=0; while [ ! -e " + (dir / "started") + " ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n",
             0755);
  // The run lasts until the test lets it end (at most 20 s).
  const std::string slow =
      "@echo off\r\ntouch started\r\ni=0; while [ ! -e release ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i+1)); done\r\n";
  struct Case {
    const char* name;
    const char* display;
    bool inTerminal;
  };
  for (const Case c : {Case{"terminal", ":77", true}, Case{"own output", nullptr, false}}) {
    SCOPED_TRACE(c.name);
    EnvVar display("DISPLAY", c.display);
    EnvVar noWayland("WAYLAND_DISPLAY", nullptr);
    posix::setTerminalOverride(c.inTerminal ? terminal : "");
    std::filesystem::remove(dir / "release");
    std::filesystem::remove(dir / "started");
    EXPECT_TRUE(ConsoleRun::canStart());
    Ends ends;
    ConsoleRun::Started started = ConsoleRun::start(slow, ends.report());
    ASSERT_TRUE(started.run) << started.reason;
    EXPECT_FALSE(ConsoleRun::canStart()) << "the run holds FF.bat from its start";
    if (c.inTerminal) {
      ASSERT_TRUE(eventually([&] { return exists(dir / "terminal-args"); }));
      EXPECT_EQ(readBytes(dir / "terminal-args"), std::string("-e ") + MUXBRISK_BATCH_RUNNER + " " +
                                                      posix::kBatchDirectoryOption + " " + dir.path() + " " +
                                                      *batchFilePath() + "\n");
    }
    ASSERT_TRUE(eventually([&] { return exists(dir / "started"); }));
    // The terminal ends meanwhile; the interpreter's lock still says the run goes on.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(started.run->running());
    EXPECT_EQ(ends.count(), 0u);
    Ends second;
    ConsoleRun::Started refused = ConsoleRun::start("@echo off\r\ntouch second-ran", second.report());
    EXPECT_FALSE(refused.run);
    EXPECT_EQ(refused.failure, ConsoleRun::Failure::busy);
    EXPECT_EQ(readBytes(*batchFilePath()), slow) << "the running batch file is left alone";
    writeBytes(dir / "release", "");
    ASSERT_TRUE(eventually([&] { return ends.count() == 1; }, 20s));
    EXPECT_FALSE(started.run->running());
    EXPECT_TRUE(ConsoleRun::canStart());
    const ConsoleRunEnd& end = ends.ends[0];
    EXPECT_EQ(end.inConsole, c.inTerminal);
    EXPECT_EQ(end.exitCode, c.inTerminal ? std::nullopt : std::optional<int>(0));
    EXPECT_FALSE(end.lastLines);
    EXPECT_FALSE(exists(dir / "second-ran"));
    std::filesystem::remove(dir / "terminal-args");
  }
}

// A terminal that hands the run to a server of its own and ends before the
// interpreter has even started: FF.bat stays held meanwhile, so no second
// run can rewrite it, and the run's end is the interpreter's.
TEST_F(ConsoleRunTest, ATerminalThatEndsBeforeTheRunStartsLeavesTheFileHeld) {
  const std::string terminal = dir / "terminal";
  writeBytes(terminal,
             "#!/bin/sh\nshift\n"
             "( i=0; while [ ! -e " + (dir / "go") + " ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done;"
             " \"$@\" </dev/null >/dev/null 2>&1 ) &\n"
             "touch " + (dir / "terminal-ended") + "\n",
             0755);
  const std::string slow =
      "@echo off\r\ntouch started\r\ni=0; while [ ! -e release ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i+1)); done\r\n";
  EnvVar display("DISPLAY", ":77");
  EnvVar noWayland("WAYLAND_DISPLAY", nullptr);
  posix::setTerminalOverride(terminal);
  Ends ends;
  ConsoleRun::Started started = ConsoleRun::start(slow, ends.report());
  ASSERT_TRUE(started.run) << started.reason;
  ASSERT_TRUE(eventually([&] { return exists(dir / "terminal-ended"); }));
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(exists(dir / "started"));
  EXPECT_TRUE(started.run->running()) << "the run has not even started";
  EXPECT_FALSE(ConsoleRun::canStart());
  Ends second;
  ConsoleRun::Started refused = ConsoleRun::start("@echo off\r\ntouch second-ran", second.report());
  EXPECT_EQ(refused.failure, ConsoleRun::Failure::busy);
  EXPECT_EQ(readBytes(*batchFilePath()), slow) << "the batch file is left alone";

  writeBytes(dir / "go", "");
  ASSERT_TRUE(eventually([&] { return exists(dir / "started"); }, 20s));
  EXPECT_FALSE(exists(*batchFilePath() + posix::kBatchStartMarkSuffix)) << "the interpreter took the file";
  EXPECT_TRUE(started.run->running());
  EXPECT_FALSE(ConsoleRun::canStart());
  writeBytes(dir / "release", "");
  ASSERT_TRUE(eventually([&] { return ends.count() == 1; }, 20s));
  EXPECT_TRUE(ConsoleRun::canStart());
  EXPECT_FALSE(exists(dir / "second-ran"));
}

TEST_F(ConsoleRunTest, AForgottenRunGoesOnUnreported) {
  EnvVar noDisplay("DISPLAY", nullptr);
  EnvVar noWayland("WAYLAND_DISPLAY", nullptr);
  Ends ends;
  ConsoleRun::Started started =
      ConsoleRun::start("@echo off\r\ni=0; while [ ! -e release ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i+1)); done\r\n"
                        "touch ran",
                        ends.report());
  ASSERT_TRUE(started.run);
  started.run.reset();
  writeBytes(dir / "release", "");
  EXPECT_TRUE(eventually([&] { return exists(dir / "ran") && ConsoleRun::canStart(); }, 20s)) << "the run went on";
  EXPECT_EQ(ends.count(), 0u);
}

TEST_F(ConsoleRunTest, ABatchRunnerThatCannotBeFoundStartsNothing) {
  posix::setBatchRunnerPath("/nonexistent/muxbrisk-batch");
  Ends ends;
  ConsoleRun::Started started = ConsoleRun::start("@echo off\r\ntouch ran", ends.report());
  EXPECT_FALSE(started.run);
  EXPECT_EQ(started.failure, ConsoleRun::Failure::notStarted);
  EXPECT_EQ(started.path, *batchFilePath());
  EXPECT_EQ(started.reason, posix::kBatchRunnerName);
  EXPECT_EQ(readBytes(*batchFilePath()), "@echo off\r\ntouch ran") << "the file was written";
}

TEST(LastLines, TheLastLinesThatHoldMoreThanBlanks) {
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
    EXPECT_EQ(text::lastLines(c.output, c.count, c.width), c.lines);
  }
}

}  // namespace
}  // namespace platform
