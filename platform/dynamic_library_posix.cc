// Linux has no user32: the two window functions that programs declare from it
// are answered by a built-in table acting on the toolkit's windows.
#include <cstring>
#include <string>
#include <strings.h>

#include "platform/dynamic_library.h"
#include "platform/ui.h"

namespace platform {

namespace {

constexpr intptr_t kUser32 = 1;
constexpr intptr_t kTopMost = -1, kNotTopMost = -2;

intptr_t SetWindowPos(intptr_t window, intptr_t insertAfter, intptr_t, intptr_t, intptr_t, intptr_t,
                      intptr_t) {
  auto handle = static_cast<NativeHandle>(window);
  if (insertAfter == kTopMost) return uiBackend().setTopMost(handle, true);
  if (insertAfter == kNotTopMost) return uiBackend().setTopMost(handle, false);
  return 1;
}

intptr_t SetForegroundWindow(intptr_t window) {
  return uiBackend().bringToFront(static_cast<NativeHandle>(window));
}

struct Export {
  const char* name;
  void* address;
};

const Export kUser32Exports[] = {
    {"SetWindowPos", reinterpret_cast<void*>(&SetWindowPos)},
    {"SetForegroundWindow", reinterpret_cast<void*>(&SetForegroundWindow)},
};

}  // namespace

intptr_t loadLibrary(const std::string& name) {
  // Only the bare system name is known; a path names a file we cannot load.
  if (strcasecmp(name.c_str(), "user32") == 0 || strcasecmp(name.c_str(), "user32.dll") == 0) return kUser32;
  return 0;
}

void releaseLibrary(intptr_t) {}

void* findExport(intptr_t module, std::string_view name) {
  if (module != kUser32) return nullptr;
  for (const auto& e : kUser32Exports)
    if (name == e.name) return e.address;
  return nullptr;
}

void* findOrdinal(intptr_t, uint16_t) { return nullptr; }

}  // namespace platform
