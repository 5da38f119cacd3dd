#pragma once
// Paths for std::filesystem. The core's paths are GBK texts; Windows names files in UTF-16 and Linux in the
// bytes the program was given. std::filesystem on Linux converts wide texts
// with the "C" locale's conversion, which fails on every name outside ASCII,
// so paths cross here in the system's own form and never as wide texts.
#include <filesystem>
#include <string>

namespace platform {

// The GBK path as the file system names it: UTF-16 on Windows, UTF-8 bytes
// on Linux.
std::filesystem::path fsPath(const std::string& gbk);

// The path (as std::filesystem gives it, e.g. from a folder listing) as a
// GBK text. On Linux bytes that are not UTF-8 stand as U+FFFD, so such a name
// does not round-trip; `isTextPath` tells.
std::string gbkPath(const std::filesystem::path& path);
bool isTextPath(const std::filesystem::path& path);

}  // namespace platform
