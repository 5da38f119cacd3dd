// The one list of muxbrisk-cli's subcommands.
#include "cli/command.h"
#include "cli/get.h"

namespace cli {

namespace {

int runVersion(const std::vector<std::string>& args) {
  if (!args.empty()) return usageError("version", "takes no arguments");
  out("Muxbrisk 1.0\n");
  return kSuccess;
}

}  // namespace

std::span<const Command> commands() {
  static const Command kCommands[] = {
      {"get", "download a URL over several connections", kGetUsage, runGet},
      {"version", "print the program's version", "Usage: muxbrisk-cli version\n", runVersion},
  };
  return kCommands;
}

}  // namespace cli
