#pragma once
// The product's version as the build names it (the VERSION of project() in
// CMakeLists.txt, handed to every user of the engine by its CMake target):
// the engine's User-Agent and the console program's --version say it.
#include <string_view>

namespace dl {

inline constexpr std::string_view kProductVersion = MUXBRISK_VERSION;

}  // namespace dl
