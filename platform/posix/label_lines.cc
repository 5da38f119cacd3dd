#include "platform/posix/label_lines.h"

#include <cstddef>
#include <cstdint>

namespace platform::fltk {

namespace {

// One character of the text: its code point (0xFFFD for a byte that starts
// no valid sequence, which then counts as a character of its own) and where
// its bytes end.
struct Char {
  char32_t code;
  size_t end;
};

std::vector<Char> decode(std::string_view s, size_t at) {
  std::vector<Char> out;
  while (at < s.size()) {
    auto b = static_cast<uint8_t>(s[at]);
    int more = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    char32_t code = more == 0 ? b : more == 1 ? (b & 0x1F) : more == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = more >= 0;
    for (int k = 1; ok && k <= more; ++k) {
      if (at + k >= s.size()) {
        ok = false;
        break;
      }
      auto c = static_cast<uint8_t>(s[at + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      code = (code << 6) | (c & 0x3F);
    }
    if (!ok) {
      out.push_back({0xFFFD, at + 1});
      ++at;
      continue;
    }
    at += static_cast<size_t>(more) + 1;
    out.push_back({code, at});
  }
  return out;
}

bool isBlank(char32_t c) { return c == U' ' || c == U'\t'; }

// Characters between which Windows breaks a line as between words: CJK
// ideographs and their punctuation, kana, hangul and the full-width forms.
bool isCjk(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Marks that never begin a line: they stay with the character before them.
bool isClosing(char32_t c) {
  switch (c) {
    case U'，': case U'。': case U'、': case U'：': case U'；': case U'！': case U'？': case U'）':
    case U'］': case U'｝': case U'」': case U'』': case U'】': case U'〉': case U'》': case U'〕':
    case U'〗': case U'”': case U'’': case U'．': case U'…': case U'％': case U'·':
    case U',': case U'.': case U':': case U';': case U'!': case U'?': case U')': case U']': case U'}':
    case U'%':
      return true;
    default:
      return false;
  }
}

// Marks that never end a line: they stay with the character after them.
bool isOpening(char32_t c) {
  switch (c) {
    case U'（': case U'［': case U'｛': case U'「': case U'『': case U'【': case U'〈': case U'《':
    case U'〔': case U'〖': case U'“': case U'‘':
    case U'(': case U'[': case U'{':
      return true;
    default:
      return false;
  }
}

// Whether a line may break between `before` and `after` (neither a blank).
bool breaksBetween(char32_t before, char32_t after) {
  return (isCjk(before) || isCjk(after)) && !isClosing(after) && !isOpening(before);
}

// Breaks one paragraph (text without '\n') into `lines`.
void breakParagraph(std::string_view text, int width, const MeasureText& measure, std::vector<std::string>& lines) {
  std::vector<Char> chars = decode(text, 0);
  auto startOf = [&](size_t i) { return i == 0 ? size_t{0} : chars[i - 1].end; };
  auto fits = [&](size_t from, size_t to) {
    return static_cast<int>(measure(text.substr(startOf(from), startOf(to) - startOf(from)))) <= width;
  };
  // Emits chars [from, to) without the blanks at its end.
  auto emit = [&](size_t from, size_t to) {
    while (to > from && isBlank(chars[to - 1].code)) --to;
    lines.emplace_back(text.substr(startOf(from), startOf(to) - startOf(from)));
  };

  size_t start = 0;
  for (;;) {
    // The line from `start`: the last place it may break and whether it
    // holds anything but blanks yet.
    size_t breakAt = 0;
    bool inked = false;
    size_t i = start;
    for (; i < chars.size(); ++i) {
      char32_t c = chars[i].code;
      // Blanks at the end of a line hang past its edge.
      if (isBlank(c)) continue;
      if (inked) {
        char32_t prev = chars[i - 1].code;
        if (isBlank(prev) || breaksBetween(prev, c)) breakAt = i;
        if (!fits(start, i + 1)) break;
      }
      inked = true;
    }
    if (i == chars.size()) {
      emit(start, i);
      return;
    }
    // Too wide at character i: break at the last place allowed, or inside
    // the word when the line has none.
    size_t end = breakAt > start ? breakAt : i;
    emit(start, end);
    start = end;
    while (start < chars.size() && isBlank(chars[start].code)) ++start;
    if (start == chars.size()) return;
  }
}

}  // namespace

std::vector<std::string> breakLabelLines(std::string_view text, int width, const MeasureText& measure) {
  std::vector<std::string> lines;
  for (;;) {
    size_t nl = text.find('\n');
    breakParagraph(text.substr(0, nl), width, measure, lines);
    if (nl == std::string_view::npos) return lines;
    text.remove_prefix(nl + 1);
  }
}

}  // namespace platform::fltk
