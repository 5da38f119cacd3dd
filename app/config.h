#pragma once
// data.ini for the window: its place for the running program, and the reads
// and writes of the handlers. Nothing of the file is cached: every access
// goes to the file, except when there is no file to be had (it cannot be
// created or read, or it is saved in an encoding the program does not
// write): the program then runs on a copy in memory, and its choices last
// until it ends. Its sections, the place rule and the default contents are
// core/config_file.h, shared with the console program.
#include <string>
#include <string_view>

#include "core/config_file.h"

namespace app {

// core::configPathIn of the run directory.
std::string configPath();

// A file that has gone reads as the default contents until the next write.
std::string readConfig(std::string_view section, std::string_view key);
// A write that fails is reported once per run (reportConfigWriteFailure). A
// file that has gone is written anew from the default contents first.
void writeConfig(std::string_view section, std::string_view key, std::string_view value);

// Start-up: a missing file is written with the default contents; when it
// cannot be written or read, or the file is UTF-8 without a byte-order mark
// (an editor's "UTF-8" save), the program runs on a copy in memory (the
// defaults, or what the UTF-8 file says) and the user is told once.
void openConfig();
// Whether the program runs on a copy in memory.
bool configInMemory();
// Back to the file (a new run of the program).
void resetConfigState();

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
