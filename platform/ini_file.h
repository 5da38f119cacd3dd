#pragma once
// Configuration files (INI) on disk: read and written with the rules of the
// Windows profile functions that text/ini_document.h implements.
#include <optional>
#include <string>
#include <string_view>

#include "text/ini_document.h"

namespace platform {

// The largest value readConfigItem returns, in bytes.
inline constexpr size_t kConfigValueLimit = 10239;

// readConfigItem: leading bytes 1 to 32 of the file name, the section and the
// key are skipped; when one of them is then empty the result is empty, even
// with a default. Otherwise the value, or the default, as IniDocument::value
// gives it, ending at a zero byte and cut to kConfigValueLimit bytes (a
// two-byte character is not split). A missing or unreadable file reads as an
// empty one. A file saved as UTF-8 or UTF-16 with a byte-order mark is read as
// the text it holds, and written back in the same form (ini_file_encoding.h).
std::string readConfigItem(std::string_view file, std::string_view section, std::string_view key,
                           std::string_view defaultValue = {});

// writeConfigItem: sets the key to the value, creating the file and the
// section when needed; an absent value deletes the key, an absent key the
// whole section. A section, key or value holding CR or LF is refused (false,
// nothing written): it would start lines of its own. The names are not
// trimmed here: they match and are stored as IniDocument says. The file is
// replaced atomically, so a reader never meets it half written. False when the file cannot be
// read or written, or its name is empty; deleting from a missing file
// succeeds without creating it. Inside a batch on the same file the write
// changes the batch's copy instead, and a failure to store it shows in the
// result of endConfigBatch.
bool writeConfigItem(std::string_view file, std::string_view section, std::optional<std::string_view> key,
                     std::optional<std::string_view> value);

// Batches: the writes of one user action go to disk in one atomic replace.
// From beginConfigBatch to the matching endConfigBatch, the file (named
// exactly as given) is read once and held in memory; writeConfigItem changes
// that copy and readConfigItem reads it. The outermost endConfigBatch writes
// the copy when a write changed it, and returns false when the file could not
// be read at the start or could not be replaced now (true when nothing had to
// be written). Batches nest by count; they belong to one thread, the
// user-interface thread, and several files may each have one open.
void beginConfigBatch(std::string_view file);
bool endConfigBatch(std::string_view file);

}  // namespace platform
