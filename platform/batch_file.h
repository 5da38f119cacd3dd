#pragma once
// The batch file through which the program runs a composed command.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Windows: the fixed "C:\Windows\Temp\FF.bat". Linux: FF.bat in the user's
// private temporary directory; nullopt when there is none to be had.
std::optional<std::string> batchFilePath();

// Creates or truncates the file with `bytes`. On Linux the file is written
// without following links and only when it is the user's own.
bool writeBatchFile(const std::string& path, std::string_view bytes);

}  // namespace platform
