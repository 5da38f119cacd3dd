// muxbrisk-cli compose: the command line the window composes for a job and
// its inputs.
#include "cli/job_inputs.h"
#include "cli/subcommands.h"
#include "platform/encoding.h"

namespace cli {

const std::string kComposeUsage = std::string(
    "Usage: muxbrisk-cli compose JOB [INPUTS]\n"
    "\n"
    "Prints the command line the window composes for the job (its number or its name)\n"
    "and the inputs, byte for byte, quoted for this system's shell.\n"
    "\n") + std::string(kInputOptionsHelp);

int runCompose(const std::vector<std::string>& args) {
  std::string error;
  const auto options = inputOptions();
  auto parsed = parseArgs(args, options, error);
  if (!parsed) return usageError("compose", error);
  auto command = readJobCommand(*parsed, error);
  if (!command) return usageError("compose", error);
  if (!command->refusal.empty()) {
    err("muxbrisk-cli compose: " + command->refusal + "; nothing composed\n");
    return kFailure;
  }
  out(platform::gbkToUtf8(command->command) + "\n");
  return kSuccess;
}

}  // namespace cli
