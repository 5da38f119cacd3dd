/*
 * Converts GBK paths to UTF-8 file system paths and back; isTextPath holds when a name survives
 * that round trip unchanged.
 */
#include "platform/fs_path.h"

#include "platform/encoding.h"

namespace platform {

std::filesystem::path fsPath(const std::string& gbk) { return std::filesystem::path(gbkToUtf8(gbk)); }

std::string gbkPath(const std::filesystem::path& path) { return utf8ToGbk(path.native()); }

bool isTextPath(const std::filesystem::path& path) { return gbkToUtf8(gbkPath(path)) == path.native(); }

}  // namespace platform
