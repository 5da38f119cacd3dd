#include "cli/ffmpeg_run.h"

#include <algorithm>
#include <cstdlib>

#include "cli/output_place.h"
#include "media/ffmpeg_plan.h"
#include "platform/child_process.h"
#include "platform/files.h"

namespace cli {

RunOutcome runFfmpeg(const std::vector<std::string>& argv, size_t outputAt,
                     const std::function<void(double)>& onProgress, const std::atomic<bool>* stop) {
  RunOutcome outcome;
  std::vector<std::string> args = argv;
  outcome.partial = media::partialNameFor(argv[outputAt]);
  outcome.claim = platform::FileClaim(outcome.partial);
  args[outputAt] = outcome.partial;
  // A template's -n would make ffmpeg refuse the temporary file it is to
  // write (and refuse -y beside it). What -n protects, an existing output,
  // the check has already refused unless --overwrite was given.
  if (const auto read = media::readFfmpegArgs({args.begin() + 1, args.end()}))
    for (auto at = read->keepAt.rbegin(); at != read->keepAt.rend(); ++at) args.erase(args.begin() + 1 + *at);
  const std::string watch[] = {"-progress", "pipe:1", "-nostats", "-v", "error", "-y"};
  args.insert(args.begin() + 1, std::begin(watch), std::end(watch));

  std::string pending;
  auto result = platform::runChild(
      args,
      [&](std::string_view piece) {
        pending += piece;
        for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
          const std::string line = pending.substr(0, nl);
          const std::string key = "out_time_us=";
          if (line.rfind(key, 0) != 0) continue;
          // "N/A" before the first frame.
          const char* text = line.c_str() + key.size();
          char* end = nullptr;
          const double us = std::strtod(text, &end);
          if (end != text) onProgress(us / 1e6);
        }
      },
      stop);
  outcome.started = result.started;
  outcome.errors = result.errors;
  outcome.succeeded = result.started && !result.stopped && result.exitCode == 0;
  // In a terminal Ctrl+C reaches ffmpeg too, which may end on its own before
  // the flag is seen: a failure after the flag was set is a stop.
  outcome.stopped = result.stopped || (!outcome.succeeded && stop && stop->load());
  if (!outcome.succeeded) {
    platform::deleteFile(outcome.partial);
    outcome.claim.release();
  }
  return outcome;
}

std::string progressBar(double fraction, int cells) {
  fraction = std::clamp(fraction, 0.0, 1.0);
  const int full = static_cast<int>(fraction * cells + 0.5);
  return "[" + std::string(full, '#') + std::string(cells - full, '.') + "] " +
         std::to_string(static_cast<int>(fraction * 100 + 0.5)) + "%";
}

std::string batchProgressLine(double fraction, int finished, int failed, int total, bool interrupted,
                              int columns) {
  const size_t width = columns > 1 ? static_cast<size_t>(columns - 1) : 0;  // the last column would wrap
  std::string counts = "  " + std::to_string(finished) + "/" + std::to_string(total) + " finished, " +
                       std::to_string(failed) + " failed";
  if (interrupted) counts += ", interrupted";
  // "[" cells "] " and up to "100%".
  const size_t barFrame = 7;
  const size_t room = width > counts.size() + barFrame ? width - counts.size() - barFrame : 0;
  std::string line = room >= 5 ? progressBar(fraction, static_cast<int>(std::min<size_t>(room, 30))) + counts
                               : counts.substr(2);
  line.resize(width, ' ');
  return line;
}

}  // namespace cli
