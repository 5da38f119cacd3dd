#pragma once
// The local file name of a download, and the next name when one exists.
#include <optional>
#include <string>
#include <string_view>

namespace dl {

// True when `localPath` names a directory (ends with a separator).
bool isDirectoryPath(std::string_view localPath);

// The name a download gets when neither the server nor the address gives a
// safe one (an address ending in '/', a name that fails isSafeFileName), as
// wget and aria2 name it.
inline constexpr std::string_view kFallbackFileName = "index.html";

// The file name from a request target (a path, or a whole address): its last
// path segment without a query ("?...") or fragment ("#..."), percent escapes
// and '+' decoded. Decoded bytes that are UTF-8 are converted to the
// engine's GBK text (a character GBK lacks in its four-byte GB18030 form,
// one that cannot come back whole as '_');
// other bytes stay as they are (servers that write GBK names). When the
// result is not a safe name (isSafeFileName), kFallbackFileName.
std::string nameFromTarget(std::string_view target);

// Decoded bytes as the engine's GBK text: converted when they are UTF-8 with
// at least one character outside ASCII, else as they are. A character the
// engine's text cannot hold so that it comes back whole becomes '_'.
std::string utf8NameToGbk(std::string bytes);

// A name that is safe to create inside a directory: not empty, no control
// or separator characters, none of <>:"|?*, no character that changes the
// text's direction, no leading dot, no trailing dot or blank, not a Windows
// device name (CON, NUL, COM1, LPT1, COM¹, ... with or without an
// extension), and no longer than a file system holds (255 bytes as UTF-8).
// Two-byte GBK characters and four-byte GB18030 characters are whole
// characters; a lead byte without its trail is not.
bool isSafeFileName(std::string_view name);

// A name longer than a file system holds (255 bytes as UTF-8) shortened to
// fit, as browsers shorten one: its extension (after the last '.', when
// that is at most 32 bytes) kept and the rest cut at a character's end,
// without trailing dots or blanks. Any other name comes back as it is.
std::string shortenedName(std::string_view name);

// The next automatic name: a(1).exe for a.exe, x(10).zip for x(9).zip,
// a(1).tar.gz for a.tar.gz. nullopt when the parentheses hold more than two
// characters or none, when the number would reach 100, or when the path
// would exceed kMaxLocalPath.
std::optional<std::string> nextAutomaticName(std::string_view path);

}  // namespace dl
