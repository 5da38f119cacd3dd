/*
 * Reads and edits INI-style configuration files. A file is read whole, decoded to GBK text, parsed
 * into an ordered list of sections with their key lines, and queried or changed in memory. When
 * something changed, it is serialised with CRLF line ends and written back in its original
 * encoding by an atomic replace. The first entry of sections_ stands for the lines before any
 * heading, which serialise writes with no heading and removeSection never deletes. Section and key
 * names match without regard to ASCII case, and every scan steps by characterLength so a trail
 * byte is never mistaken for ']' or '='.
 */
#include "runtime/services/ini_file.h"

#include <algorithm>
#include <utility>

#include "platform/files.h"
#include "runtime/services/ini_file_encoding.h"
#include "runtime/services/text.h"

namespace rt::services {

namespace {

// Space plus tab through carriage return.
bool isWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && isWhite(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && isWhite(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view trim(std::string_view s) { return trimRight(trimLeft(s)); }

// Upper-cases ASCII letters only; every other byte passes through unchanged.
char foldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Names are equal when their ASCII letters agree without regard to case and
// every two-byte character agrees exactly.
bool sameName(std::string_view a, std::string_view b) {
  // Two-byte characters are compared exactly so that a trail byte in the 'a' to 'z' range is never
  // folded. "abc" matches "ABC", but names of different byte lengths never match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size();) {
    const size_t length = characterLength(a, i);
    if (length == 1 ? foldAscii(a[i]) != foldAscii(b[i]) : a.substr(i, 2) != b.substr(i, 2)) return false;
    i += length;
  }
  return true;
}

// The position of the last "]" that is a character of its own, or npos.
size_t lastClosingBracket(std::string_view line) {
  // The last bracket wins, so "[a]b]" names the section "a]b".
  size_t found = std::string_view::npos;
  for (size_t i = 0; i < line.size(); i += characterLength(line, i))
    if (line[i] == ']') found = i;
  return found;
}

size_t firstEquals(std::string_view line) {
  for (size_t i = 0; i < line.size(); i += characterLength(line, i))
    if (line[i] == '=') return i;
  return std::string_view::npos;
}

// The quotes must match, so 'x' gives x while "x' is kept. A lone quote character is kept as it
// is.
std::string_view withoutQuotes(std::string_view s) {
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
    return s.substr(1, s.size() - 2);
  return s;
}

// The leading bytes 1 to 32 that readConfigItem skips in names.
std::string_view skipControlBytes(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) >= 1 && static_cast<unsigned char>(s.front()) <= 32)
    s.remove_prefix(1);
  return s;
}

}  // namespace

// Lines split at each CR or LF, so a CRLF pair also produces an empty line, which is skipped. A
// line is a heading only when it starts with '[' and contains a ']', so "[abc" is stored as a key
// line.
IniDocument IniDocument::parse(std::string_view bytes) {
  IniDocument doc;
  while (!bytes.empty()) {
    const size_t end = std::min(bytes.find_first_of("\r\n"), bytes.size());
    const std::string_view line = trim(bytes.substr(0, end));
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
    if (line.empty()) continue;
    const size_t close = line.front() == '[' ? lastClosingBracket(line) : std::string_view::npos;
    if (close != std::string_view::npos) {
      // "[ x ]" becomes the section "x"; text after the closing bracket is dropped.
      doc.sections_.push_back({std::string(trim(line.substr(1, close - 1))), {}});
      continue;
    }
    // A line with no '=' is kept as a key with no value, so it survives serialise. Otherwise the
    // name is trimmed on the right and the value on the left.
    const size_t equals = firstEquals(line);
    if (equals == std::string_view::npos)
      doc.sections_.back().keys.push_back({std::string(line), std::nullopt});
    else
      doc.sections_.back().keys.push_back(
          {std::string(trimRight(line.substr(0, equals))), std::string(trimLeft(line.substr(equals + 1)))});
  }
  return doc;
}

// Keys keep their order and any duplicates. A key with no value is written without '='.
std::string IniDocument::serialise() const {
  std::string out;
  for (const Section& section : sections_) {
    // Only the lines before the first heading go without one: a later "[]"
    // section keeps its heading, or its keys would join the section above.
    if (&section != &sections_.front()) out += "[" + section.name + "]\r\n";
    for (const Key& key : section.keys) {
      out += key.name;
      if (key.value) out += "=" + *key.value;
      out += "\r\n";
    }
  }
  return out;
}

// When section names repeat, the first match wins.
const IniDocument::Section* IniDocument::findSection(std::string_view name) const {
  const std::string_view wanted = trim(name);
  for (const Section& section : sections_)
    if (sameName(wanted, trimRight(section.name))) return &section;
  return nullptr;
}

