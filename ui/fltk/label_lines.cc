#include "ui/fltk/label_lines.h"

#include <cstddef>
#include <cstdint>

namespace ui::fltk {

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

// A run of characters no line breaks inside, with the blanks after it:
// chars [from, to), as wide as `inked` without those blanks and `whole`
// with them.
struct Piece {
  size_t from, to;
  double inked, whole;
};

// Breaks one paragraph (text without '\n') into `lines`. Each piece is
// measured once and a line is as wide as its pieces together, so long texts
// cost no more than their length in measuring.
void breakParagraph(std::string_view text, int width, const MeasureText& measure, std::vector<std::string>& lines) {
  std::vector<Char> chars = decode(text, 0);
  auto startOf = [&](size_t i) { return i == 0 ? size_t{0} : chars[i - 1].end; };
  auto bytes = [&](size_t from, size_t to) { return text.substr(startOf(from), startOf(to) - startOf(from)); };
  auto inkEnd = [&](size_t from, size_t to) {
    while (to > from && isBlank(chars[to - 1].code)) --to;
    return to;
  };
  auto piece = [&](size_t from, size_t to) {
    size_t ink = inkEnd(from, to);
    double w = measure(bytes(from, ink));
    return Piece{from, to, w, ink == to ? w : measure(bytes(from, to))};
  };

  // The places a line may break: after blanks that follow ink, and between
  // two characters of which one is CJK.
  std::vector<Piece> pieces;
  size_t from = 0;
  bool inked = false;
  for (size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i].code;
    if (isBlank(c)) continue;
    if (inked) {
      char32_t prev = chars[i - 1].code;
      if (isBlank(prev) || breaksBetween(prev, c)) {
        pieces.push_back(piece(from, i));
        from = i;
      }
    }
    inked = true;
  }
  pieces.push_back(piece(from, chars.size()));

  auto fits = [&](double w) { return static_cast<int>(w) <= width; };
  size_t first = 0;  // the first piece of the line
  double before = 0;  // the width of the line's pieces before the current one
  for (size_t j = 0; j < pieces.size();) {
    Piece& p = pieces[j];
    if (fits(before + p.inked)) {
      before += p.whole;
      ++j;
      continue;
    }
    if (j > first) {
      // Break before this piece.
      lines.emplace_back(bytes(pieces[first].from, inkEnd(pieces[first].from, pieces[j - 1].to)));
      first = j;
      before = 0;
      continue;
    }
    // A piece wider than the whole line: as many of its characters as fit,
    // at least one; the rest starts the next line.
    size_t ink = inkEnd(p.from, p.to);
    size_t end = p.from + 1;
    double w = measure(bytes(p.from, end));
    while (end < ink) {
      double next = w + measure(bytes(end, end + 1));
      if (!fits(next)) break;
      w = next;
      ++end;
    }
    if (end >= ink) {
      // A single character, or characters that fit one by one where the
      // run as a whole did not: the piece stays whole on its line.
      before += p.whole;
      ++j;
      continue;
    }
    lines.emplace_back(bytes(p.from, end));
    p = piece(end, p.to);
  }
  lines.emplace_back(bytes(pieces[first].from, inkEnd(pieces[first].from, pieces.back().to)));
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

}  // namespace ui::fltk
