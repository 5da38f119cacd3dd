#pragma once
// The console of a command-line program: its arguments, its output streams
// and Ctrl+C. Texts here are UTF-8; the program converts to and from GBK
// where it hands them to the core.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The program's arguments as UTF-8, the program's own name first. Windows
// reads the wide command line (argv there is in the ANSI code page and
// loses characters); Linux takes argv as it is.
std::vector<std::string> consoleArguments(int argc, char** argv);

enum class Stream { out, err };

// True when the stream is a terminal (a console window on Windows), where a
// progress line that rewrites itself makes sense.
bool isTerminal(Stream stream);

// The columns of the terminal the stream shows on; 80 when it is no
// terminal or the system does not say.
int terminalColumns(Stream stream);

// Writes UTF-8 text. A Windows console is written in UTF-16, so every
// character shows whatever the console's code page; files and pipes get the
// UTF-8 bytes.
void writeConsole(Stream stream, std::string_view utf8);

// A window program has no console of its own: this lets it write to the
// console it was started from, if any (Windows; nothing to do on Linux).
void attachParentConsole();

// Calls `handler` (once per press, on a thread of the system's choice) when
// the user presses Ctrl+C, instead of ending the process. The handler must
// only set a flag or similar.
void onInterrupt(void (*handler)());

// The requests to stop that a console program can act on: Ctrl+C (SIGINT;
// on Windows Ctrl+C and Ctrl+Break), SIGTERM and SIGHUP (Linux only).
enum class StopSignal { interrupt, terminate, hangup };

// Calls `handler` with the request, once per signal, instead of ending the
// process; as onInterrupt, it must only set a flag or similar.
void onStopSignal(void (*handler)(StopSignal));

}  // namespace platform
