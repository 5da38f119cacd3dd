/*
 * Holds a configuration file as a list of lines, each keeping its own text and line end, so
 * serialise gives back parse's input byte for byte until a write changes it. Lookups reparse lines
 * on demand with parseLine instead of keeping an index. findSection finds a section's range of
 * line indexes, findKey searches within that range, and value, setValue, removeKey and
 * removeSection are built on those two. Writes edit one line in place or add lines through
 * insertLine.
 */
#include "text/ini_document.h"

#include <algorithm>
#include <utility>

#include "text/ascii.h"
#include "text/gbk.h"

namespace text {

namespace {

// Names are equal when their ASCII letters agree without regard to case and
// every two-byte character agrees exactly.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size();) {
    // The step is taken from a alone; where a has a two-byte character, both sides' two bytes must
    // agree exactly, so only single bytes fold case.
    const size_t length = highByteCharacterLength(a, i);
    if (length == 1 ? toUpperAscii(a[i]) != toUpperAscii(b[i]) : a.substr(i, 2) != b.substr(i, 2)) return false;
    i += length;
  }
  return true;
}

// The position of the last "]" that is a character of its own, or npos.
size_t lastClosingBracket(std::string_view line) {
  size_t found = std::string_view::npos;
  // Stepping one whole character at a time skips trail bytes, so a ']' that is the second byte of
  // a two-byte character never closes a heading.
  for (size_t i = 0; i < line.size(); i += highByteCharacterLength(line, i))
    if (line[i] == ']') found = i;
  return found;
}

// The same character-wise scan, but the first '=' wins, so the line k13=a=b has the value a=b.
size_t firstEquals(std::string_view line) {
  for (size_t i = 0; i < line.size(); i += highByteCharacterLength(line, i))
    if (line[i] == '=') return i;
  return std::string_view::npos;
}

// One pair is removed only when both ends hold the same quote: two quotes give an empty value, a
// lone quote of size 1 stays, and unequal quotes stay whole.
std::string_view withoutQuotes(std::string_view s) {
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
    return s.substr(1, s.size() - 2);
  return s;
}

// What one line is, by the reading rules.
struct ParsedLine {
  enum Kind { Blank, Heading, Key } kind = Blank;
  std::string_view name;                  // trimmed
  std::optional<std::string_view> value;  // trimmed; none without "="
  // Offset into the untrimmed text just past the blanks after '=', so setValue keeps the name, the
  // '=' and that spacing, and replaces only the rest.
  size_t valueStart = 0;                  // where the value begins in the line
};

ParsedLine parseLine(std::string_view text) {
  ParsedLine parsed;
  const std::string_view line = trimSpace(text);
  if (line.empty()) return parsed;
  const size_t lead = static_cast<size_t>(line.data() - text.data());
  const size_t close = line.front() == '[' ? lastClosingBracket(line) : std::string_view::npos;
  if (close != std::string_view::npos) {
    parsed.kind = ParsedLine::Heading;
    parsed.name = trimSpace(line.substr(1, close - 1));
    return parsed;
  }
  parsed.kind = ParsedLine::Key;
  const size_t equals = firstEquals(line);
  if (equals == std::string_view::npos) {
    parsed.name = line;
    return parsed;
  }
  parsed.name = trimSpaceRight(line.substr(0, equals));
  parsed.value = trimSpaceLeft(line.substr(equals + 1));
  // For the text "  k = v", lead is 2 and the value starts at 4 in "k = v", so valueStart is 6,
  // the index of v in the text.
  parsed.valueStart = lead + static_cast<size_t>(parsed.value->data() - line.data());
  return parsed;
}

}  // namespace

IniDocument IniDocument::parse(std::string_view bytes) {
  IniDocument doc;
  while (!bytes.empty()) {
    const size_t end = std::min(bytes.find_first_of("\r\n"), bytes.size());
    size_t endLength = end < bytes.size() ? 1 : 0;
    if (bytes.substr(end, 2) == "\r\n") endLength = 2;
    doc.lines_.push_back({std::string(bytes.substr(0, end)), std::string(bytes.substr(end, endLength))});
    bytes.remove_prefix(end + endLength);
  }
  return doc;
}

std::string IniDocument::serialise() const {
  std::string out;
  for (const Line& line : lines_) out += line.text + line.end;
  return out;
}

