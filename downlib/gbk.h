#pragma once
// Two-byte GBK characters in the engine's texts: a lead byte 0x81-0xFE
// followed by a trail byte 0x40-0x7E or 0x80-0xFE. Scans step over whole
// characters so that a trail byte such as '\\' or '|' is not taken for the
// ASCII character it equals; a lead byte without a valid trail byte is a
// character of its own (and no name may hold one).
#include <cstddef>
#include <string_view>

namespace dl {

inline bool isGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
inline bool isGbkTrail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFE); }

// True when text[i] starts a four-byte GB18030 character (lead, digit,
// lead, digit): the form in which the engine's texts hold a character that
// GBK has not, and which the platform layer turns back into that character.
inline bool startsGb18030Quad(std::string_view text, size_t i) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return i + 3 < text.size() && isGbkLead(static_cast<unsigned char>(text[i])) && digit(text[i + 1]) &&
         isGbkLead(static_cast<unsigned char>(text[i + 2])) && digit(text[i + 3]);
}

// True when text[i] starts a whole two-byte character.
inline bool startsGbkPair(std::string_view text, size_t i) {
  return i + 1 < text.size() && isGbkLead(static_cast<unsigned char>(text[i])) &&
         isGbkTrail(static_cast<unsigned char>(text[i + 1]));
}

}  // namespace dl
