// muxbrisk-cli: the console companion of Muxbrisk, built from the same core
// and reading the same data.ini. One subcommand per job; see `--help`.
#include <string>
#include <vector>

#include "cli/command.h"
#include "platform/console.h"

namespace {

std::string programHelp() {
  std::string text =
      "Usage: muxbrisk-cli COMMAND [OPTIONS] [ARGUMENTS]\n"
      "\n"
      "The console companion of Muxbrisk.\n"
      "\n"
      "Commands:\n";
  for (const cli::Command& c : cli::commands()) {
    std::string name(c.name);
    name.resize(std::max<size_t>(name.size(), 10), ' ');
    text += "  " + name + "  " + std::string(c.summary) + "\n";
  }
  text +=
      "\n"
      "'muxbrisk-cli COMMAND --help' describes one command.\n"
      "Exit status: 0 on success, 1 when the work failed, 2 on bad usage.\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = platform::consoleArguments(argc, argv);
  if (args.size() < 2) {
    cli::err(programHelp());
    return cli::kBadUsage;
  }
  const std::string& name = args[1];
  if (name == "-h" || name == "--help" || name == "help") {
    cli::out(programHelp());
    return cli::kSuccess;
  }
  for (const cli::Command& c : cli::commands()) {
    if (c.name != name) continue;
    std::vector<std::string> rest(args.begin() + 2, args.end());
    for (const std::string& a : rest) {
      if (a == "--") break;
      if (a == "-h" || a == "--help") {
        cli::out(c.usage);
        return cli::kSuccess;
      }
    }
    return c.run(rest);
  }
  return cli::usageError("", "unknown command '" + name + "'");
}
