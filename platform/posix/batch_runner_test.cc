// The batch interpreter program on real batch files (GBK, CR LF).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/posix/posix_test_util.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::exists;
using testing::readBytes;
using testing::ScratchDir;
using testing::writeBytes;

// The interpreter program every test runs unless it passes another path.
const std::string kRunner = MUXBRISK_BATCH_RUNNER;

// Gives the UTF-8 bytes of a u8 literal as a std::string, so expected output written in Chinese
// compares with the raw bytes the program prints.
std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

struct RunResult {
  int status = -1;
  std::string output;
};

// Reads `fd` until end of file or `limit`; false on timeout.
bool drain(int fd, std::string& out, std::chrono::milliseconds limit) {
  // A fixed deadline, so time spent in reads and wakeups counts against the one limit.
  const auto end = std::chrono::steady_clock::now() + limit;
  char buf[4096];
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    // A poll timeout or interruption loops back to recompute the time left, and the check above
    // ends the loop once the deadline has passed.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return true;  // end of file, or EIO once a pty's child is gone
    out.append(buf, static_cast<size_t>(n));
  }
}

// Runs the interpreter program on `file` in `dir`, without a terminal.
RunResult runBatchFile(const std::string& dir, const std::string& file, const std::string& runner = kRunner) {
  // One pipe takes both stdout and stderr, so messages and output arrive in a single string in the
  // order written.
  int pipeFds[2];
  EXPECT_EQ(pipe(pipeFds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  // Standard input comes from /dev/null, so the child has no terminal and Pause must return at
  // once.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  pid_t pid = -1;
  char* argv[] = {const_cast<char*>(runner.c_str()), const_cast<char*>(file.c_str()), nullptr};
  EXPECT_EQ(posix_spawn(&pid, runner.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Without closing the parent's write end, drain would never see end of file and would always run
  // until the timeout.
  close(pipeFds[1]);
  RunResult r;
  // On timeout the child is killed so that waitpid below cannot block forever.
  if (!drain(pipeFds[0], r.output, 20s)) kill(pid, SIGKILL);
  close(pipeFds[0]);
  waitpid(pid, &r.status, 0);
  return r;
}

class BatchRunner : public ::testing::Test {
 protected:
  ScratchDir dir;
};

TEST_F(BatchRunner, PauseWithoutTerminalReturnsAtOnce) {
  writeBytes(dir / "p.bat", "@echo off\r\necho before\r\nPause\r\necho after\r\n");
  const RunResult r = runBatchFile(dir.path(), "p.bat");
  EXPECT_EQ(r.status, 0);
  // Without a terminal the prompt is still printed, followed by a line end, and the script goes
  // on.
  EXPECT_EQ(r.output, "before\n" + utf8(u8"请按任意键继续. . .") + "\nafter\n");
}

TEST_F(BatchRunner, PauseOnATerminalWaitsForOneKey) {
  writeBytes(dir / "p.bat", "@echo off\r\nPause\r\necho after\r\n");
  int master = -1;
  // The child gets a pseudo-terminal as its terminal, so waitForKey really waits for input.
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.path().c_str()) == 0) execl(kRunner.c_str(), kRunner.c_str(), "p.bat", nullptr);
    // _exit skips the test process's exit handlers in the forked child; 127 marks a failed chdir
    // or exec.
    _exit(127);
  }
  std::string seen;
  const std::string prompt = utf8(u8"请按任意键继续. . .");
  char buf[256];
  // Polls the pty in 10 ms steps until the prompt appears, collecting everything read for the
  // failure message.
  ASSERT_TRUE(eventually([&] {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10) > 0) {
      const ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) seen.append(buf, static_cast<size_t>(n));
    }
    return seen.find(prompt) != std::string::npos;
  })) << seen;
  // Still waiting for the key a while later.
  std::this_thread::sleep_for(200ms);
  int status = 0;
  // WNOHANG returns 0 while the child still runs, which shows Pause is blocking.
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0);
  // One byte with no line end is enough to end the pause.
  ASSERT_EQ(write(master, "k", 1), 1);
  drain(master, seen, 10s);
  close(master);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(status, 0);
  EXPECT_NE(seen.find("after"), std::string::npos) << seen;
  // The key itself is not echoed.
  EXPECT_EQ(seen.find('k'), std::string::npos) << seen;
}

// Starts a 60-second sleep, as another user when asUser differs; setgid comes before setuid
// because after dropping root the group can no longer change, and 126 marks that failure.
pid_t startSleeper(const std::string& exe, uid_t asUser) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (asUser != getuid() && (setgid(asUser) != 0 || setuid(asUser) != 0)) _exit(126);
    execl(exe.c_str(), exe.c_str(), "60", nullptr);
    _exit(127);
  }
  return pid;
}

