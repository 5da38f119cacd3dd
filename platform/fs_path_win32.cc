#include "platform/fs_path.h"

#include <windows.h>

#include "platform/encoding.h"

namespace platform {

std::filesystem::path fsPath(const std::string& gbk) { return std::filesystem::path(gbkToWide(gbk)); }

std::string gbkPath(const std::filesystem::path& path) { return wideToGbk(path.native()); }

bool isTextPath(const std::filesystem::path& path) { return gbkToWide(gbkPath(path)) == path.native(); }

}  // namespace platform
