#include "platform/batch_file.h"

#include "platform/files.h"

namespace platform {

std::optional<std::string> batchFilePath() { return std::string("C:\\Windows\\Temp\\FF.bat"); }

bool writeBatchFile(const std::string& path, std::string_view bytes) {
  std::string_view pieces[] = {bytes};
  return writeFile(path, pieces);
}

}  // namespace platform
