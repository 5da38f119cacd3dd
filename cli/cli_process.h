#pragma once
// For the suites: muxbrisk-cli run as a user runs it, from a copy in a
// folder of the test's own, so that the data.ini beside it is the test's.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/encoding.h"
#include "platform/fs_path.h"
#include "platform/path.h"

namespace cli::testing {

struct CliRun {
  int status = -1;
  std::string out, err;  // UTF-8
};

// A path of the build tree as this program sees it: under Wine the Linux
// root is drive Z.
inline std::filesystem::path buildPath(std::string path) {
  if (platform::kPathSeparator != '\\') return path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;
}

// Copies the program into `dir` (once) and returns the copy.
inline std::filesystem::path installCli(const std::filesystem::path& dir) {
  const std::filesystem::path from = buildPath(MUXBRISK_CLI);
  const std::filesystem::path to = dir / from.filename();
  if (!std::filesystem::exists(to)) std::filesystem::copy_file(from, to);
  return to;
}

// Runs the program with UTF-8 arguments.
inline CliRun runCli(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {platform::gbkPath(program)};
  for (const std::string& a : args) argv.push_back(platform::utf8ToGbk(a));
  CliRun run;
  auto result = platform::runChild(argv, [&](std::string_view piece) { run.out += piece; });
  run.status = result.started ? result.exitCode : -1;
  run.err = result.errors;
  return run;
}

}  // namespace cli::testing
