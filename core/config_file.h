#pragma once
// data.ini as a file: its sections, where it lies and what it holds on first
// start. The window reads and writes it through app/config.h; the console
// program reads it as it is.
#include <string>
#include <string_view>

namespace core {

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

// The options of section "配置", its one list of keys. A key an older file
// does not have reads as empty: off, or no folder yet.
namespace option {
inline constexpr std::string_view topMost = "top";          // "1": the window stays above the others
inline constexpr std::string_view autoClose = "end";        // "1": a run's console closes by itself
inline constexpr std::string_view hints = "var";            // "1": the placeholder hints are shown
inline constexpr std::string_view updateReminder = "update";  // "1": the start-up version check
// "1": a composed run shows in no console but in the progress window; not
// among the first contents (absent reads as off).
inline constexpr std::string_view progressInWindow = "progress";
inline constexpr std::string_view lastFolder = "folder";    // where the file dialogs open (GBK, ends with a separator)
}  // namespace option

// Where data.ini lives for a program in `programDirectory` (no trailing
// separator): beside the program when that folder is writable (a portable
// copy, as unpacked or run from its build folder), else in the user's
// configuration folder (an installed copy, whose folder belongs to the
// system). A copy where a package manager puts programs
// (platform::isInstalledProgramFolder) is an installed one even when its
// folder is writable, as it is for root: data.ini never joins the system's
// programs.
std::string configPathIn(std::string_view programDirectory);

// The contents written on first start: 2180 bytes, CR LF line ends.
std::string defaultConfig();

}  // namespace core
