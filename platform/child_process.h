#pragma once
// Running a console program to its end and reading what it writes: the
// console program's ffprobe and ffmpeg.
#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ChildResult {
  bool started = false;  // false: the program could not be started
  int exitCode = -1;     // its exit code; -1 when a signal ended it
  std::string errors;    // all it wrote to standard error
  bool stopped = false;  // `stop` was set and the program was ended
};

// Runs argv (GBK; a bare argv[0] is looked up in PATH) with standard input
// from nothing and waits for it to end. Each piece of its standard output
// goes to `onOutput` as it arrives (on the calling thread); standard error is
// collected. Safe to call from several threads at once: no child inherits
// another child's pipes. When `stop` is given and becomes true, the program
// is ended (Linux: SIGTERM, then SIGKILL when it has not ended a few seconds
// later; Windows: TerminateProcess) and runChild returns once it has.
ChildResult runChild(const std::vector<std::string>& argv, const std::function<void(std::string_view)>& onOutput,
                     const std::atomic<bool>* stop = nullptr);

}  // namespace platform
