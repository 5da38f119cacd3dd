#pragma once
// Running a console program to its end and reading what it writes: the
// console program's ffprobe and ffmpeg.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ChildResult {
  bool started = false;  // false: the program could not be started
  int exitCode = -1;     // its exit code; -1 when a signal ended it
  std::string errors;    // all it wrote to standard error
};

// Runs argv (GBK; a bare argv[0] is looked up in PATH) with standard input
// from nothing and waits for it to end. Each piece of its standard output
// goes to `onOutput` as it arrives (on the calling thread); standard error is
// collected. Safe to call from several threads at once: no child inherits
// another child's pipes.
ChildResult runChild(const std::vector<std::string>& argv, const std::function<void(std::string_view)>& onOutput);

}  // namespace platform
