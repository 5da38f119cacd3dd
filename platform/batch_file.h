#pragma once
// The batch file through which the program runs a composed command.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// FF.bat in the user's own temporary directory (userTempDirectory), where no
// other user can plant it or change it; nullopt when there is none to be had.
// It is the batch file of a run while no other run holds it.
std::optional<std::string> batchFilePath();

// Creates or truncates the file with `bytes`, as a private file of the user
// (writePrivateFile: no link followed, nobody else's file written). On
// failure `reason` says why, in the system's own words where the system
// refused (GBK).
bool writeBatchFile(const std::string& path, std::string_view bytes, std::string& reason);

// Why there is no batch file path.
inline constexpr std::string_view kNoPrivateTempDirectory = "没有只属于当前用户的临时文件夹";

// The command line that runs the batch file through the command interpreter:
// "cmd /c" and the path. Windows puts the path in quotes when a blank or one
// of cmd's special characters would cut it; an ordinary path follows "/c"
// directly.
std::string batchCommandLine(const std::string& path);

// How a run of the command box's text went.
struct BatchRun {
  bool started = false;
  bool written = false;  // the batch file was written (the interpreter then failed to start)
  std::string path;    // the run's batch file; the one that could not be written, or empty
  std::string reason;  // when not started: why (GBK)
};

// Runs `bytes` (GBK batch lines) through the command interpreter in a
// console of its own, shown normally, without waiting for it. The text goes
// into a batch file of the run's own in the user's temporary directory:
// FF.bat while no other run holds it, else FF2.bat, FF3.bat ... (at most
// kMostBatchRuns at once). Nothing is started when the file cannot be
// written.
//
// Windows: the run holds its file until its interpreter ends, then removes
// it; a file that a console of an earlier copy of the program still reads
// counts as held. The batch text is written in the console's code page;
// each run of characters that code page cannot hold (a Korean or an accented
// name under code page 936) is written as a variable of the interpreter's
// environment (batch_text_win32.h), so the programs receive those characters
// intact and never a "?".
//
// Linux: the batch interpreter reads the whole file when it starts, so one
// FF.bat serves every run; it stays behind.
BatchRun startBatchRun(std::string_view bytes);

inline constexpr int kMostBatchRuns = 100;

// True where one batch file serves every run (Linux), so that a second run
// must wait for the first; false where each run has its own (Windows).
bool batchRunsShareOneFile();

// The file name of the n-th batch file (1-based): FF.bat, FF2.bat, ...
std::string batchFileName(int n);

}  // namespace platform
