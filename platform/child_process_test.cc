#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>

#include <fstream>
#endif

#include "platform/encoding.h"
#include "platform/files.h"

namespace {

// A process left behind, holding the output of the program that started
// it: its id, whether it still runs, and ending it.
#ifdef _WIN32
long startLeftBehind() {
  std::wstring line = L"\"" + platform::gbkToWide(platform::moduleFileName()) +
                      L"\" --gtest_filter=RunChild.DISABLED_WaitsAsAChild --gtest_also_run_disabled_tests";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                      &started))
    return -1;
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return static_cast<long>(started.dwProcessId);
}
bool stillRuns(long id) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
  if (!process) return false;
  const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return runs;
}
void endIt(long id) {
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(id));
  if (!process) return;
  TerminateProcess(process, 1);
  CloseHandle(process);
}
#else
long startLeftBehind() {
  const pid_t pid = fork();
  if (pid == 0) {
    sleep(60);
    _exit(0);
  }
  return pid;
}
// A process that has ended but is not yet reaped (a zombie) has ended too.
bool stillRuns(long id) {
  std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
  std::string pid, name;
  char state = 0;
  if (!(stat >> pid >> name >> state)) return false;
  return state != 'Z' && state != 'X';
}
void endIt(long id) { kill(static_cast<pid_t>(id), SIGKILL); }
#endif

// The child of the stop test: this suite's own program, running a test that
// only waits. Disabled, so that it runs only when asked for by name.
TEST(RunChild, DISABLED_WaitsAsAChild) { std::this_thread::sleep_for(std::chrono::seconds(60)); }

// The child of the next test: it starts a process that inherits its output,
// says that process's id, and ends.
TEST(RunChild, DISABLED_LeavesAProcessHoldingItsOutput) {
  const long id = startLeftBehind();
  ASSERT_GT(id, 0);
  std::printf("left behind: %ld\n", id);
  std::fflush(stdout);
}

// The run ends with the program, while what it left behind still holds the
// pipes (Wine's desktop process, started by a real ffprobe.exe, does so).
TEST(RunChild, AProcessLeftBehindDoesNotKeepTheRunWaiting) {
  std::string out;
  const auto r = platform::runChild({platform::moduleFileName(), "--gtest_filter=RunChild.DISABLED_LeavesAProcessHoldingItsOutput",
                                     "--gtest_also_run_disabled_tests"},
                                    [&](std::string_view piece) { out += piece; });
  const size_t at = out.find("left behind: ");
  ASSERT_NE(at, std::string::npos) << out;
  const long id = std::atol(out.c_str() + at + 13);
  const bool runs = stillRuns(id);
  endIt(id);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << "all the program wrote is read: " << out;
  EXPECT_TRUE(runs) << "the run waited for the process left behind to end";
}

TEST(RunChild, AProgramPastItsLimitIsEndedAndSaidToBe) {
  std::string out;
  const auto r = platform::runChild({platform::moduleFileName(), "--gtest_filter=RunChild.DISABLED_WaitsAsAChild",
                                     "--gtest_also_run_disabled_tests"},
                                    [&](std::string_view piece) { out += piece; }, nullptr, std::chrono::seconds(1));
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.timedOut);
  EXPECT_FALSE(r.stopped);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(out.find("[       OK ]"), std::string::npos) << "the child waited to its end: " << out;
}

TEST(RunChild, RunsToTheEndAndGivesTheExitCode) {
  std::string out;
  const auto r = platform::runChild({platform::moduleFileName(), "--gtest_filter=RunChild.NoSuchTest"},
                                    [&](std::string_view piece) { out += piece; });
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(out.find("0 tests"), std::string::npos) << out;
}

TEST(RunChild, TheStopFlagEndsTheProgram) {
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    stop = true;
  });
  std::string out;
  const auto r = platform::runChild({platform::moduleFileName(), "--gtest_filter=RunChild.DISABLED_WaitsAsAChild",
                                     "--gtest_also_run_disabled_tests"},
                                    [&](std::string_view piece) { out += piece; }, &stop);
  stopper.join();
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.stopped);
  EXPECT_FALSE(r.timedOut);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(out.find("[       OK ]"), std::string::npos) << "the child waited to its end: " << out;
}

TEST(RunChild, AProgramThatIsNotThereDoesNotStart) {
  const auto r = platform::runChild({"muxbrisk-no-such-program"}, [](std::string_view) {});
  EXPECT_FALSE(r.started);
}

}  // namespace
