// muxbrisk-cli compose: the command line the window composes for a job and
// its inputs.
#include "core/command_text.h"
#include "cli/job_inputs.h"
#include "cli/subcommands.h"
#include "platform/encoding.h"

namespace cli {

const std::string kComposeUsage = std::string(
    "Usage: muxbrisk-cli compose JOB [INPUTS]\n"
    "\n"
    "Prints the command line the window composes for the job (its number or its name)\n"
    "and the inputs, quoted for this system's shell, as a line to paste into a console.\n"
    "Every file the job's template names must be given. On Windows the window's\n"
    "command box shows the line of a batch file, where each percent sign of a name or\n"
    "title is doubled (%%); the line printed here has it once (%), as a console wants\n"
    "it. In a batch file, double every %.\n"
    "\n") + std::string(kInputOptionsHelp);

int runCompose(const std::vector<std::string>& args) {
  std::string error;
  const auto options = inputOptions();
  auto parsed = parseArgs(args, options, error);
  if (!parsed) return usageError("compose", error);
  const auto jobs = readJobs(error);
  if (!jobs) return failure("compose", error);
  auto command = readJobCommand(*parsed, *jobs, error);
  if (!command) return usageError("compose", error);
  for (const InputFile& f : command->files)
    if (f.used && f.path.empty())
      return usageError("compose", "job " + std::to_string(command->job.number) + " needs --" + std::string(f.option) +
                                       " FILE");
  if (!command->refusal.empty()) {
    err("muxbrisk-cli compose: " + command->refusal + "; nothing composed\n");
    return kFailure;
  }
  out(platform::gbkToUtf8(core::consoleLine(command->command, core::nativeShell())) + "\n");
  return kSuccess;
}

}  // namespace cli
