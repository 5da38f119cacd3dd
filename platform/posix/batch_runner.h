#pragma once
// The Linux build's batch interpreter program, and where it is found. Its
// command line: [--directory DIR] FILE (UTF-8): it runs FILE in DIR, or in
// the directory it was started in.
#include <string>

namespace platform::posix {

// The interpreter's file name.
inline constexpr const char* kBatchRunnerName = "muxbrisk-batch";
inline constexpr const char* kBatchDirectoryOption = "--directory";

// The interpreter to use, UTF-8: the one set by setBatchRunnerPath, else
// kBatchRunnerName beside this process's executable when it is there, else
// in ../lib/muxbrisk/ from the executable's folder (an installed program),
// else empty (batch files then cannot be started).
std::string batchRunnerPath();

// Names the interpreter explicitly (tests, or a program that lives apart
// from it). An empty path restores the search beside the executable.
void setBatchRunnerPath(std::string utf8Path);

}  // namespace platform::posix
