#pragma once
// Libraries of the system loaded at run time, for the functions programs
// declare and for the platform's own heavy libraries that are loaded on first
// use (OpenSSL on Linux): DLLs on Windows, shared objects on Linux.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// 0 when the library cannot be loaded. `name` is GBK, a bare name or a path.
intptr_t loadLibrary(const std::string& name);
void releaseLibrary(intptr_t module);
// nullptr when the library has no such export.
void* findExport(intptr_t module, std::string_view name);
void* findOrdinal(intptr_t module, uint16_t ordinal);

}  // namespace platform
