#pragma once
// data.ini: its place beside the executable, its default contents, and the
// reads and writes of the handlers. Nothing of the file is cached: every
// access goes to the file.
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

// The run directory followed by the file name, rebuilt for every access.
std::string configPath();
// The file in a given program directory (no trailing separator).
std::string configPathIn(std::string_view programDirectory);

// The contents written on first start: 2180 bytes, CR LF line ends.
std::string defaultConfig();

std::string readConfig(std::string_view section, std::string_view key);
void writeConfig(std::string_view section, std::string_view key, std::string_view value);

// An option of section "配置" counts as set only when it is exactly "1".
bool optionSet(std::string_view key);

}  // namespace app
