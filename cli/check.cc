// muxbrisk-cli check: the pre-flight check of a job's command with ffprobe.
#include "cli/job_inputs.h"
#include "cli/preflight.h"
#include "cli/subcommands.h"
#include "core/command_text.h"
#include "platform/encoding.h"

namespace cli {

// The help text is the fixed description followed by the shared pieces: the input options, the
// output place options, the overwrite line and the fix help, in that order.
const std::string kCheckUsage = std::string(
    "Usage: muxbrisk-cli check JOB [INPUTS] [--output-dir DIR] [--format EXT] [--overwrite]\n"
    "                          [--fix[=all]]\n"
    "\n"
    "Checks the command the window composes for the job and the inputs before it runs:\n"
    "inputs that are missing or unreadable, maps that name streams an input does not\n"
    "have, streams the output container cannot take (MP4, MKV, MOV, WebM, AVI, MPEG-TS,\n"
    "FLV, MP3, M4A, MKA) and covers, languages and titles it will not keep, an output\n"
    "without an extension or that is one of the inputs, a file without\n"
    "a stream of its box's kind, a text subtitle that is not UTF-8 (GBK/GB18030, Big5\n"
    "and UTF-16 'run' reads as they are; another encoding is an error), an output that\n"
    "exists (an error unless --overwrite is given, as for 'run') or whose folder cannot\n"
    "be written, a command longer than cmd takes. Each finding comes on one line with\n"
    "its fix. With --fix, the cures applied (one line each), the cured command, and\n"
    "the findings of the cured command.\n"
    "Exit status: 1 when there is an error, 0 with warnings only. Needs ffprobe.\n"
    "\n") + inputOptionsHelp() + std::string(kOutputPlaceHelp) + "  --overwrite  an existing output will be replaced (as 'run --overwrite')\n" +
    std::string(kFixHelp);

// The steps run in a fixed order: parse the options, read the fix level, read the jobs, build the
// job's command, run the preflight, optionally cure, then report. Bad arguments or a bad command
// exit through usageError, while jobs that cannot be read exit through failure.
int runCheck(const std::vector<std::string>& args) {
  std::string error;
  const auto options = inputOptions({{"overwrite", '\0', false}, kOutputDirOption, kFormatOption, kFixOption});
  auto parsed = parseArgs(args, options, error);
  if (!parsed) return usageError("check", error);
  std::optional<media::CureLevel> fix;
  if (!readFixLevel(*parsed, fix, error)) return usageError("check", error);
  const auto jobs = readJobs(error);
  // Jobs that cannot be read are reported as a plain failure, not a usage error, since the
  // arguments themselves may be fine.
  if (!jobs) return failure("check", error);
  auto command = readJobCommand(*parsed, *jobs, error);
  if (!command) return usageError("check", error);
  // The overwrite flag is passed so that an existing output is judged the way 'run --overwrite'
  // would judge it.
  Preflight p = preflight(*command, parsed->has("overwrite"));
  if (fix) {
    // With --fix, the cures are printed first, then the cured command line (only when the
    // preflight produced an argv), converted from GBK to UTF-8 for the console.
    out(cureCommand(*command, p, *fix, parsed->has("overwrite")));
    if (!p.argv.empty())
      out("command: " + platform::gbkToUtf8(core::consoleLine(command->command, core::nativeShell())) + "\n");
  }
  out(media::report(p.found));
  // Warnings alone still give kSuccess; a single error finding gives kFailure.
  return media::anyError(p.found) ? kFailure : kSuccess;
}

}  // namespace cli
