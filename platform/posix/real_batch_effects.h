#pragma once
// The batch interpreter's effects on the real system: console, files,
// processes. Paths cross to the system as UTF-8.
#include <string_view>

#include "platform/posix/batch_interpreter.h"

namespace platform::batch {

class RealBatchEffects : public BatchEffects {
 public:
  void print(std::string_view gbkText) override;
  void waitForKey() override;
  std::string currentDirectory() override;
  bool exists(const std::string& path) override;
  DeleteResult deleteFile(const std::string& path) override;
  RenameResult renameFile(const std::string& from, const std::string& to) override;
  int killByName(const std::string& imageName) override;
  bool startDetached(const std::vector<std::string>& argv) override;
  int runShell(const std::string& gbkLine) override;
};

// Whether a process is of the image name `wanted` (UTF-8), as taskkill /im
// means it: the base name of its executable (`exeName`, empty when unknown)
// or its command name (`comm`, which the kernel cuts to 15 bytes) equals
// `wanted`, or `wanted` without a ".exe" ending.
bool imageNameMatches(std::string_view wanted, std::string_view exeName, std::string_view comm);

}  // namespace platform::batch
