/*
 * Implements startProgram on Linux. planLaunch decides whether the command line is a batch run. A
 * batch run gets an interpreter found beside the program, unless a test pins one under a mutex,
 * and optionally a terminal. Any other command line has its words converted from GBK and spawned
 * directly. The caller either waits for the child or hands it to a background reaper.
 */
#include <mutex>
#include <vector>

#include "platform/encoding.h"
#include "platform/posix/batch_runner.h"
#include "platform/posix/command_line.h"
#include "platform/posix/terminal.h"
#include "platform/posix/spawn.h"
#include "platform/process.h"

namespace platform {
namespace posix {
namespace {

std::mutex runnerMutex;
// Empty means no override, so setBatchRunnerPath("") restores the search.
std::string runnerOverride;

}  // namespace

std::string batchRunnerPath() {
  {
    std::lock_guard lock(runnerMutex);
    if (!runnerOverride.empty()) return runnerOverride;
  }
  const std::string self = ownExecutable();
  const size_t slash = self.rfind('/');
  // Without a '/' in the executable path, which includes an unreadable /proc/self/exe, no folder
  // can be derived.
  if (slash == std::string::npos) return {};
  const std::string programDir = self.substr(0, slash + 1);
  // Beside the program in a build or portable folder; an installed program
  // in .../bin finds it in .../lib/muxbrisk/.
  for (const std::string& candidate : {programDir + kBatchRunnerName,
                                       programDir + "../lib/muxbrisk/" + kBatchRunnerName}) {
    // Each candidate contains '/', so findExecutable checks it as given; "../" is not normalized
    // away.
    if (std::string found = findExecutable(candidate); !found.empty()) return found;
  }
  return {};
}

void setBatchRunnerPath(std::string utf8Path) {
  std::lock_guard lock(runnerMutex);
  runnerOverride = std::move(utf8Path);
}

std::vector<std::string> batchRunArguments(const std::string& terminal, const std::string& runner,
                                           const std::string& folder, const std::string& file) {
  std::vector<std::string> argv;
  // With a terminal, the interpreter becomes the command after "-e"; without one, it is argv[0].
  if (!terminal.empty()) argv = {terminal, "-e"};
  argv.push_back(runner);
  // A terminal emulator may start its command elsewhere (a terminal server
  // does): the interpreter is told where to run.
  if (!folder.empty()) argv.insert(argv.end(), {kBatchDirectoryOption, folder});
  argv.push_back(file);
  return argv;
}

}  // namespace posix

bool startProgram(const std::string& commandLine, bool wait, int showMode, const std::string& batchFolder) {
  const posix::LaunchPlan plan = posix::planLaunch(commandLine);
  // Mode 1, and anything below it, is hidden.
  const bool hidden = showMode <= 1;
  std::vector<std::string> argv;
  if (plan.batch) {
    const std::string runner = posix::batchRunnerPath();
    if (runner.empty()) return false;
    // A hidden run never consults the terminal search or its override.
    const std::string terminal = hidden ? std::string() : posix::findTerminal();
    // An explicit folder arrives in GBK and is converted; otherwise the interpreter is told this
    // process's current folder.
    const std::string cwd = batchFolder.empty() ? posix::currentDirectory() : gbkToUtf8(batchFolder);
    argv = posix::batchRunArguments(terminal, runner, cwd, gbkToUtf8(plan.batchFile));
  } else {
    for (const auto& word : plan.words) argv.push_back(gbkToUtf8(word));
  }
  // A blank command line plans no words, which gives false before any spawn.
  if (argv.empty()) return false;

  posix::SpawnOptions options;
  // The child never gets a new session or redirected output; only standard input depends on the
  // mode.
  options.stdinFromNull = hidden;
  const pid_t pid = posix::spawnProcess(argv, options);
  if (pid < 0) return false;
  // The exit status is discarded: once started, the result is true whatever the program's exit
  // code.
  if (wait)
    posix::waitForExit(pid);
  else
    posix::reapInBackground(pid);
  return true;
}

}  // namespace platform
