// Linux has no system libraries of Windows functions: the two window
// functions programs declare from user32 are the only ones to be had.
#include "platform/builtin_user32.h"
#include "platform/dynamic_library.h"

namespace platform {

intptr_t loadLibrary(const std::string& name) { return builtin_user32::names(name) ? builtin_user32::kModule : 0; }

void releaseLibrary(intptr_t) {}

void* findExport(intptr_t module, std::string_view name) {
  return module == builtin_user32::kModule ? builtin_user32::find(name) : nullptr;
}

void* findOrdinal(intptr_t, uint16_t) { return nullptr; }

}  // namespace platform
