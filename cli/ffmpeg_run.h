#pragma once
// Running a composed command's ffmpeg directly, with its progress, and never
// leaving a broken output behind.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace cli {

struct RunOutcome {
  bool started = false;
  bool succeeded = false;
  std::string errors;         // ffmpeg's standard error
  bool removedBroken = false; // a failed run's output was removed
};

// Runs argv (GBK, as split from the command) with "-progress pipe:1 -nostats
// -v error"
// added after the program's name. `onProgress` gets the seconds of output
// written so far. After a failure the output is removed when this run made
// or changed it.
RunOutcome runFfmpeg(const std::vector<std::string>& argv, const std::string& output,
                     const std::function<void(double seconds)>& onProgress);

// A GBK path as the file system names it.
std::filesystem::path nativePath(const std::string& gbk);

// A progress bar for a terminal line: "[#####.....]  50%".
std::string progressBar(double fraction, int cells = 30);

}  // namespace cli
