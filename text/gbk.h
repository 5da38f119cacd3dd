#pragma once
// What a character of a GBK text is. The program's texts are GBK byte
// strings; a scan that looks for an ASCII byte (a quote, a backslash, a
// bracket) must step over two-byte characters whole, so that a trail byte
// such as '\\' or '|' is not taken for the ASCII character it equals.
//
// The rule is code page 936's own: a lead byte 0x81-0xFE followed by a trail
// byte 0x40-0x7E or 0x80-0xFE makes a two-byte character; every other byte is
// a character of its own (0x80 among them, the euro sign there). GB18030
// adds four-byte characters (lead, digit, lead, digit), the form in which the
// program's texts hold a character that GBK has not.
#include <cstddef>
#include <string_view>

#include "text/ascii.h"

namespace text {

// Code page 936's one character above ASCII that is a single byte: 0x80,
// the euro sign. (GB18030 has no 0x80; it writes the euro sign 0xA2E3.)
inline constexpr unsigned char kEuroByte = 0x80;
inline constexpr char32_t kEuroSign = 0x20AC;

constexpr bool isGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
constexpr bool isGbkTrail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFE); }

// True when text[i] starts a whole two-byte character.
constexpr bool startsGbkPair(std::string_view text, size_t i) {
  return i + 1 < text.size() && isGbkLead(static_cast<unsigned char>(text[i])) &&
         isGbkTrail(static_cast<unsigned char>(text[i + 1]));
}

// The byte length of the character that starts at text[i]: 2 for a whole
// two-byte character, else 1.
constexpr size_t gbkCharacterLength(std::string_view text, size_t i) { return startsGbkPair(text, i) ? 2 : 1; }

// True when text[i] starts a four-byte GB18030 character (lead, digit, lead,
// digit).
constexpr bool startsGb18030Quad(std::string_view text, size_t i) {
  return i + 3 < text.size() && isGbkLead(static_cast<unsigned char>(text[i])) && isAsciiDigit(text[i + 1]) &&
         isGbkLead(static_cast<unsigned char>(text[i + 2])) && isAsciiDigit(text[i + 3]);
}

// The looser rule of the runtime's text services and of the INI reader, whose
// contracts fix it: any byte from 0x81 up takes the byte after it (when there
// is one) into a two-byte character, whatever that byte is. 0x80 is the euro
// sign, a character of its own, so that a name with one is searched and cut
// as any other (its extension found, its folder split off).
constexpr size_t highByteCharacterLength(std::string_view text, size_t i) {
  return static_cast<unsigned char>(text[i]) > kEuroByte && i + 1 < text.size() ? 2 : 1;
}

}  // namespace text
