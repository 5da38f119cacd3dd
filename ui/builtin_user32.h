#pragma once
// The two user32 window functions that programs declare, answered by the
// user-interface backend itself: on Linux always, and on Windows when the
// backend is not the Win32 one (the in-memory backend of the test suites).
#include <cstdint>
#include <string>
#include <string_view>

namespace ui::builtin_user32 {

// The module handle that stands for the built-in library.
inline constexpr intptr_t kModule = 1;

// "user32" or "user32.dll" in any letter case; a path never matches.
bool names(const std::string& library);
// True when `library` is user32 and the backend's windows are not the
// system's own: the declared functions then come from here, not the system.
bool answers(const std::string& library);
// SetWindowPos or SetForegroundWindow; nullptr for any other export.
void* find(std::string_view exportName);

}  // namespace ui::builtin_user32
