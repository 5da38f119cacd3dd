#include "cli/make_output.h"

#include <algorithm>
#include <cstdlib>

#include "cli/ffmpeg_run.h"
#include "cli/output_place.h"
#include "platform/files.h"

namespace cli {

std::string jobLabel(const Job& job) { return std::to_string(job.number) + " " + job.name; }

MakeResult makeOutput(const JobCommand& command, const Preflight& p, const media::FfmpegArgs& args, bool overwrite,
                      const std::function<void(double)>& progress, const std::atomic<bool>* stop) {
  MakeResult r;
  if (!overwrite && platform::fileExists(args.output)) {
    r.made = Made::exists;
    return r;
  }
  double total = 0;
  if (!p.probes.empty() && p.probes[0].format.count("duration"))
    total = std::atof(p.probes[0].format.at("duration").c_str());
  const RunOutcome run = runFfmpeg(
      p.argv, args.outputAt + 1,
      [&](double seconds) {
        if (total > 0) progress(std::min(seconds / total, 1.0));
      },
      stop);
  if (!run.started) {
    r.made = Made::notStarted;
    return r;
  }
  if (run.stopped) {
    r.made = Made::stopped;
    return r;
  }
  if (!run.succeeded) {
    r.made = Made::ffmpegFailed;
    r.detail = run.errors;
    return r;
  }
  media::FfprobeProber ffprobe;
  const media::Verified verified =
      media::verifyPartial(run.partial, media::planOutput(args, p.probes), media::containerOf(args.output), ffprobe);
  r.rows = verified.rows;
  switch (verified.result) {
    case media::Verified::Result::matches:
      break;
    case media::Verified::Result::missing:
    case media::Verified::Result::unreadable:
      r.made = Made::unreadable;
      r.detail = verified.detail;
      return r;
    case media::Verified::Result::differs:
      r.made = Made::differs;
      return r;
  }
  if (!placeOutput(run.partial, args.output, overwrite, jobLabel(command.job), command.command, r.detail)) {
    r.made = Made::notPlaced;
    return r;
  }
  r.made = Made::done;
  return r;
}

}  // namespace cli
