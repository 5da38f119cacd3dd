#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/encoding.h"
#include "platform/posix/batch_runner.h"
#include "platform/posix/command_line.h"
#include "platform/posix/run_report.h"
#include "platform/posix/spawn.h"
#include "platform/process.h"

namespace platform {
namespace posix {
namespace {

std::mutex runnerMutex;
std::string runnerOverride;
RunEndReport endReport;

// Programs started without waiting, by command line: whether the last one
// started with each line still runs.
using RunningFlag = std::shared_ptr<std::atomic<bool>>;
std::map<std::string, RunningFlag> started;
// The file the next run of a command line makes (nameRunOutput).
std::map<std::string, std::string> outputs;

RunningFlag noteStarted(const std::string& commandLine) {
  auto flag = std::make_shared<std::atomic<bool>>(true);
  std::lock_guard lock(runnerMutex);
  started[commandLine] = flag;
  return flag;
}

// Whether some process holds the batch interpreter's lock on the file.
bool batchFileLocked(const std::string& gbkPath) {
  const int fd = open(gbkToUtf8(gbkPath).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return locked;
}

// Output kept of a run without a console: enough for its last lines.
constexpr size_t kKeptOutput = 64 * 1024;
constexpr size_t kReportedLines = 8;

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

// Waits for the run, reads the end of its output and reports how it ended.
void waitAndReport(pid_t pid, int output, const RunEndReport& report, const RunningFlag& running,
                   const std::string& madeFile) {
  const int status = waitForExit(pid);
  *running = false;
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
  RunEnd end;
  end.killed = status >= 0 && WIFSIGNALED(status);
  end.exitCode = status < 0 ? -1 : end.killed ? WTERMSIG(status) : WEXITSTATUS(status);
  end.lastLines = lastLines(kept, kReportedLines);
  end.output = madeFile;
  report(end);
}

bool hasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// The terminal emulator for a shown console, or empty.
std::string findTerminal() {
  if (!hasDisplay()) return {};
  std::string found = findExecutable("x-terminal-emulator");
  if (found.empty()) {
    const char* preferred = std::getenv("TERMINAL");
    if (preferred && *preferred) found = findExecutable(preferred);
  }
  if (found.empty()) found = findExecutable("xterm");
  return found;
}

}  // namespace

std::string batchRunnerPath() {
  {
    std::lock_guard lock(runnerMutex);
    if (!runnerOverride.empty()) return runnerOverride;
  }
  const std::string self = ownExecutable();
  const size_t slash = self.rfind('/');
  if (slash == std::string::npos) return {};
  const std::string programDir = self.substr(0, slash + 1);
  // Beside the program in a build or portable folder; an installed program
  // in .../bin finds it in .../lib/muxbrisk/.
  for (const std::string& candidate : {programDir + kBatchRunnerName,
                                       programDir + "../lib/muxbrisk/" + kBatchRunnerName}) {
    if (std::string found = findExecutable(candidate); !found.empty()) return found;
  }
  return {};
}

void setBatchRunnerPath(std::string utf8Path) {
  std::lock_guard lock(runnerMutex);
  runnerOverride = std::move(utf8Path);
}

void setRunEndReport(RunEndReport report) {
  std::lock_guard lock(runnerMutex);
  endReport = std::move(report);
}

RunEndReport runEndReport() {
  std::lock_guard lock(runnerMutex);
  return endReport;
}

std::string lastLines(std::string_view output, size_t count, size_t width) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(start, end - start);
    if (line.find_first_not_of(" \t") != std::string_view::npos) lines.push_back(line);
    start = end + 1;
  }
  std::string out;
  for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.size() > width) {
      size_t cut = line.size() - width;
      while (cut < line.size() && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) ++cut;
      line.remove_prefix(cut);
    }
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

std::string runEndCaption() { return "----> 运行结束 <----"; }

std::string runEndMessage(const RunEnd& end) {
  std::string text = end.killed              ? "命令被中止（信号 " + std::to_string(end.exitCode) + "）。"
                     : end.exitCode == 0     ? "命令已运行完毕（退出码 0）。"
                                             : "命令运行失败（退出码 " + std::to_string(end.exitCode) + "）。";
  if (!end.killed && end.exitCode == 0 && !end.output.empty()) text += "\r\n输出文件：" + end.output;
  if (!end.lastLines.empty()) {
    std::string lines = utf8ToGbk(end.lastLines);
    std::string crlf;
    for (char c : lines) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    text += "\r\n\r\n最后的输出：\r\n" + crlf;
  }
  return text;
}

}  // namespace posix

