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
// How a file is written: a write that changes something rewrites the whole
// file from what was read, in a normal form: "[name]" headings (none for a
// section without a name), "name=value" lines ("name" alone for a key
// without a value), each line ended by CR LF, blank lines dropped. A write
// that changes nothing leaves the file untouched.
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
  struct Key {
    std::string name;
    std::optional<std::string> value;
  };
  struct Section {
    std::string name;
    std::vector<Key> keys;
  };

  const Section* findSection(std::string_view name) const;
  Section* findSection(std::string_view name);

  // sections_[0] holds the lines before the first heading.
  std::vector<Section> sections_{Section{}};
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
// whole section. The names are not trimmed here: they match and are stored as
// IniDocument says. The file is replaced atomically,
// so a reader never meets it half written. False when the file cannot be
// read or written, or its name is empty; deleting from a missing file
// succeeds without creating it.
bool writeConfigItem(std::string_view file, std::string_view section, std::optional<std::string_view> key,
                     std::optional<std::string_view> value);

}  // namespace rt::services
