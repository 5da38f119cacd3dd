#pragma once
// data.ini: its place, its default contents, and the reads and writes of the
// handlers. Nothing of the file is cached: every access goes to the file,
// except when there is no file to be had (it cannot be created, or it is
// saved in an encoding the program does not write): the program then runs
// on a copy in memory, and its choices last until it ends.
#include <string>
#include <string_view>

namespace app {

// Sections of data.ini.
namespace section {
inline constexpr std::string_view currentSelection = "当前选择";
inline constexpr std::string_view currentState = "当前状态";
inline constexpr std::string_view jobs = "项目";
inline constexpr std::string_view schemes = "方案";
inline constexpr std::string_view commands = "命令";
inline constexpr std::string_view commandNotes = "命令备注";
inline constexpr std::string_view configuration = "配置";
}  // namespace section

// Where data.ini lives for a program in `programDirectory` (no trailing
// separator): beside the program when that folder is writable (a portable
// copy, as unpacked or run from its build folder), else in the user's
// configuration folder (an installed copy, whose folder belongs to the
// system).
std::string configPathIn(std::string_view programDirectory);

// configPathIn the run directory.
std::string configPath();

// The contents written on first start: 2180 bytes, CR LF line ends.
std::string defaultConfig();

// A file that has gone reads as the default contents until the next write.
std::string readConfig(std::string_view section, std::string_view key);
// A write that fails is reported once per run (reportConfigWriteFailure). A
// file that has gone is written anew from the default contents first.
void writeConfig(std::string_view section, std::string_view key, std::string_view value);

// Start-up: a missing file is written with the default contents; when it
// cannot be written or read, or the file is UTF-8 without a byte-order mark (an editor's
// "UTF-8" save), the program runs on a copy in memory (the defaults, or what
// the UTF-8 file says) and the user is told once.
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