bool startProgram(const std::string& commandLine, bool wait, int showMode, const std::string& batchFolder) {
  const posix::LaunchPlan plan = posix::planLaunch(commandLine);
  const bool hidden = showMode <= 1;
  std::vector<std::string> argv;
  posix::RunEndReport report;
  if (plan.batch) {
    const std::string runner = posix::batchRunnerPath();
    if (runner.empty()) return false;
    const std::string terminal = hidden ? std::string() : posix::findTerminal();
    if (!terminal.empty()) argv = {terminal, "-e"};
    // Shown on a display that has no terminal emulator: the output is
    // gathered and the window is told how the run ended.
    if (!hidden && terminal.empty() && posix::hasDisplay()) report = posix::runEndReport();
    argv.push_back(runner);
    // A terminal emulator may start its command elsewhere (a terminal server
    // does): the interpreter is told where to run.
    const std::string cwd = batchFolder.empty() ? posix::currentDirectory() : gbkToUtf8(batchFolder);
    if (!cwd.empty()) argv.insert(argv.end(), {posix::kBatchDirectoryOption, cwd});
    argv.push_back(gbkToUtf8(plan.batchFile));
  } else {
    for (const auto& word : plan.words) argv.push_back(gbkToUtf8(word));
  }
  if (argv.empty()) return false;

  posix::SpawnOptions options;
  options.stdinFromNull = hidden;
  if (report) {
    // Nobody can answer a question such as ffmpeg's "Overwrite? [y/N]": the
    // run gets no console input, and the question and its outcome show in
    // the report.
    const int output = posix::unnamedOutputFile();
    if (output < 0) return false;
    options.stdinFromNull = true;
    options.outputTo = output;
    const pid_t pid = posix::spawnProcess(argv, options);
    if (pid < 0) {
      close(output);
      return false;
    }
    std::string madeFile;
    {
      std::lock_guard lock(posix::runnerMutex);
      madeFile = posix::outputs[commandLine];
    }
    std::thread reporter(posix::waitAndReport, pid, output, std::move(report), posix::noteStarted(commandLine),
                         std::move(madeFile));
    if (wait)
      reporter.join();
    else
      reporter.detach();
    return true;
  }
  const pid_t pid = posix::spawnProcess(argv, options);
  if (pid < 0) return false;
  if (wait) {
    posix::waitForExit(pid);
  } else {
    std::thread([pid, running = posix::noteStarted(commandLine)] {
      posix::waitForExit(pid);
      *running = false;
    }).detach();
  }
  return true;
}

void nameRunOutput(const std::string& commandLine, std::string output) {
  std::lock_guard lock(posix::runnerMutex);
  posix::outputs[commandLine] = std::move(output);
}

bool startedProgramRunning(const std::string& commandLine) {
  {
    std::lock_guard lock(posix::runnerMutex);
    const auto found = posix::started.find(commandLine);
    if (found == posix::started.end()) return false;
    if (*found->second) return true;
  }
  const posix::LaunchPlan plan = posix::planLaunch(commandLine);
  return plan.batch && posix::batchFileLocked(plan.batchFile);
}

// The end of a run is reported by the run itself where anyone can learn it
// (posix/run_report.h); a terminal emulator may hand the run to a server of
// its own, whose end is not followed.
std::optional<int> startedProgramExitCode(const std::string&) { return std::nullopt; }

}  // namespace platform
