#include "cli/preflight.h"

#include "core/shell_syntax.h"
#include "platform/files.h"

namespace cli {

Preflight preflight(const JobCommand& command) {
  Preflight p;
  std::string error;
  auto argv = core::splitCommand(command.command, core::nativeShell(), error);
  if (!argv || argv->empty()) {
    p.found.push_back({true, "the command cannot run without the shell: " + (argv ? "it is empty" : error),
                       "run it from the window, or change the job's template"});
    return p;
  }
  p.argv = *argv;
  CheckFacts facts;
  facts.command = &command;
  facts.args.assign(argv->begin() + 1, argv->end());
  facts.windows = core::nativeShell() == core::Shell::cmd;
  facts.cmdLength = core::composeCommand(command.job.commandTemplate, command.inputs, core::Shell::cmd).size();
  if (auto parsed = readFfmpegArgs(facts.args)) {
    for (const std::string& input : parsed->inputs) {
      const bool exists = !input.empty() && platform::fileExists(input);
      facts.inputExists.push_back(exists);
      facts.probes.push_back(exists ? probeFile(input) : Probe{});
    }
    facts.outputExists = platform::fileExists(parsed->output);
  }
  p.probes = facts.probes;
  p.found = findings(facts);
  return p;
}

}  // namespace cli
