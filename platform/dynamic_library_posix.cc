// Shared libraries through the dynamic loader. A library loads with all its
// symbols bound at once and kept to itself (RTLD_LOCAL): its exports are
// reached only through findExport. Libraries are named as the loader knows
// them ("libssl.so.3"); Windows names ("Kernel32.dll") load nothing, and the
// two window functions programs declare from user32 are answered by the
// user-interface backend (ui/builtin_user32.h) before this is asked.
#include <dlfcn.h>

#include "platform/dynamic_library.h"

namespace platform {

intptr_t loadLibrary(const std::string& name) {
  return reinterpret_cast<intptr_t>(dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL));
}

void releaseLibrary(intptr_t module) {
  if (module) dlclose(reinterpret_cast<void*>(module));
}

void* findExport(intptr_t module, std::string_view name) {
  if (!module) return nullptr;
  const std::string n(name);
  return dlsym(reinterpret_cast<void*>(module), n.c_str());
}

// Shared objects have no numbered exports.
void* findOrdinal(intptr_t, uint16_t) { return nullptr; }

}  // namespace platform
