/*
 * Serves SetWindowPos and SetForegroundWindow from the user-interface backend in place of the
 * system library. answers decides when that applies, and find hands out the functions' addresses,
 * which callers invoke with pointer-sized integer arguments.
 */
#include "ui/builtin_user32.h"

#include <algorithm>
#include <cctype>

#include "text/ascii.h"
#include "ui/ui.h"

namespace ui::builtin_user32 {

namespace {

// Only these two insertAfter values change anything, and they map to topmost on and off.
constexpr intptr_t kTopMost = -1, kNotTopMost = -2;

// The same argument lists as the user32 functions: pointer-sized integers.
intptr_t SetWindowPos(intptr_t window, intptr_t insertAfter, intptr_t, intptr_t, intptr_t, intptr_t,
                      intptr_t) {
  auto handle = static_cast<NativeHandle>(window);
  if (insertAfter == kTopMost) return uiBackend().setTopMost(handle, true);
  if (insertAfter == kNotTopMost) return uiBackend().setTopMost(handle, false);
  // Any other insertAfter, or the size and position arguments, moves nothing yet reports success.
  return 1;
}

intptr_t SetForegroundWindow(intptr_t window) { return uiBackend().bringToFront(static_cast<NativeHandle>(window)); }

}  // namespace

bool names(const std::string& library) {
  return text::equalsIgnoreCase(library, "user32") || text::equalsIgnoreCase(library, "user32.dll");
}

// A backend that owns system windows leaves user32 to the system.
bool answers(const std::string& library) { return !uiBackend().ownsSystemWindows() && names(library); }

void* find(std::string_view exportName) {
  if (exportName == "SetWindowPos") return reinterpret_cast<void*>(&SetWindowPos);
  if (exportName == "SetForegroundWindow") return reinterpret_cast<void*>(&SetForegroundWindow);
  return nullptr;
}

}  // namespace ui::builtin_user32
