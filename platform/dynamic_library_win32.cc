#include <windows.h>

#include "platform/builtin_user32.h"
#include "platform/dynamic_library.h"
#include "platform/encoding.h"
#include "platform/ui.h"

namespace platform {

intptr_t loadLibrary(const std::string& name) {
  if (!uiBackend().ownsSystemWindows() && builtin_user32::names(name)) return builtin_user32::kModule;
  return reinterpret_cast<intptr_t>(LoadLibraryW(gbkToWide(name).c_str()));
}

void releaseLibrary(intptr_t module) {
  if (module && module != builtin_user32::kModule) FreeLibrary(reinterpret_cast<HMODULE>(module));
}

void* findExport(intptr_t module, std::string_view name) {
  if (module == builtin_user32::kModule) return builtin_user32::find(name);
  std::string n(name);
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(module), n.c_str()));
}

void* findOrdinal(intptr_t module, uint16_t ordinal) {
  if (module == builtin_user32::kModule) return nullptr;
  return reinterpret_cast<void*>(
      GetProcAddress(reinterpret_cast<HMODULE>(module), reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(ordinal))));
}

}  // namespace platform
