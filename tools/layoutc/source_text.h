#pragma once
// Lines of a layout source split into words and quoted texts, and numbers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace layoutc {

struct Token {
  std::string text;  // a quoted text without its quotes, escapes resolved
  bool quoted = false;
};

// Splits one line at blanks; a word "#" (a "#" followed by a blank or the
// line end) outside quotes starts a comment, so "#RRGGBB" stays a word. False (with a
// message) for an unterminated text or an unknown escape.
bool splitLine(std::string_view line, std::vector<Token>& tokens, std::string& error);

// A decimal number (with optional minus) or 0x hexadecimal; values up to
// 0xFFFFFFFF are taken as their 32-bit pattern.
bool parseNumber(std::string_view s, int32_t& value);

}  // namespace layoutc
