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
// "cmd /c" and the path. Windows puts the path in quotes when a blank or one
// of cmd's special characters would cut it; an ordinary path follows "/c"
// directly.
std::string batchCommandLine(const std::string& path);

// The file name of the n-th batch file (1-based): FF.bat, FF2.bat, ...
std::string batchFileName(int n);

}  // namespace platform
