#pragma once
// How the Linux build reads a command line given to the process service.
#include <string>
#include <string_view>
#include <vector>

namespace platform::posix {

struct LaunchPlan {
  // "cmd /c<file>" (cmd or cmd.exe in any case, blanks allowed around /c),
  // or a command line whose program is a .bat or .cmd file: the file runs
  // through the batch interpreter.
  bool batch = false;
  std::string batchFile;  // GBK, as named; surrounding quotes removed
  // Otherwise the program and its arguments, GBK: blanks separate words,
  // double quotes group blanks into a word and are removed.
  std::vector<std::string> words;
};

LaunchPlan planLaunch(std::string_view commandLine);

// Whether the name ends in .bat or .cmd, in any case.
bool isBatchFileName(std::string_view name);

}  // namespace platform::posix
