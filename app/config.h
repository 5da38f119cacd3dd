#pragma once
// data.ini for the window: its place for the running program, and the reads
// and writes of the handlers. Nothing of the file is cached: every access
// goes to the file. Its sections, the place rule and the default contents
// are core/config_file.h, shared with the console program.
#include <string>
#include <string_view>

#include "core/config_file.h"

namespace app {

// core::configPathIn of the run directory.
std::string configPath();

std::string readConfig(std::string_view section, std::string_view key);
// A write that fails is reported once per run (reportConfigWriteFailure).
void writeConfig(std::string_view section, std::string_view key, std::string_view value);

// The writes of one user action: between construction and destruction they
// are held in memory (reads see them) and reach data.ini in one atomic
// replace at the end.
class ConfigWrites {
 public:
  ConfigWrites();
  ~ConfigWrites();
  ConfigWrites(const ConfigWrites&) = delete;
  ConfigWrites& operator=(const ConfigWrites&) = delete;

 private:
  std::string path_;
};

// Tells the user, the first time only, that data.ini cannot be written and
// that choices will not be kept.
void reportConfigWriteFailure();

// Start-up: a file without a job list gets the offer to restore the default
// contents; on yes the old file is kept as data.ini.bak.
void offerDefaultConfig();

// An option of section "配置" counts as set only when it is exactly "1".
bool optionSet(std::string_view key);

}  // namespace app
