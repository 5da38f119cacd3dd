// muxbrisk-cli check: the pre-flight check of a job's command with ffprobe.
#include "cli/job_inputs.h"
#include "cli/preflight.h"
#include "cli/subcommands.h"

namespace cli {

const std::string kCheckUsage = std::string(
    "Usage: muxbrisk-cli check JOB [INPUTS]\n"
    "\n"
    "Checks the command the window composes for the job and the inputs before it runs:\n"
    "inputs that are missing or unreadable, maps that name streams an input does not\n"
    "have, subtitles and audio the output container cannot take, language codes and\n"
    "titles it will not keep, a cover MKV keeps as a plain video track, an output that\n"
    "exists, a command longer than cmd takes. Each finding comes on one line with its fix.\n"
    "Exit status: 1 when there is an error, 0 with warnings only. Needs ffprobe.\n"
    "\n") + std::string(kInputOptionsHelp);

int runCheck(const std::vector<std::string>& args) {
  std::string error;
  const auto options = inputOptions();
  auto parsed = parseArgs(args, options, error);
  if (!parsed) return usageError("check", error);
  auto command = readJobCommand(*parsed, error);
  if (!command) return usageError("check", error);
  const Preflight p = preflight(*command);
  out(report(p.found));
  return anyError(p.found) ? kFailure : kSuccess;
}

}  // namespace cli
