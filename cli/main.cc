// muxbrisk-cli: the console companion of Muxbrisk, built from the same core
// and reading the same data.ini. One subcommand per job; see `--help`.
#include <exception>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/get_status.h"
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
    // Each name is padded to at least 10 characters so the summaries line up; a longer name pushes
    // its summary right.
    name.resize(std::max<size_t>(name.size(), 10), ' ');
    text += "  " + name + "  " + std::string(c.summary) + "\n";
  }
  text +=
      "\n"
      "'muxbrisk-cli COMMAND --help' describes one command; --version (-V), alone or\n"
      "after a command, prints the program's version.\n"
      "Exit status: 0 on success, 1 when the work failed, 2 on bad usage, 130 when\n"
      "stopped by Ctrl+C (run and batch: 143 by SIGTERM, 129 by SIGHUP). get tells why a\n"
      "download failed (of the last that failed):\n" +
      cli::getExitStatusHelp();
  return text;
}

int runProgram(const std::vector<std::string>& args) {
  // args[0] is the program. With no command, the help goes to the error stream with the bad-usage
  // status.
  if (args.size() < 2) {
    cli::err(programHelp());
    return cli::kBadUsage;
  }
  std::string name = args[1];
  if (name == "-h" || name == "--help" || name == "help") {
    cli::out(programHelp());
    return cli::kSuccess;
  }
  // -V and --version are looked up as the command named "version".
  if (name == "-V" || name == "--version") name = "version";
  for (const cli::Command& c : cli::commands()) {
    if (c.name != name) continue;
    std::vector<std::string> rest(args.begin() + 2, args.end());
    // Help and version flags are sought only before "--". The rest, "--" included, goes to the
    // command unchanged, so "run -- --help" hands --help to run.
    for (const std::string& a : rest) {
      if (a == "--") break;
      if (a == "-h" || a == "--help") {
        cli::out(c.usage);
        return cli::kSuccess;
      }
      if (a == "-V" || a == "--version") {
        cli::out(cli::versionText());
        return cli::kSuccess;
      }
    }
    return c.run(rest);
  }
  // No command matched the name, so the error carries no command name.
  return cli::usageError("", "unknown command '" + name + "'");
}

}  // namespace

// Whatever goes wrong unforeseen ends in one line and status 1, never in an
// abort.
int main(int argc, char** argv) {
  try {
    return runProgram(platform::consoleArguments(argc, argv));
  } catch (const std::exception& e) {
    cli::err(std::string("muxbrisk-cli: unexpected error: ") + e.what() + "\n");
  } catch (...) {
    cli::err("muxbrisk-cli: unexpected error\n");
  }
  return cli::kFailure;
}
