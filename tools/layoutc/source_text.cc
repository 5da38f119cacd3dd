/*
 * Tokenizes one layout line into words and quoted texts, and parses the numbers that words hold.
 * The layout compiler calls splitLine once per source line and parseNumber for ids, values and
 * event indexes.
 */
#include "tools/layoutc/source_text.h"

#include <charconv>

namespace layoutc {

bool splitLine(std::string_view line, std::vector<Token>& tokens, std::string& error) {
  tokens.clear();
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    // CR counts as a blank, so CR LF sources split like LF ones.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#' && (i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == '\t')) {
      break;
    } else if (c == '"') {
      Token t{{}, true};
      ++i;
      for (;;) {
        if (i >= line.size()) {
          error = "text without its closing quote";
          return false;
        }
        char d = line[i++];
        if (d == '"') break;
        if (d == '\\') {
          if (i >= line.size() || (line[i] != '"' && line[i] != '\\')) {
            error = "unknown escape in text (only \\\" and \\\\)";
            return false;
          }
          d = line[i++];
        }
        t.text.push_back(d);
      }
      tokens.push_back(std::move(t));
    } else {
      // A word also ends at a quote: abc"d" gives the word abc and the text d.
      size_t end = line.find_first_of(" \t\r\"", i);
      if (end == std::string_view::npos) end = line.size();
      tokens.push_back({std::string(line.substr(i, end - i)), false});
      i = end;
    }
  }
  return true;
}

bool parseNumber(std::string_view s, int32_t& value) {
  const char* first = s.data();
  const char* last = s.data() + s.size();
  int64_t v = 0;
  std::from_chars_result r;
  // "0x" alone is too short and falls to the decimal path, where it fails.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    uint64_t u = 0;
    r = std::from_chars(first + 2, last, u, 16);
    v = static_cast<int64_t>(u);
    if (u > 0xFFFFFFFFu) return false;
  } else {
    r = std::from_chars(first, last, v, 10);
  }
  // Decimals are taken from INT32_MIN to 0xFFFFFFFF; 4294967295 stores the bit pattern of -1.
  if (r.ec != std::errc() || r.ptr != last || v < INT32_MIN || v > int64_t{0xFFFFFFFF}) {
    return false;
  }
  value = static_cast<int32_t>(static_cast<uint32_t>(v));
  return true;
}

}  // namespace layoutc
