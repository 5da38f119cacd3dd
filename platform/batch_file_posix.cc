#include "platform/batch_file.h"

#include "platform/user_temp_dir.h"

namespace platform {

std::optional<std::string> batchFilePath() {
  auto dir = userTempDirectory();
  if (!dir) return std::nullopt;
  return *dir + "FF.bat";
}

bool writeBatchFile(const std::string& path, std::string_view bytes) { return writePrivateFile(path, bytes); }

}  // namespace platform
