#pragma once
// The separator of path components on this platform. The system's own rules
// split paths at the backslash on Windows and at the slash on Linux.
namespace platform {
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif
}  // namespace platform
