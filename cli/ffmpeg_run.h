#pragma once
// Running a composed command's ffmpeg directly, with its progress, into a
// temporary file beside the output, so that nothing half-written ever bears
// the output's name.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_claim.h"

namespace cli {

struct RunOutcome {
  bool started = false;
  bool succeeded = false;
  bool stopped = false;  // the stop flag ended ffmpeg
  std::string errors;    // ffmpeg's standard error
  std::string partial;   // GBK: the temporary file; it exists only after success
  // The temporary file marked as this run's, so that no other run's clean-up
  // takes it (removeLeftovers); held until the caller lets it go.
  platform::FileClaim claim;
};

// Runs argv (GBK, as split from the command) with "-progress pipe:1 -nostats
// -v error -y" added after the program's name (-y as the temporary file is
// made, and claimed, before ffmpeg starts) and its output argument,
// argv[outputAt], replaced by a fresh temporary name beside the output
// (partialNameFor); a -n of the command is left out. `onProgress` gets the seconds of output written so far.
// When `stop` becomes true ffmpeg is ended. After a failure or a stop the
// temporary file is removed.
RunOutcome runFfmpeg(const std::vector<std::string>& argv, size_t outputAt,
                     const std::function<void(double seconds)>& onProgress, const std::atomic<bool>* stop = nullptr);

// A progress bar for a terminal line: "[#####.....]  50%".
std::string progressBar(double fraction, int cells = 30);

// batch's line on a terminal `columns` wide: the bar of all videos together,
// how many of `total` are finished and failed, and "interrupted" once Ctrl+C
// stopped the run. The bar shrinks, then goes, so that the line never wraps;
// the line is padded to the width so that nothing of a longer one is left.
std::string batchProgressLine(double fraction, int finished, int failed, int total, bool interrupted,
                              int columns);

}  // namespace cli
