#include "platform/fs_path.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/encoding.h"

namespace platform {

std::filesystem::path fsPath(const std::string& gbk) { return std::filesystem::path(gbkToUtf8(gbk)); }

std::string gbkPath(const std::filesystem::path& path) { return utf8ToGbk(path.native()); }

bool isTextPath(const std::filesystem::path& path) { return gbkToUtf8(gbkPath(path)) == path.native(); }

bool moveFile(const std::string& from, const std::string& to, bool replace, std::string& error) {
  const std::string source = gbkToUtf8(from), target = gbkToUtf8(to);
  if (replace) {
    if (::rename(source.c_str(), target.c_str()) == 0) return true;
    error = std::strerror(errno);
    return false;
  }
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) {
    error = std::strerror(errno);
    return false;
  }
  // A file system without the no-replace rename: a hard link fails when the
  // target exists, and then the source name goes.
  if (::link(source.c_str(), target.c_str()) != 0) {
    error = std::strerror(errno);
    return false;
  }
  ::unlink(source.c_str());
  return true;
}

}  // namespace platform
