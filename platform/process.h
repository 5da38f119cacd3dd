#pragma once
// Starting programs (the run-program service).
#include <optional>
#include <string>

namespace platform {

// Starts a command line (GBK) in the caller's environment and current
// directory. showMode, already clamped to 1..6 by the caller: 1 hidden,
// 2 normal and activated, 3 minimised and activated, 4 maximised and
// activated, 5 normal without activation, 6 minimised.
//
// With `wait` it waits without limit for the program to end; otherwise it
// waits until the program is idle for input, at most 1000 ms, where the
// system can tell (Windows). Returns false when the program cannot be
// started, whatever `wait` says.
//
// Windows: CreateProcessW with the real cmd.exe for batch files; no handle is
// inherited. A command line whose program is "cmd" or "cmd.exe" starts the
// cmd.exe of the system directory, never one found in the program's or the
// current folder; it runs in the program's own folder (not the caller's
// current one, which a file dialog may have moved), with
// NoDefaultCurrentDirectoryInExePath set so that it never runs a program from
// its current folder, and the program's folder first in PATH.
//
// Linux: "cmd /c<file>" and a command line naming a .bat or .cmd file run the
// file through the batch interpreter (the muxbrisk-batch program installed
// beside this program). Any mode but hidden shows it in a terminal emulator
// (x-terminal-emulator, $TERMINAL, xterm: the first found in PATH, given
// "-e" and the interpreter's command line) when a display is set. On a
// display without a terminal emulator, once the window backend has asked for
// it (posix/run_report.h), the file runs without console input, its output
// is gathered and the backend is told how it ended. Hidden mode, or no
// display, runs it on this program's own standard output with no console
// input in hidden mode. Any other command line is split into words
// (double quotes group blanks) and started directly; the show mode then only
// decides whether console input is inherited (not in hidden mode). A
// program started without waiting is not waited for at all: glibc's spawn
// returns once the exec has succeeded, which is what the start can report.
// No descriptor above 2 is inherited.
//
// `batchFolder` is the folder a batch file runs in; empty: on Windows the
// program's own folder, on Linux this process's current folder.
bool startProgram(const std::string& commandLine, bool wait, int showMode, const std::string& batchFolder = {});

// Whether a program that startProgram started without waiting, with exactly
// this command line, is still running; false when none was started. A batch
// file counts as running while its interpreter runs it, wherever that was
// started: Windows keeps the handle of the last cmd.exe started with the
// line; Linux also asks the file's lock, which the batch interpreter holds
// for as long as it runs the file, since a terminal emulator may hand the
// run to a server of its own and end at once. User-interface thread.
bool startedProgramRunning(const std::string& commandLine);

// The exit code of the last program that startProgram (or a batch run)
// started without waiting with exactly this command line, once it has
// ended; nullopt while it runs, when none was started, or where the system
// reports the end of a run itself (Linux: posix/run_report.h, or a terminal
// emulator that the run's end is not followed into). Windows: the exit code
// of the command interpreter, which is the batch file's last error level.
// User-interface thread.
std::optional<int> startedProgramExitCode(const std::string& commandLine);

// The file that the next run of `commandLine` makes when it succeeds (GBK;
// empty for none). Where the system itself reports how a run ended (Linux,
// a console run on a display without a terminal emulator), the report of a
// success names it. Windows shows the run in its console; the window learns
// its end from startedProgramExitCode and says so itself.
void nameRunOutput(const std::string& commandLine, std::string output);

}  // namespace platform
