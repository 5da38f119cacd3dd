#pragma once
// How the command interpreter is started for the program's runs (Windows):
// in the program's own folder, with an environment in which cmd never runs a
// program from its current folder.
#include <string>
#include <string_view>
#include <utility>
#include <vector>


namespace platform {

// The folder of this program's executable, without a trailing separator;
// empty when unknown.
std::wstring programFolder();

// The environment of the command interpreter, as a block for CreateProcessW
// (CREATE_UNICODE_ENVIRONMENT): this process's own, with
// NoDefaultCurrentDirectoryInExePath set, so that cmd never runs a program
// from its current folder, and `folder` first in PATH, in double quotes (a
// ';' in its name would cut it), so that an ffmpeg.exe placed beside the
// program is still found first; then `variables`. Entries
// whose name starts with `leaveOut` (compared without case) are left out.
std::vector<wchar_t> interpreterEnvironment(const std::wstring& folder,
                                            const std::vector<std::pair<std::wstring, std::wstring>>& variables = {},
                                            std::wstring_view leaveOut = {});

}  // namespace platform
