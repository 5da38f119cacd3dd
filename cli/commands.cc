// The one list of muxbrisk-cli's subcommands.
#include "cli/command.h"
#include "cli/get.h"
#include "cli/subcommands.h"

namespace cli {

namespace {

// Any argument is refused, so "version extra" ends with status 2 instead of being ignored.
int runVersion(const std::vector<std::string>& args) {
  if (!args.empty()) return usageError("version", "takes no arguments");
  out(versionText());
  return kSuccess;
}

}  // namespace

std::span<const Command> commands() {
  // The array is a function-local static, so the span returned below stays valid after the call;
  // each usage text and entry is paired with its name here.
  static const Command kCommands[] = {
      {"jobs", "list the jobs of data.ini with their inputs and templates", kJobsUsage, runJobs},
      {"compose", "print the command line the window composes for a job", kComposeUsage, runCompose},
      {"check", "check a job's command and inputs with ffprobe before running it", kCheckUsage, runCheck},
      {"run", "check, run ffmpeg and verify the output with ffprobe", kRunUsage, runRun},
      {"batch", "run a job over every video of a folder with its sidecar files", kBatchUsage, runBatch},
      {"get", "download a URL over several connections", kGetUsage, runGet},
      {"version", "print the program's version", "Usage: muxbrisk-cli version\n", runVersion},
  };
  return kCommands;
}

}  // namespace cli
