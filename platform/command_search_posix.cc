/*
 * Looks up a bare command name in each PATH folder, or takes a name with a slash as it is; only a
 * regular file this process may execute counts.
 */
#include "platform/command_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/encoding.h"
#include "platform/environment.h"

namespace platform {

namespace {

bool executableFile(const std::string& gbkPath) {
  const std::string path = gbkToUtf8(gbkPath);
  // The GBK path becomes UTF-8 before stat and access; a directory with execute permission still
  // fails S_ISREG.
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> findCommand(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) return executableFile(name) ? std::optional(name) : std::nullopt;
  const std::string path = environmentValue("PATH").value_or("");
  size_t start = 0;
  for (;;) {
    const size_t end = path.find(':', start);
    std::string folder = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty entry is the current folder, as the shell takes it.
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + name;
    if (executableFile(candidate)) return candidate;
    // The last entry has no colon after it; with PATH unset or empty, the single empty entry makes
    // "./name" the only candidate.
    if (end == std::string::npos) return std::nullopt;
    start = end + 1;
  }
}

std::string howToGetFfmpeg() { return "请安装 ffmpeg（它也带有 ffprobe），例如：\r\nsudo apt install ffmpeg"; }

}  // namespace platform
