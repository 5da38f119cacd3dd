#include "platform/fs_path.h"

#include <windows.h>

#include <system_error>

#include "platform/encoding.h"

namespace platform {

std::filesystem::path fsPath(const std::string& gbk) { return std::filesystem::path(gbkToWide(gbk)); }

std::string gbkPath(const std::filesystem::path& path) { return wideToGbk(path.native()); }

bool isTextPath(const std::filesystem::path& path) { return gbkToWide(gbkPath(path)) == path.native(); }

bool moveFile(const std::string& from, const std::string& to, bool replace, std::string& error) {
  if (MoveFileExW(gbkToWide(from).c_str(), gbkToWide(to).c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) return true;
  error = std::system_category().message(static_cast<int>(GetLastError()));
  while (!error.empty() && (error.back() == '\n' || error.back() == '\r' || error.back() == '.')) error.pop_back();
  return false;
}

}  // namespace platform
