#pragma once
// The terminal emulator in which a shown batch run shows on Linux.
#include <optional>
#include <string>

namespace platform::posix {

// Whether a display is set (X11 or Wayland).
bool hasDisplay();

// The terminal emulator for a shown console (UTF-8 path), or empty: the one
// set by setTerminalOverride, else, when a display is set, the first found in
// PATH of x-terminal-emulator, $TERMINAL and xterm. It is given "-e" and the
// interpreter's command line.
std::string findTerminal();

// Pins the choice (tests, as setBatchRunnerPath pins the interpreter): a
// path is used as the terminal emulator whether or not a display is set, an
// empty path means none at all; nullopt restores the search.
void setTerminalOverride(std::optional<std::string> utf8Path);

}  // namespace platform::posix