bool endedBySigkill(pid_t pid) {
  int status = 0;
  const bool ended = eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; });
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST_F(BatchRunner, TaskkillEndsOnlyThisUsersProcessesOfThatName) {
  // The pid in the name gives a process name no other test run shares.
  const std::string name = "mxk" + std::to_string(getpid());
  const std::string exe = dir / name;
  std::filesystem::copy_file("/bin/sleep", exe);
  // Readable and executable for others, so the sleeper started as uid 65534 can exec it.
  chmod(dir.path().c_str(), 0755);
  chmod(exe.c_str(), 0755);
  const pid_t ours = startSleeper(exe, getuid());
  const bool root = getuid() == 0;
  const pid_t theirs = root ? startSleeper(exe, 65534) : -1;
  // Waits until /proc shows the exec done and the new name in place, so Taskkill cannot run before
  // the name matches.
  ASSERT_TRUE(eventually([&] { return testing::readBytes("/proc/" + std::to_string(ours) + "/comm") == name + "\n"; }));
  if (root) {
    ASSERT_TRUE(eventually([&] { return readBytes("/proc/" + std::to_string(theirs) + "/comm") == name + "\n"; }));
  }

  // The name is given with ".exe", and the sleeper that must die is named without it.
  writeBytes(dir / "k.bat", "@echo off\r\nTaskkill /f /im " + name + ".exe\r\necho done\r\n");
  const RunResult r = runBatchFile(dir.path(), "k.bat");
  EXPECT_EQ(r.output, "done\n");
  EXPECT_TRUE(endedBySigkill(ours));
  if (root) {
    int status = 0;
    // WNOHANG returning 0 means the other user's sleeper is still running.
    EXPECT_EQ(waitpid(theirs, &status, WNOHANG), 0) << "another user's process was ended";
    kill(theirs, SIGKILL);
    waitpid(theirs, &status, 0);
  }
}

TEST_F(BatchRunner, TaskkillNeverEndsTheInterpreterItself) {
  const std::string name = "mxs" + std::to_string(getpid());
  std::filesystem::copy_file(kRunner, dir / name);
  chmod((dir / name).c_str(), 0755);
  writeBytes(dir / "k.bat", "@echo off\r\nTaskkill /f /im " + name + "\r\necho survived\r\n");
  // The copy runs the script that kills its own name; the run must still finish with status 0 and
  // print.
  const RunResult r = runBatchFile(dir.path(), "k.bat", dir / name);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("survived"), std::string::npos) << r.output;
}

TEST_F(BatchRunner, DelOfItselfEndsTheScript) {
  writeBytes(dir / "d.bat", "@echo off\r\necho one\r\nDel %0\r\necho two\r\n");
  const RunResult r = runBatchFile(dir.path(), "d.bat");
  // Nothing after "Del %0" runs, and the file is really gone.
  EXPECT_EQ(r.output, "one\n");
  EXPECT_FALSE(exists(dir / "d.bat"));
}

TEST_F(BatchRunner, FileCommandsWorkInADirectoryWithBlanks) {
  const std::string work = dir / "my dir";
  std::filesystem::create_directories(work + "/sub");
  writeBytes(work + "/gone.txt", "x");
  writeBytes(work + "/a.txt", "a");
  writeBytes(work + "/c.txt", "c");
  writeBytes(work + "/keep.txt", "keep");
  writeBytes(work + "/sub/x.txt", "x");
  // Started detached: it outlives the interpreter, which ends at once.
  writeBytes(work + "/prog", "#!/bin/sh\nsleep 0.3\necho started > started.txt\n", 0755);
  writeBytes(work + "/prog2", "#!/bin/sh\necho started > started2.txt\n", 0755);
  writeBytes(work + "/f.bat",
             "@echo off\r\n"
             "Del %cd%\\gone.txt\r\n"
             "ren a.txt b.txt\r\n"
             "ren c.txt keep.txt\r\n"
             "ren sub\\x.txt y.txt\r\n"
             "if EXIST prog start prog\r\n"
             "if EXIST nothing start prog2\r\n"
             "echo %cd%\r\n");
  // The directory holds a blank, so %cd% and relative names must each stay one word.
  const RunResult r = runBatchFile(work, "f.bat");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(exists(work + "/gone.txt"));
  EXPECT_EQ(readBytes(work + "/b.txt"), "a");
  EXPECT_EQ(readBytes(work + "/keep.txt"), "keep");
  // "ren c.txt keep.txt" is refused because keep.txt exists, so both files keep their contents.
  EXPECT_EQ(readBytes(work + "/c.txt"), "c");
  EXPECT_TRUE(exists(work + "/sub/y.txt"));
  EXPECT_NE(r.output.find(work + "\n"), std::string::npos) << r.output;
  // prog sleeps before it writes, so the test waits for it after the interpreter has ended.
  EXPECT_TRUE(eventually([&] { return exists(work + "/started.txt"); }));
  // "nothing" does not exist, so prog2 never starts.
  EXPECT_FALSE(exists(work + "/started2.txt"));
}

TEST_F(BatchRunner, OtherLinesRunInTheShellAsUtf8AndFailuresDoNotStopTheScript) {
  writeBytes(dir / "s.bat",
             "@echo off\r\n"
             "false\r\n"
             "printf '%s' '中文' > 输出.txt\r\n"
             "echo 完成\r\n");
  const RunResult r = runBatchFile(dir.path(), "s.bat");
  // false exits 1, but the printf line after it exits 0 and is the last shell line, so the status
  // is 0.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readBytes(dir / utf8(u8"输出.txt")), utf8(u8"中文"));
  // With echo off only the echoed text appears; the shell's output went to the file.
  EXPECT_EQ(r.output, utf8(u8"完成") + "\n");
}

TEST_F(BatchRunner, MissingFileIsReported) {
  const RunResult r = runBatchFile(dir.path(), "none.bat");
  // A missing file gives a nonzero status and a message that names it.
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("none.bat"), std::string::npos);
}

}  // namespace
}  // namespace platform
