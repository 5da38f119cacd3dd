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
    "On Windows the window's command box shows the line of a batch file, where each\n"
    "percent sign of a name or title is doubled (%%); the line printed here has it once\n"
    "(%), as a console wants it. In a batch file, double every %.\n"
    "\n") + std::string(kInputOptionsHelp);

int runCompose(const std::vector<std::string>& args) {
  std::string error;
  const auto options = inputOptions();
  auto parsed = parseArgs(args, options, error);
  if (!parsed) return usageError("compose", error);
  auto command = readJobCommand(*parsed, error);
  if (!command) return usageError("compose", error);
  out(platform::gbkToUtf8(core::consoleLine(command->command, core::nativeShell())) + "\n");
  return kSuccess;
}

}  // namespace cli
