#pragma once
// What run and batch do with one command after its check: ffmpeg writes into
// a temporary file beside the output, ffprobe verifies it, and only then does
// it take the output's name (with the record of the job that made it).
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "media/ffmpeg_plan.h"
#include "cli/job_inputs.h"
#include "cli/preflight.h"
#include "media/verify.h"

namespace cli {

enum class Made {
  done,          // verified and in place
  exists,        // the output exists and `overwrite` was not given: nothing run
  notStarted,    // ffmpeg cannot be run
  ffmpegFailed,  // ffmpeg ended with an error
  stopped,       // the stop flag ended ffmpeg
  unreadable,    // ffprobe cannot read what ffmpeg wrote
  differs,       // the output's streams are not the intended ones
  notPlaced,     // the finished file cannot take the output's name
};

struct MakeResult {
  Made made = Made::notStarted;
  std::string detail;            // UTF-8: ffmpeg's or ffprobe's errors, or the reason
  std::vector<media::VerifyRow> rows;   // after a verification
};

// Runs the checked command `p` (its ffmpeg arguments read as `args`).
// `progress` gets the share of the first input's duration written so far;
// the temporary file never stays behind.
MakeResult makeOutput(const JobCommand& command, const Preflight& p, const media::FfmpegArgs& args, bool overwrite,
                      const std::function<void(double fraction)>& progress, const std::atomic<bool>* stop);

// The name of a job in its output's record: "3 NAME" (GBK).
std::string jobLabel(const Job& job);

}  // namespace cli
