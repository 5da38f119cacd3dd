#pragma once
// The text of a configuration file (INI) with the rules of the Windows
// profile functions, byte-exact on GBK files, the same code on every
// platform. Reading and writing the file itself is the services' part
// (platform/ini_file.h).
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

namespace text {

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

}  // namespace text
