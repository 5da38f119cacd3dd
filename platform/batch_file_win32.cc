#include "platform/batch_file.h"

#include "platform/user_temp_dir.h"

namespace platform {

std::optional<std::string> batchFilePath() {
  auto dir = userTempDirectory();
  if (!dir) return std::nullopt;
  return *dir + "FF.bat";
}

bool writeBatchFile(const std::string& path, std::string_view bytes, std::string& reason) {
  return writePrivateFile(path, bytes, &reason);
}

std::string batchCommandLine(const std::string& path) {
  // cmd strips the first and the last quote of what follows /c when the
  // text holds more than two, so a doubled pair leaves the path quoted
  // whatever it contains.
  if (path.find_first_of(" \t&()[]{}^=;!'+,`~") == std::string::npos) return "cmd /c" + path;
  return "cmd /c\"\"" + path + "\"\"";
}

}  // namespace platform
