#pragma once
// The pre-flight check of a composed command: what will make ffmpeg fail or
// write something other than the user means, each with its fix.
#include <string>
#include <vector>

#include "cli/ffmpeg_plan.h"
#include "cli/job_inputs.h"
#include "cli/probe.h"

namespace cli {

struct Finding {
  bool error = false;  // false: a warning
  std::string text;    // UTF-8
  std::string fix;
};

// What the check looks at, gathered by the caller.
struct CheckFacts {
  const JobCommand* command = nullptr;
  std::vector<std::string> args;        // the command's arguments after the program
  std::vector<bool> inputExists;        // per -i input
  std::vector<Probe> probes;            // per -i input (not readable when missing)
  bool outputExists = false;
  bool overwrite = false;               // the user gave --overwrite
  std::string outputFolderProblem;      // why the output's folder cannot take it (UTF-8), or empty
  size_t cmdLength = 0;                 // the command as cmd's batch file holds it
  bool windows = false;                 // this build runs commands through cmd
};

// The limit of a command line in cmd.
inline constexpr size_t kCmdLineLimit = 8191;

std::vector<Finding> findings(const CheckFacts& facts);

// "error: TEXT; fix: FIX" lines, then a count.
std::string report(const std::vector<Finding>& found);

bool anyError(const std::vector<Finding>& found);

}  // namespace cli
