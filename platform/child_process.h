#pragma once
// Running a console program to its end and reading what it writes: the
// console program's ffprobe and ffmpeg.
#include <atomic>
#include <chrono>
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
  bool timedOut = false; // it ran past `limit` and was ended
};

// Runs argv (GBK; a bare argv[0] is looked up in PATH) with standard input
// from nothing and waits for it to end. Each piece of its standard output
// goes to `onOutput` as it arrives (on the calling thread); standard error is
// collected, up to the program's end: a process it left behind that still
// holds its output does not keep the run waiting. Safe to call from several
// threads at once: no child inherits another child's pipes. When `stop` is
// given and becomes true, the program is ended (Linux: SIGTERM, then SIGKILL
// when it has not ended a few seconds later; Windows: TerminateProcess) and
// runChild returns once it has. A program that runs longer than a non-zero
// `limit` (one that stops answering) is ended the same way, and `timedOut`
// says so.
ChildResult runChild(const std::vector<std::string>& argv, const std::function<void(std::string_view)>& onOutput,
                     const std::atomic<bool>* stop = nullptr,
                     std::chrono::milliseconds limit = std::chrono::milliseconds(0));

}  // namespace platform
