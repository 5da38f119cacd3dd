/*
 * Makes one job's output. It refuses an existing output or one that is also an input, runs ffmpeg
 * into a partial file with progress, verifies the partial with ffprobe and only then places it at
 * the output path. The steps run in that order and each failure returns early with its Made value,
 * so r.made names the first step that failed. rows are filled only once verification has returned.
 * The subtitle copies made for ffmpeg are deleted as soon as it ends, whatever its result.
 */
#include "cli/make_output.h"

#include <algorithm>
#include <cstdlib>

#include "cli/ffmpeg_run.h"
#include "cli/output_place.h"
#include "cli/subtitle_text.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace cli {

std::string jobLabel(const Job& job) { return std::to_string(job.number) + " " + job.name; }

namespace {

// "-disposition:s:K forced" for each subtitle stream the command takes from
// a forced subtitle file, keeping a default flag the command sets.
std::vector<std::string> forcedDispositions(const JobCommand& command, const media::FfmpegArgs& args,
                                            const std::vector<media::Probe>& probes) {
  std::vector<std::string> extra;
  if (command.forced.empty()) return extra;
  const media::Plan plan = media::planOutput(args, probes);
  // K counts the subtitle streams of the planned output and is taken before the input check, so
  // the third planned subtitle is s:2 even when the first two come from other files. Inputs match
  // the forced list by exact path string.
  int subtitle = 0;
  for (const media::PlannedStream& s : plan.streams) {
    if (s.type != "subtitle") continue;
    const int k = subtitle++;
    if (s.input < 0 || s.input >= static_cast<int>(args.inputs.size())) continue;
    if (std::find(command.forced.begin(), command.forced.end(), args.inputs[s.input]) == command.forced.end()) continue;
    extra.push_back("-disposition:s:" + std::to_string(k));
    // A disposition option replaces the stream's flags, so a stream planned as default gets
    // "default+forced" to keep that flag.
    extra.push_back(s.isDefault == 1 ? "default+forced" : "forced");
  }
  return extra;
}

}  // namespace

MakeResult makeOutput(const JobCommand& command, const Preflight& p, const media::FfmpegArgs& args, bool overwrite,
                      const std::function<void(double)>& progress, const std::atomic<bool>* stop) {
  MakeResult r;
  // Without overwrite, an existing output ends the call before any probe, copy or run.
  if (!overwrite && platform::pathExists(args.output)) {
    r.made = Made::exists;
    return r;
  }
  // Never over one of the inputs, not even with --force and --overwrite:
  // ffmpeg would write over what it reads.
  for (const std::string& input : args.inputs)
    if (platform::sameFile(input, args.output)) {
      r.made = Made::notPlaced;
      r.detail = "the output '" + platform::gbkToUtf8(args.output) + "' is one of the inputs; nothing was run";
      return r;
    }
  double total = 0;
  // Progress needs the first input's duration. Without it, total stays 0 and the callback is never
  // called.
  if (!p.probes.empty() && p.probes[0].format.count("duration"))
    total = std::atof(p.probes[0].format.at("duration").c_str());
  SubtitleFix subtitles = readableSubtitles(p, args, args.output);
  if (!subtitles.error.empty()) {
    r.made = Made::notPlaced;
    r.detail = subtitles.error;
    return r;
  }
  const std::vector<std::string> forced = forcedDispositions(command, args, p.probes);
  // The forced options go just before the output, at outputAt, which then moves past them so that
  // runFfmpeg still finds the output there.
  subtitles.argv.insert(subtitles.argv.begin() + static_cast<long>(subtitles.outputAt), forced.begin(), forced.end());
  subtitles.outputAt += forced.size();
  const RunOutcome run = runFfmpeg(
      subtitles.argv, subtitles.outputAt,
      [&](double seconds) {
        if (total > 0) progress(std::min(seconds / total, 1.0));
      },
      stop);
  for (const std::string& copy : subtitles.copies) platform::deleteFile(copy);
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
  media::FfprobeProber ffprobe(stop);
  const media::Verified verified =
      media::verifyPartial(run.partial, media::planOutput(args, p.probes), media::containerOf(args.output), ffprobe);
  // A stop asked for while ffprobe verifies (in a terminal Ctrl+C reaches
  // ffprobe too) ends the run as stopped: an output not yet verified is not
  // kept, and not called unreadable.
  if (stop && stop->load()) {
    platform::deleteFile(run.partial);
    r.made = Made::stopped;
    return r;
  }
  r.rows = verified.rows;
  // Only matches falls through to placement. A missing and an unreadable result are both reported
  // as unreadable, with verify's detail.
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
