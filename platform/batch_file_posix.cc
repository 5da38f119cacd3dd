#include "platform/batch_file.h"

#include "platform/user_temp_dir.h"

namespace platform {

std::string batchFileName(int n) { return n <= 1 ? "FF.bat" : "FF" + std::to_string(n) + ".bat"; }

std::optional<std::string> batchFilePath() {
  auto dir = userTempDirectory();
  if (!dir) return std::nullopt;
  return *dir + batchFileName(1);
}

bool writeBatchFile(const std::string& path, std::string_view bytes, std::string& reason) {
  return writePrivateFile(path, bytes, &reason);
}

// The batch interpreter takes everything after "/c" as the file's name,
// blanks included.
std::string batchCommandLine(const std::string& path) { return "cmd /c" + path; }

std::optional<std::string> consoleBatchBytes(std::string_view gbk) { return std::string(gbk); }

}  // namespace platform
