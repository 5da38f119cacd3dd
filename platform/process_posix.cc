#include <cstdlib>
#include <mutex>

#include "platform/encoding.h"
#include "platform/posix/batch_runner.h"
#include "platform/posix/command_line.h"
#include "platform/posix/spawn.h"
#include "platform/process.h"

namespace platform {
namespace posix {
namespace {

std::mutex runnerMutex;
std::string runnerOverride;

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

}  // namespace posix

bool startProgram(const std::string& commandLine, bool wait, int showMode) {
  const posix::LaunchPlan plan = posix::planLaunch(commandLine);
  const bool hidden = showMode <= 1;
  std::vector<std::string> argv;
  if (plan.batch) {
    const std::string runner = posix::batchRunnerPath();
    if (runner.empty()) return false;
    const std::string terminal = hidden ? std::string() : posix::findTerminal();
    if (!terminal.empty()) argv = {terminal, "-e"};
    argv.push_back(runner);
    // A terminal emulator may start its command elsewhere (a terminal server
    // does): the interpreter is told where to run.
    const std::string cwd = posix::currentDirectory();
    if (!cwd.empty()) argv.insert(argv.end(), {posix::kBatchDirectoryOption, cwd});
    argv.push_back(gbkToUtf8(plan.batchFile));
  } else {
    for (const auto& word : plan.words) argv.push_back(gbkToUtf8(word));
  }
  if (argv.empty()) return false;

  posix::SpawnOptions options;
  options.stdinFromNull = hidden;
  const pid_t pid = posix::spawnProcess(argv, options);
  if (pid < 0) return false;
  if (wait) {
    posix::waitForExit(pid);
  } else {
    posix::reapInBackground(pid);
  }
  return true;
}

}  // namespace platform
