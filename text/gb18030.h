#pragma once
// GB18030's four-byte characters. GB18030 agrees with GBK on every one- and
// two-byte character and gives every other Unicode character four bytes
// b1 b2 b3 b4 (b1 and b3 from 0x81 to 0xFE, b2 and b4 digits). Windows
// converts GBK with code page 936, which lacks the four-byte forms; these
// functions add them, with the mapping of GB18030-2005 that glibc uses, so
// both builds read and write the same bytes for a name in any script.
#include <string>
#include <string_view>

namespace text::gb18030 {

// The code point of the four-byte character at text[i] (startsGb18030Quad
// of gbk.h), or
// U+FFFD when it names none.
char32_t decodeFourByte(std::string_view text, size_t i);

// The four bytes of a code point that has no one- or two-byte form: the
// characters of the basic plane outside GBK and all from U+10000 to U+10FFFF.
// Empty for every other code point.
std::string encodeFourByte(char32_t codePoint);

}  // namespace text::gb18030
