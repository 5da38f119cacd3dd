#pragma once
// The Linux build's batch interpreter program, and where it is found. Its
// command line: [--directory DIR] FILE (UTF-8): it runs FILE in DIR, or in
// the directory it was started in.
#include <string>
#include <vector>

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

// The mark of a run that has not started yet: a file beside the batch file
// (its name and kBatchStartMarkSuffix), made by the program before it starts
// the interpreter and removed by the interpreter once it holds its lock on
// the batch file. Through a terminal emulator that hands the run to a server
// of its own and ends at once, the program keeps its own lock until the mark
// is gone, so the file never looks free before the run has even started.
inline constexpr const char* kBatchStartMarkSuffix = ".start";

// The command line (UTF-8 words) that runs `file` through `runner` in
// `folder` (empty: where it is started), inside `terminal` ("-e" and the
// rest) when one is named.
std::vector<std::string> batchRunArguments(const std::string& terminal, const std::string& runner,
                                           const std::string& folder, const std::string& file);

}  // namespace platform::posix
