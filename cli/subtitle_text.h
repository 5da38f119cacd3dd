#pragma once
// Text subtitles that are not UTF-8, made readable for ffmpeg without
// touching the user's file: a subtitle ffmpeg decodes gets "-sub_charenc
// GB18030", "BIG5", "CP932"... before its input; one it copies as it is, and
// UTF-16 that the ffmpeg at hand misreads, is replaced by a UTF-8 copy beside
// the output, under a temporary name (partialNameFor) that is removed after
// the run. Only an encoding the check told with confidence is converted.
#include <string>
#include <vector>

#include "cli/preflight.h"
#include "media/ffmpeg_plan.h"
#include "platform/file_claim.h"

namespace cli {

struct SubtitleFix {
  std::vector<std::string> argv;    // the program and its arguments (GBK), mended
  size_t outputAt = 0;              // the output's index in argv
  std::vector<std::string> copies;  // the UTF-8 copies made; the caller removes them
  std::vector<platform::FileClaim> claims;  // the copies, marked as this run's
  std::string error;                // UTF-8: why a copy could not be made
};

// `p.argv` with every text subtitle input of `p.encodings` made readable.
// The copies go beside `output`. On failure `error` is set and no copy stays.
SubtitleFix readableSubtitles(const Preflight& p, const media::FfmpegArgs& args, const std::string& output);

}  // namespace cli
