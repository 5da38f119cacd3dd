/*
 * Chooses the terminal emulator for a shown batch run. A test-set override, guarded by a mutex,
 * takes precedence over the search. Without an override, the emulator is looked for only when an
 * X11 or Wayland display variable is non-empty.
 */
#include "platform/posix/terminal.h"

#include <cstdlib>
#include <mutex>

#include "platform/posix/spawn.h"

namespace platform::posix {
namespace {

std::mutex overrideMutex;
// The optional separates "not pinned" (nullopt) from "pinned to none" (an empty string).
std::optional<std::string> terminalOverride;

}  // namespace

bool hasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

std::string findTerminal() {
  {
    std::lock_guard lock(overrideMutex);
    // A pinned value is returned even when it is empty and even when no display is set.
    if (terminalOverride) return *terminalOverride;
  }
  if (!hasDisplay()) return {};
  // Search order: x-terminal-emulator, then $TERMINAL when non-empty, then xterm.
  std::string found = findExecutable("x-terminal-emulator");
  if (found.empty()) {
    const char* preferred = std::getenv("TERMINAL");
    if (preferred && *preferred) found = findExecutable(preferred);
  }
  if (found.empty()) found = findExecutable("xterm");
  return found;
}

void setTerminalOverride(std::optional<std::string> utf8Path) {
  std::lock_guard lock(overrideMutex);
  terminalOverride = std::move(utf8Path);
}

}  // namespace platform::posix
