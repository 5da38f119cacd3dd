#include "cli/preflight.h"

#include <filesystem>

#include "core/shell_syntax.h"
#include "platform/directories.h"
#include "platform/files.h"
#include "platform/fs_path.h"
#include "platform/path.h"

namespace cli {

namespace {

// Why the output's folder cannot take a new file, or empty when it can.
std::string folderProblem(const std::string& output) {
  const size_t cut = output.find_last_of(platform::kPathSeparator);
  std::string folder = cut == std::string::npos ? "." : output.substr(0, cut);
  if (folder.empty() || folder.back() == ':') folder += platform::kPathSeparator;  // "/x", "C:\\x"
  std::error_code error;
  const auto status = std::filesystem::status(platform::fsPath(folder), error);
  if (!std::filesystem::exists(status)) return "its folder does not exist";
  if (!std::filesystem::is_directory(status)) return "what should be its folder is a file";
  if (!platform::directoryIsWritable(folder)) return "its folder cannot be written";
  return "";
}

}  // namespace

Preflight preflight(const JobCommand& command, bool overwrite) {
  Preflight p;
  if (!command.refusal.empty()) {
    p.found.push_back({true, command.refusal + "; nothing is run",
                       "rename the file or change the value"});
    return p;
  }
  std::string error;
  auto argv = core::splitCommand(command.command, core::nativeShell(), error);
  if (!argv || argv->empty()) {
    p.found.push_back({true, "the command cannot run without the shell: " + (argv ? "it is empty" : error),
                       "run it from the window, or choose another job (see 'muxbrisk-cli jobs')"});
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
    facts.overwrite = overwrite;
    facts.outputFolderProblem = folderProblem(parsed->output);
  }
  p.probes = facts.probes;
  p.found = findings(facts);
  return p;
}

}  // namespace cli
