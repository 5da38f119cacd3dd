// muxbrisk-cli run: check, run ffmpeg directly with a progress bar, and
// verify the output with ffprobe.
#include "cli/interrupt.h"
#include "cli/job_inputs.h"
#include "cli/make_output.h"
#include "cli/output_place.h"
#include "cli/preflight.h"
#include "cli/subcommands.h"
#include "media/verify.h"
#include "cli/ffmpeg_run.h"
#include "cli/job_file.h"
#include "platform/console.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/path.h"

namespace cli {

const std::string kRunUsage = std::string(
    "Usage: muxbrisk-cli run JOB [INPUTS] [--output-dir DIR] [--format EXT] [--overwrite] [--force]\n"
    "                        [--fix[=all]]\n"
    "\n"
    "Checks the job's command as 'check' does and refuses on an error unless --force is\n"
    "given; then runs ffmpeg directly (no batch file; the command's words as the shell\n"
    "would split them), with a progress bar on a terminal, and verifies the output with\n"
    "ffprobe: the intended streams, languages, titles, default flags and cover against\n"
    "the actual ones, as a table. ffmpeg writes to a temporary file beside the output,\n"
    "which takes the output's name only when ffmpeg succeeded and the output is as\n"
    "intended; otherwise it is removed. A text subtitle in GBK/GB18030 or Big5 is read with\n"
    "ffmpeg's -sub_charenc; one the command copies as it is, or in UTF-16, through a UTF-8\n"
    "copy beside the output that is removed afterwards; the file itself is never changed.\n"
    "Ctrl+C, SIGTERM and SIGHUP stop ffmpeg (and ffprobe), remove the temporary files\n"
    "and end with status 130 (143 for SIGTERM, 129 for SIGHUP); an output already\n"
    "verified is kept. Temporary files a killed run left in the output's folder are\n"
    "removed (and named) by the next run there. A record beside the output (NAME_out.EXT.muxbrisk) names\n"
    "the job that made it, for 'batch'.\n"
    "Exit status: 0 when the output is as intended, 1 otherwise.\n"
    "\n") + inputOptionsHelp() + std::string(kOutputPlaceHelp) +
    "  --overwrite  replace an existing output (without it, an existing output is an error)\n"
    "  --force      run even when the check finds an error\n" + std::string(kFixHelp);

namespace {

// The last `count` lines of `text`, or all of it when it has fewer, with one line end after them.
// For "a\nb\nc\n" and 2: the trailing end is dropped (end 5), and the walk back stops at the
// second newline (at 2), which gives "b\nc\n".
std::string lastLines(const std::string& text, int count) {
  size_t at = text.size();
  while (at > 0 && (text[at - 1] == '\n' || text[at - 1] == '\r')) --at;
  const size_t end = at;
  for (int n = 0; at > 0; --at)
    if (text[at - 1] == '\n' && ++n == count) break;
  return text.substr(at, end - at) + "\n";
}

// The folder of an output path (GBK), "" for one in the current folder.
std::string folderOf(const std::string& path) {
  const size_t cut = path.find_last_of(platform::kPathSeparator);
  // With '/' as the separator, "d/a.mp4" gives "d" and "a.mp4" gives "". A separator at the very
  // start, as in "/a.mp4", gives that separator, the root, rather than "".
  return cut == std::string::npos ? "" : cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

// Tells of the temporary files of killed runs removed from a folder.
void reportLeftovers(std::string_view command, const std::vector<std::string>& removed) {
  for (const std::string& name : removed)
    err("muxbrisk-cli " + std::string(command) + ": removed '" + platform::gbkToUtf8(name) +
        "', left behind by a run that was killed\n");
}

// Runs one job in a fixed order: the check, the optional fix, the refusals, and then makeOutput
// with a progress bar. Its result becomes a message and an exit status. The existing-output
// refusal comes before the --force test, and the interrupt flag is read both after the check and
// again just before ffmpeg.
int runCommand(JobCommand command, bool force, bool overwrite, std::optional<media::CureLevel> fix) {
  stopOnInterrupt();
  Preflight p = preflight(command, overwrite);
  // The fix is printed only when no stop cut the check short.
  if (fix && !interruptFlag()) out(cureCommand(command, p, *fix, overwrite));
  // A stop during the check (in a terminal Ctrl+C reaches ffprobe too) is
  // told as a stop, not as the findings of probes it cut short.
  if (interruptFlag()) {
    err("muxbrisk-cli run: interrupted before ffmpeg started; nothing was written\n");
    return stopStatus();
  }
  if (!p.found.empty()) out(media::report(p.found));
  if (p.argv.empty()) return kFailure;
  // argv[0] is the program; only the words after it are read as ffmpeg's arguments.
  const std::vector<std::string> args(p.argv.begin() + 1, p.argv.end());
  const auto parsed = media::readFfmpegArgs(args);
  if (!parsed) return kFailure;
  const std::string output = platform::gbkToUtf8(parsed->output);
  // parsed->output is GBK, and `output` is its UTF-8 form, used only in messages.
  reportLeftovers("run", removeLeftovers(folderOf(parsed->output)));
  // An existing output is kept whatever else the check found; --force does
  // not change that.
  auto exists = [&] {
    return failure("run", "the output '" + output +
                              "' exists; give --overwrite to replace it, --output FILE for another name, or move it away");
  };
  // Tested before the check's errors, so --force never replaces an existing output.
  if (!overwrite && platform::pathExists(parsed->output)) return exists();
  if (media::anyError(p.found) && !force) {
    err("muxbrisk-cli run: not run because the check found an error (--force runs it anyway)\n");
    return kFailure;
  }
  // Read again, so a stop during leftover removal still ends the run before ffmpeg starts.
  if (interruptFlag()) {
    err("muxbrisk-cli run: interrupted before ffmpeg started; nothing was written\n");
    return stopStatus();
  }

  const bool terminal = platform::isTerminal(platform::Stream::err);
  // The percent last drawn. -1 means no bar has been drawn yet, which also decides below whether
  // the bar's line needs ending.
  int shown = -1;
  auto progress = [&](double fraction) {
    if (!terminal) return;
    // Redraws only when the whole percent changes: 0.531 and 0.539 both give 53 and draw once. The
    // "\r" lets each bar overwrite the last.
    const int percent = static_cast<int>(fraction * 100);
    if (percent == shown) return;
    shown = percent;
    err("\r" + progressBar(fraction));
  };
  const MakeResult made = makeOutput(command, p, *parsed, overwrite, progress, &interruptFlag());
  // Ends the bar's line only if a bar was drawn. On success the bar is first redrawn full, since
  // the last update may have stopped short of 100 percent.
  if (terminal && shown >= 0) err(std::string(made.made == Made::done ? "\r" + progressBar(1) : "") + "\n");
  switch (made.made) {
    case Made::done:
      out(output + "\n" + media::verifyTable(made.rows));
      return kSuccess;
    case Made::exists:
      return exists();
    case Made::notStarted:
      return failure("run", platform::gbkToUtf8(p.argv[0]) + " cannot be run (is it installed and on the PATH?)");
    case Made::stopped:
      // failure's return value is dropped; the status comes from stopStatus, which tells which
      // signal stopped the run.
      failure("run", "interrupted: stopped ffmpeg making '" + output + "' and removed its partial file");
      return stopStatus();
    case Made::ffmpegFailed:
      err("muxbrisk-cli run: ffmpeg failed (its partial output was removed):\n" + lastLines(made.detail, 5));
      return kFailure;
    case Made::unreadable:
      return failure("run", "ffprobe cannot read what ffmpeg wrote for '" + output + "' (removed): " + made.detail);
    case Made::differs:
      // The table is printed before the failure so the rows that differ can be seen.
      out(output + "\n" + media::verifyTable(made.rows));
      return failure("run", "the output is not as intended, so '" + output + "' was not made (see the table)");
    case Made::notPlaced:
      return failure("run", made.detail);
  }
  return kFailure;
}

}  // namespace

// Reads the options, the --fix level, the jobs and the chosen job's command in that order, and
// stops at the first error.
int runRun(const std::vector<std::string>& args) {
  std::string error;
  const auto options =
      inputOptions({{"force", '\0', false}, {"overwrite", '\0', false}, kOutputDirOption, kFormatOption, kFixOption});
  auto parsed = parseArgs(args, options, error);
  if (!parsed) return usageError("run", error);
  std::optional<media::CureLevel> fix;
  if (!readFixLevel(*parsed, fix, error)) return usageError("run", error);
  const auto jobs = readJobs(error);
  // Unreadable jobs are a plain failure, not a usage error.
  if (!jobs) return failure("run", error);
  auto command = readJobCommand(*parsed, *jobs, error);
  if (!command) return usageError("run", error);
  return runCommand(*command, parsed->has("force"), parsed->has("overwrite"), fix);
}

}  // namespace cli
