/*
 * Wraps the Windows loader: module handles travel as intptr_t, GBK names become wide for
 * LoadLibraryW, and exports are found by name or ordinal through GetProcAddress.
 */
#include <windows.h>

#include "platform/dynamic_library.h"
#include "platform/encoding.h"

namespace platform {

intptr_t loadLibrary(const std::string& name) {
  return reinterpret_cast<intptr_t>(LoadLibraryW(gbkToWide(name).c_str()));
}

void releaseLibrary(intptr_t module) {
  if (module) FreeLibrary(reinterpret_cast<HMODULE>(module));
}

void* findExport(intptr_t module, std::string_view name) {
  std::string n(name);
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(module), n.c_str()));
}

void* findOrdinal(intptr_t module, uint16_t ordinal) {
  return reinterpret_cast<void*>(
      GetProcAddress(reinterpret_cast<HMODULE>(module), reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(ordinal))));
}

}  // namespace platform
