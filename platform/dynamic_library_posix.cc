// Linux has no system libraries of Windows functions: nothing loads. The two
// window functions programs declare from user32 are answered by the
// user-interface backend (ui/builtin_user32.h) before this is asked.
#include "platform/dynamic_library.h"

namespace platform {

intptr_t loadLibrary(const std::string&) { return 0; }

void releaseLibrary(intptr_t) {}

void* findExport(intptr_t, std::string_view) { return nullptr; }

void* findOrdinal(intptr_t, uint16_t) { return nullptr; }

}  // namespace platform
