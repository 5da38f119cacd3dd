/*
 * Answers the directory queries on Linux by turning each GBK path into the file system's bytes and
 * asking stat, faccessat and mkdir.
 */
#include "platform/directories.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/encoding.h"
#include "platform/special_folders.h"

namespace platform {

namespace {

bool isDirectory(const std::string& utf8) {
  struct stat st;
  return ::stat(utf8.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool directoryExists(const std::string& dir) { return isDirectory(gbkToUtf8(dir)); }

bool directoryIsWritable(const std::string& dir) {
  const std::string path = gbkToUtf8(dir);
  // AT_EACCESS checks with the effective IDs. Creating an entry needs both write and search
  // permission on the directory.
  return isDirectory(path) && ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool isInstalledProgramFolder(const std::string& dir) {
  const std::string path = gbkToUtf8(dir);
  // The system's own program folders, and those of its package managers.
  for (const std::string_view system : {"/usr", "/opt", "/snap", "/bin", "/sbin"})
    if (path.compare(0, system.size(), system) == 0 && (path.size() == system.size() || path[system.size()] == '/'))
      return true;
  return isDirectory(path + "/../lib/muxbrisk");
}

bool makeDirectories(const std::string& dir) {
  const std::string path = gbkToUtf8(dir);
  if (path.empty()) return false;
  // The search starts at 1 so a leading "/" gives no empty part. For "/a/b" the parts are "/a",
  // then the whole "/a/b", after which npos ends the loop.
  for (size_t at = path.find('/', 1); ; at = path.find('/', at + 1)) {
    const std::string part = path.substr(0, at);
    // EEXIST lets existing ancestors pass; a file in the way is caught by the final isDirectory.
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) break;
  }
  return isDirectory(path);
}

std::string userConfigDirectory() {
  constexpr int kApplicationData = 8;
  const std::string base = specialFolder(kApplicationData);
  if (base.empty()) return {};
  const std::string dir = base + "muxbrisk/";
  // The result is not checked: the folder's path is returned even when it could not be made.
  makeDirectories(dir);
  return dir;
}

}  // namespace platform
