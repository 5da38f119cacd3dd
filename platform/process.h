#pragma once
// Starting programs (the run-program service).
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
// (posix/terminal.h) when a display is set and one is found; otherwise it
// runs on this program's own standard output, with no console input in
// hidden mode. Any other command line is split into words (double quotes
// group blanks) and started directly; the show mode then only decides
// whether console input is inherited (not in hidden mode). A program
// started without waiting is not waited for at all: glibc's spawn returns
// once the exec has succeeded, which is what the start can report. No
// descriptor above 2 is inherited.
//
// `batchFolder` is the folder a batch file runs in; empty: on Windows the
// program's own folder, on Linux this process's current folder.
bool startProgram(const std::string& commandLine, bool wait, int showMode, const std::string& batchFolder = {});

}  // namespace platform
