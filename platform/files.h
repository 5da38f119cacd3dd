#pragma once
// Files, the current directory and the program's own path. Every path is a
// GBK text; it is converted to the system's form (UTF-16 on Windows, UTF-8 on
// Linux) here and nowhere else. Linux paths use '/' as the separator.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when something matches: a file or a directory, or, with the wildcards
// '*' (any run of characters) and '?' (one character) in the last component,
// at least one entry of that directory. Windows asks FindFirstFileW. Linux
// matches the entries itself, case-sensitively as its file systems name
// them; "*.*" there means every entry, as it does on Windows. An empty path
// matches nothing.
bool fileExists(const std::string& pathOrPattern);

// The names (GBK) in the folder that end with `suffix` (plain ASCII, its
// case counting), in no particular order; at most `most` of the folder's
// entries are looked at. Empty when the folder cannot be read. Windows lets
// FindFirstFileExW pick them; Linux compares each entry's name as it
// stands, converting only the names that match.
std::vector<std::string> namesEndingWith(const std::string& folder, std::string_view suffix, size_t most);

// True when something exists at exactly this path: every character of the
// name is itself, '*' and '?' included (no pattern).
bool pathExists(const std::string& path);

// True when both paths name one existing file (the same file reached by two
// spellings, a link, or a hard link).
bool sameFile(const std::string& a, const std::string& b);

// Creates the file, or truncates it, and writes the pieces in order; the file
// is not shared while it is open. False on any failure (the file may then be
// left partly written) and for an empty path.
bool writeFile(const std::string& path, std::span<const std::string_view> pieces);

// The whole file; nullopt when it is missing, a directory or unreadable.
std::optional<std::string> readFile(const std::string& path);

// Replaces (or creates) the file so that a reader only ever sees the old or
// the new contents: the bytes go to a temporary file beside it, which is
// flushed and then renamed over it. A read-only file (on Linux: one without
// any write permission, or one this process may not write) is left alone and
// the result is false, as for any other failure; the temporary file never
// stays behind. On Linux a link is followed and the file's permission bits
// are kept.
bool replaceFileAtomically(const std::string& path, std::string_view bytes);

// Deletes a file. False when it is missing or cannot be deleted.
bool deleteFile(const std::string& path);

// Lets the file be run as a program: on Linux it gets the execute bits that
// go with its read bits; on Windows, where the name decides, nothing changes.
bool makeExecutable(const std::string& path);

// The process's current directory, without a trailing separator (except for
// a root); empty when it cannot be read.
std::string currentDirectory();
bool setCurrentDirectory(const std::string& path);

// The full path of the running executable.
std::string moduleFileName();

// Renames the file `from` to `to` (GBK, on one volume). Without `replace` an
// existing `to` is never touched and the move fails; with it, `to` is
// replaced in one step. On failure `error` holds the system's reason.
bool moveFile(const std::string& from, const std::string& to, bool replace, std::string& error);

}  // namespace platform
