#pragma once
// Configuration files (INI) with the rules of the Windows profile functions,
// byte-exact on GBK files, the same code on every platform.
//
// How a file reads:
// - Lines end at LF, at CR LF or at a lone CR. White space (blank, tab, VT,
//   FF, CR) around a line is ignored and blank lines count for nothing.
// - A line starting with "[" and holding a "]" heads a section, named by what
//   lies between the "[" and the last "]", trimmed; the rest of the line is
//   ignored. A "[" without "]" is an ordinary line.
// - Every other line is a key: the name before the first "=", trimmed, and
//   the value after it, trimmed. A line without "=" is a key without a value.
//   Nothing else is special: a line starting with ";" is a key like any other.
// - Lines before the first heading form a section without a name.
// - Names match without regard to the case of ASCII letters; the bytes of a
//   two-byte character always match exactly. Of two sections (or keys in one
//   section) with the same name, the first counts.
//
// How a file is written: a write changes only the line it concerns and keeps
// every other byte of the file (blank lines, spacing, line ends, comments,
// headings such as "[]"), as the Windows profile functions do.
// - A changed value replaces what followed the "=" of its line (the first
//   key of that name in the first section of that name); the text before the
//   value and the line's own line end stay. A key line without "=" gets one.
// - A new key goes on a line of its own after the last non-blank line of its
//   section (so the blank lines that end the section stay after it); a new
//   section goes to the end of the file. New lines end as the file's first
//   line does (CR LF in a file without line ends); a last line without a
//   line end gets one first.
// - A deleted key loses its line; a deleted section loses its heading and
//   every line up to the next heading.
// A write that changes nothing leaves the file untouched.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt::services {

// The contents of one configuration file.
class IniDocument {
 public:
  static IniDocument parse(std::string_view bytes);
  std::string serialise() const;

  // The value of a key as the profile functions give it: one pair of equal
  // quotes (' or ") around the whole value removed. A missing key, or one
  // without a value, gives the default, whose trailing blanks are dropped
  // (all but its first byte) and then its quotes likewise; no default gives
  // an empty text. The names' surrounding white space does not count.
  std::string value(std::string_view section, std::string_view key,
                    std::optional<std::string_view> defaultValue) const;

  // Each returns whether the document changed. A new section goes to the end
  // of the file, a new key to the end of its section; a new name or value
  // is stored without its leading white space.
  bool setValue(std::string_view section, std::string_view key, std::string_view value);
  bool removeKey(std::string_view section, std::string_view key);
  bool removeSection(std::string_view section);

 private:
  // One line of the file: its text and the line end that followed it ("\r\n",
  // "\n", "\r", or nothing for a last line without one).
  struct Line {
    std::string text;
    std::string end;
  };
  // The lines of one section: its heading (npos for the part before the
  // first heading) and the lines from `begin` up to the next heading.
  struct Span {
    size_t heading, begin, end;
  };

  std::optional<Span> findSection(std::string_view name) const;
  // The line of the first key of that name in the section, or npos.
  size_t findKey(const Span& span, std::string_view key) const;
  void insertLine(size_t at, std::string text);

  std::vector<Line> lines_;
};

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

}  // namespace rt::services