std::optional<IniDocument::Span> IniDocument::findSection(std::string_view name) const {
  const std::string_view wanted = trimSpace(name);
  Span span{std::string_view::npos, 0, 0};
  // An empty name matches only the part before any heading, which the first heading or the end of
  // the file then closes.
  bool matches = wanted.empty();
  for (size_t i = 0; i <= lines_.size(); ++i) {
    const bool heading = i < lines_.size() && parseLine(lines_[i].text).kind == ParsedLine::Heading;
    if (!heading && i < lines_.size()) continue;
    // The first matching section returns here, so a later section of the same name is never
    // reached.
    if (matches) {
      span.end = i;
      return span;
    }
    if (i == lines_.size()) break;
    span = {i, i + 1, 0};
    // An empty name has already returned at the first heading, so a "[]" heading never matches and
    // its keys stay apart from the section above it.
    matches = sameName(wanted, parseLine(lines_[i].text).name);
  }
  return std::nullopt;
}

size_t IniDocument::findKey(const Span& span, std::string_view key) const {
  const std::string_view wanted = trimSpace(key);
  for (size_t i = span.begin; i < span.end; ++i) {
    const ParsedLine parsed = parseLine(lines_[i].text);
    if (parsed.kind == ParsedLine::Key && sameName(wanted, parsed.name)) return i;
  }
  return std::string_view::npos;
}

void IniDocument::insertLine(size_t at, std::string text) {
  // New lines end as the file's lines do.
  std::string end = "\r\n";
  // Takes the end of the first line that has one; only a file with no line end at all gets CR LF.
  for (const Line& line : lines_) {
    if (!line.end.empty()) {
      end = line.end;
      break;
    }
  }
  // A last line without a line end gets one first; otherwise the new text would join that line.
  if (at > 0 && lines_[at - 1].end.empty()) lines_[at - 1].end = end;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), end});
}

std::string IniDocument::value(std::string_view section, std::string_view key,
                               std::optional<std::string_view> defaultValue) const {
  if (const std::optional<Span> span = findSection(section)) {
    const size_t line = findKey(*span, key);
    if (line != std::string_view::npos) {
      const ParsedLine parsed = parseLine(lines_[line].text);
      if (parsed.value) return std::string(withoutQuotes(*parsed.value));
    }
  }
  if (!defaultValue) return {};
  std::string_view d = *defaultValue;
  while (d.size() > 1 && d.back() == ' ') d.remove_suffix(1);
  return std::string(withoutQuotes(d));
}

bool IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value) {
  value = trimSpaceLeft(value);
  const std::string entry = std::string(trimSpaceLeft(key)) + "=" + std::string(value);
  const std::optional<Span> span = findSection(section);
  // findSection always finds the empty name, so this path always writes a named heading at the
  // end.
  if (!span) {
    insertLine(lines_.size(), "[" + std::string(trimSpaceLeft(section)) + "]");
    insertLine(lines_.size(), entry);
    return true;
  }
  const size_t line = findKey(*span, key);
  if (line == std::string_view::npos) {
    size_t at = span->begin;
    for (size_t i = span->begin; i < span->end; ++i)
      if (!trimSpace(lines_[i].text).empty()) at = i + 1;
    insertLine(at, entry);
    return true;
  }
  std::string& text = lines_[line].text;
  const ParsedLine parsed = parseLine(text);
  // An empty optional never equals the string_view, so a key without '=' always gets one; bytes
  // compare exactly, so a value differing only in case is written.
  if (parsed.value == value) return false;
  if (parsed.value)
    text = text.substr(0, parsed.valueStart) + std::string(value);
  else
    text = std::string(trimSpaceRight(text)) + "=" + std::string(value);
  return true;
}

bool IniDocument::removeKey(std::string_view section, std::string_view key) {
  const std::optional<Span> span = findSection(section);
  if (!span) return false;
  const size_t line = findKey(*span, key);
  if (line == std::string_view::npos) return false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(line));
  return true;
}

bool IniDocument::removeSection(std::string_view section) {
  const std::optional<Span> span = findSection(section);
  if (!span) return false;
  size_t first = span->heading;
  if (first == std::string_view::npos) {
    // The part before the first heading goes only when it holds keys.
    if (std::all_of(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(span->end),
                    [](const Line& l) { return trimSpace(l.text).empty(); }))
      return false;
    first = 0;
  }
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first),
               lines_.begin() + static_cast<std::ptrdiff_t>(span->end));
  return true;
}

}  // namespace text
