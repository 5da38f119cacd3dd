#pragma once
// The batch file through which the program runs a composed command.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// FF.bat in the user's own temporary directory (userTempDirectory), where no
// other user can plant it or change it; nullopt when there is none to be had.
// It is the batch file of a run while no other run holds it (console_run.h).
std::optional<std::string> batchFilePath();

// Creates or truncates the file with `bytes`, as a private file of the user
// (writePrivateFile: no link followed, nobody else's file written). On
// failure `reason` says why, in the system's own words where the system
// refused (GBK).
bool writeBatchFile(const std::string& path, std::string_view bytes, std::string& reason);

// Why there is no batch file path.
inline constexpr std::string_view kNoPrivateTempDirectory = "没有只属于当前用户的临时文件夹";

// The command line that runs the batch file through the command interpreter:
// "cmd /c" and the path; on Windows "cmd /D /V:OFF /E:ON /c", so that no
// AutoRun command and no delayed expansion of '!' comes from the registry.
// Windows puts the path in quotes when a blank or one of cmd's special
// characters would cut it; an ordinary path follows "/c" directly.
std::string batchCommandLine(const std::string& path);

// A batch file's text (GBK) as the command interpreter reads it: on Windows
// in the console's code page, as a run's batch file is written
// (batch_text_win32.h), and nullopt when the text holds a character that
// code page cannot; elsewhere unchanged, as muxbrisk-batch reads GBK. For a
// batch file that is run without variables of its own (the update script).
std::optional<std::string> consoleBatchBytes(std::string_view gbk);

// The file name of the n-th batch file (1-based): FF.bat, FF2.bat, ...
std::string batchFileName(int n);

}  // namespace platform