// Shares the const lookup so both overloads match names the same way.
IniDocument::Section* IniDocument::findSection(std::string_view name) {
  return const_cast<Section*>(std::as_const(*this).findSection(name));
}

// Only the first key with a matching name is consulted. If it has no '=', the default is used even
// when a later duplicate has a value.
std::string IniDocument::value(std::string_view section, std::string_view key,
                               std::optional<std::string_view> defaultValue) const {
  if (const Section* s = findSection(section)) {
    const std::string_view wanted = trim(key);
    for (const Key& k : s->keys) {
      if (!sameName(wanted, trimRight(k.name))) continue;
      if (k.value) return std::string(withoutQuotes(*k.value));
      break;
    }
  }
  // Trailing spaces are cut from the default but one character always remains: "ab  " gives "ab",
  // and "  " gives " ". Quotes are then removed as for stored values.
  if (!defaultValue) return {};
  std::string_view d = *defaultValue;
  while (d.size() > 1 && d.back() == ' ') d.remove_suffix(1);
  return std::string(withoutQuotes(d));
}

// Returns false when the stored value already equals the new one, so callers can skip the write. A
// missing section is appended at the end, and a missing key goes at the end of its section.
bool IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value) {
  value = trimLeft(value);
  Section* s = findSection(section);
  if (s == nullptr) s = &sections_.emplace_back(Section{std::string(trimLeft(section)), {}});
  const std::string_view wanted = trim(key);
  for (Key& k : s->keys) {
    if (!sameName(wanted, trimRight(k.name))) continue;
    // A key with no value compares unequal, so it gains one here.
    if (k.value == value) return false;
    k.value = std::string(value);
    return true;
  }
  s->keys.push_back({std::string(trimLeft(key)), std::string(value)});
  return true;
}

// Removes only the first key whose name matches.
bool IniDocument::removeKey(std::string_view section, std::string_view key) {
  Section* s = findSection(section);
  if (s == nullptr) return false;
  const std::string_view wanted = trim(key);
  for (auto k = s->keys.begin(); k != s->keys.end(); ++k) {
    if (sameName(wanted, trimRight(k->name))) {
      s->keys.erase(k);
      return true;
    }
  }
  return false;
}

// Returns whether anything was removed. For the headless part that means whether it had keys.
bool IniDocument::removeSection(std::string_view section) {
  Section* s = findSection(section);
  if (s == nullptr) return false;
  if (s == &sections_.front()) {
    // The part before the first heading stays, empty.
    const bool hadKeys = !s->keys.empty();
    s->keys.clear();
    return hadKeys;
  }
  // Erases by index, since s points into sections_.
  sections_.erase(sections_.begin() + (s - sections_.data()));
  return true;
}

// A file that cannot be read is parsed as empty text, so the default comes back. An empty default
// is passed as no default, which makes the result empty.
std::string readConfigItem(std::string_view file, std::string_view section, std::string_view key,
                           std::string_view defaultValue) {
  file = skipControlBytes(file);
  section = skipControlBytes(section);
  key = skipControlBytes(key);
  if (file.empty() || section.empty() || key.empty()) return {};
  const IniFileText text = decodeIniFile(platform::readFile(std::string(file)).value_or(""));
  const IniDocument doc = IniDocument::parse(text.gbk);
  std::string value =
      doc.value(section, key, defaultValue.empty() ? std::nullopt : std::optional(defaultValue));
  // The value ends at its first zero byte. It is then cut to at most kConfigValueLimit bytes, and
  // a two-byte character that would cross the limit is dropped whole.
  value.resize(std::min(value.find('\0'), value.size()));
  if (value.size() > kConfigValueLimit) {
    size_t cut = 0;
    while (cut + characterLength(value, cut) <= kConfigValueLimit) cut += characterLength(value, cut);
    value.resize(cut);
  }
  return value;
}

// With no key the whole section is removed, and with no value only the key is removed. An empty
// file name fails at once.
bool writeConfigItem(std::string_view file, std::string_view section, std::optional<std::string_view> key,
                     std::optional<std::string_view> value) {
  if (file.empty()) return false;
  const std::string path(file);
  const std::optional<std::string> bytes = platform::readFile(path);
  // A file that is there but cannot be read is not overwritten.
  if (!bytes && platform::fileExists(path)) return false;
  const IniFileText text = decodeIniFile(bytes.value_or(""));
  IniDocument doc = IniDocument::parse(text.gbk);
  const bool changed = !key     ? doc.removeSection(section)
                       : !value ? doc.removeKey(section, *key)
                                : doc.setValue(section, *key, *value);
  // When nothing changed the file is left untouched, and the call still reports success.
  if (!changed) return true;
  // The text is written back in the encoding the file was read in.
  return platform::replaceFileAtomically(path, encodeIniFile(text.encoding, doc.serialise()));
}

}  // namespace rt::services
