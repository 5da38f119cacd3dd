#pragma once
// The local file name of a download, and the next name when one exists.
#include <optional>
#include <string>
#include <string_view>

namespace dl {

// True when `localPath` names a directory (ends with a separator).
bool isDirectoryPath(std::string_view localPath);

// The file name from a request target: what follows its last '/', percent
// escapes and '+' decoded; nullopt when that is empty or not a safe name
// (see dispositionFileName).
std::optional<std::string> nameFromTarget(std::string_view target);

// A name that is safe to create inside a directory: not empty, no control
// or separator characters, none of <>:"|?*, no leading dot.
bool isSafeFileName(std::string_view name);

// The next automatic name: a(1).exe for a.exe, x(10).zip for x(9).zip,
// a(1).tar.gz for a.tar.gz. nullopt when the parentheses hold more than two
// characters or none, when the number would reach 100, or when the path
// would exceed kMaxLocalPath.
std::optional<std::string> nextAutomaticName(std::string_view path);

}  // namespace dl
