// Linux: one FF.bat serves every run, one run at a time. The batch
// interpreter holds a shared lock on the file for as long as it runs it;
// this program holds one too from the start until the process it started
// (the interpreter, or a terminal emulator) ends, so the file counts as held
// from the first moment, and a terminal that hands the run to a server of
// its own and ends at once leaves the interpreter's lock to say when the run
// ends.
#include "platform/console_run.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/batch_file.h"
#include "platform/encoding.h"
#include "platform/posix/batch_runner.h"
#include "platform/posix/spawn.h"
#include "platform/posix/terminal.h"
#include "text/last_lines.h"

namespace platform {
namespace {

// Output kept of a run without a console: enough for its last lines.
constexpr size_t kKeptOutput = 64 * 1024;
constexpr size_t kReportedLines = 8;

int openBatchFile(const std::string& gbkPath) {
  return open(gbkToUtf8(gbkPath).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
}

// Whether some process holds a lock on the file.
bool batchFileLocked(const std::string& gbkPath) {
  const int fd = openBatchFile(gbkPath);
  if (fd < 0) return false;
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return locked;
}

// How long a terminal emulator may take to start the interpreter once it
// has ended itself, in steps of kStartStep.
constexpr int kStartSteps = 1200;
constexpr std::chrono::milliseconds kStartStep(50);

// Returns once the interpreter has taken the run's batch file (its start
// mark is gone), or once it can no longer be expected to; the mark is gone
// either way.
void waitForTheRunToStart(const std::string& gbkMark) {
  const std::string mark = gbkToUtf8(gbkMark);
  for (int i = 0; i < kStartSteps && access(mark.c_str(), F_OK) == 0; ++i) std::this_thread::sleep_for(kStartStep);
  unlink(mark.c_str());
}

// Returns once no process holds a lock on the file.
void waitUntilUnlocked(const std::string& gbkPath) {
  const int fd = openBatchFile(gbkPath);
  if (fd < 0) return;
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  close(fd);
}

// A file without a name for a run's output: the run goes on writing to it
// even when this program ends first (a pipe would end it). Appended to, so
// the run's writes and our reads never share a position.
int unnamedOutputFile() {
  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/muxbrisk-run-XXXXXX";
  const int fd = mkostemp(name.data(), O_APPEND | O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

// The last lines of the output file, which it closes.
std::string lastLinesOf(int output) {
  const off_t size = lseek(output, 0, SEEK_END);
  std::string kept(static_cast<size_t>(std::min<off_t>(std::max<off_t>(size, 0), kKeptOutput)), '\0');
  size_t got = 0;
  while (got < kept.size()) {
    const ssize_t n = pread(output, kept.data() + got, kept.size() - got, size - static_cast<off_t>(kept.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  kept.resize(got);
  close(output);
  return text::lastLines(kept, kReportedLines);
}

// A run in a session of its own, whose processes can be ended together:
// the interpreter is the leader of their process group. Its number is used
// only while the interpreter has not been waited for, so it never names
// another process.
struct RunGroup {
  explicit RunGroup(pid_t leader) : leader(leader) {}
  const pid_t leader;
  std::mutex mutex;
  bool waitedFor = false;
  bool stopped = false;

  void stop() {
    std::lock_guard lock(mutex);
    if (waitedFor) return;
    stopped = true;
    kill(-leader, SIGTERM);
  }
};

// How long the processes of a stopped run may outlast its interpreter
// before they are killed, in steps of kStopStep.
constexpr int kStopSteps = 100;
constexpr std::chrono::milliseconds kStopStep(50);

// Waits until the interpreter has ended, without collecting its status.
void waitForTheEnd(pid_t pid) {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
}

}  // namespace

bool ConsoleRun::showsConsole() { return !posix::findTerminal().empty(); }

bool ConsoleRun::canStart() {
  const auto path = batchFilePath();
  return !path || !batchFileLocked(*path);
}

ConsoleRun::Started ConsoleRun::start(std::string_view bytes, EndReport onEnd, bool shown) {
  Started started;
  const auto path = batchFilePath();
  if (!path) {
    started.failure = Failure::notWritten;
    started.reason = kNoPrivateTempDirectory;
    return started;
  }
  started.path = *path;
  if (batchFileLocked(*path)) {
    started.failure = Failure::busy;
    return started;
  }
  const std::string mark = *path + posix::kBatchStartMarkSuffix;
  if (!writeBatchFile(*path, bytes, started.reason) || !writeBatchFile(mark, "", started.reason)) {
    started.failure = Failure::notWritten;
    return started;
  }
  started.failure = Failure::notStarted;
  started.reason = posix::kBatchRunnerName;
  const std::string runner = posix::batchRunnerPath();
  // Nothing started: the start mark goes.
  const auto noRun = [&]() -> Started {
    unlink(gbkToUtf8(mark).c_str());
    return std::move(started);
  };
  if (runner.empty()) return noRun();
  const std::string terminal = shown ? posix::findTerminal() : std::string();
  // Shown on a display that has no terminal emulator, or shown nowhere:
  // nobody can answer a question such as ffmpeg's "Overwrite? [y/N]", so the
  // run gets no console input, and its output is gathered for the report of
  // its end. It runs in a session of its own, so that it can be stopped
  // whole.
  const bool gathered = terminal.empty() && (posix::hasDisplay() || !shown);
  posix::SpawnOptions options;
  options.stdinFromNull = gathered;
  options.newSession = gathered;
  int output = -1;
  if (gathered && (output = unnamedOutputFile()) < 0) return noRun();
  options.outputTo = output;
  const int held = openBatchFile(*path);
  if (held >= 0) flock(held, LOCK_SH);
  const pid_t pid = posix::spawnProcess(
      posix::batchRunArguments(terminal, runner, posix::currentDirectory(), gbkToUtf8(*path)), options);
  if (pid < 0) {
    if (output >= 0) close(output);
    if (held >= 0) close(held);
    return noRun();
  }
  auto follow = std::make_shared<Follow>(std::move(onEnd));
  auto group = gathered ? std::make_shared<RunGroup>(pid) : nullptr;
  std::thread([follow, pid, output, held, group, inTerminal = !terminal.empty(), file = *path, mark] {
    waitForTheEnd(pid);
    if (group) {
      std::lock_guard lock(group->mutex);
      group->waitedFor = true;
    }
    const int status = posix::waitForExit(pid);
    // A stopped run's other processes (ffmpeg) end on their own, or are
    // killed.
    if (group && group->stopped) {
      for (int i = 0; i < kStopSteps && kill(-pid, 0) == 0; ++i) std::this_thread::sleep_for(kStopStep);
      if (kill(-pid, 0) == 0) kill(-pid, SIGKILL);
    }
    // A terminal may end before the interpreter it asked for has started:
    // the file stays held until then.
    if (inTerminal)
      waitForTheRunToStart(mark);
    else
      unlink(gbkToUtf8(mark).c_str());
    if (held >= 0) close(held);
    ConsoleRunEnd end;
    end.inConsole = inTerminal;
    if (inTerminal) {
      // The terminal's own exit code says nothing of the run's.
      waitUntilUnlocked(file);
    } else {
      end.killed = status >= 0 && WIFSIGNALED(status);
      end.exitCode = status < 0 ? -1 : end.killed ? WTERMSIG(status) : WEXITSTATUS(status);
    }
    if (output >= 0) end.lastLines = lastLinesOf(output);
    follow->ended(end);
  }).detach();
  started.failure = Failure::none;
  started.reason.clear();
  std::function<void()> stopper;
  if (group) stopper = [group] { group->stop(); };
  started.run.reset(new ConsoleRun(std::move(follow), *path, std::move(stopper)));
  return started;
}

}  // namespace platform
