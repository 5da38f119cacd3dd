#pragma once
// UTF-8 and UTF-16 held in byte strings: the one reader of UTF-8 sequences
// and the one writer of them, for every folder that meets such text (INI
// files, subtitles, names on Linux, HTTP headers).
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// The length of the well-formed UTF-8 sequence that starts at s[i]: 1 to 4,
// or 0 when none does (a stray continuation byte, an overlong form, a
// surrogate, a code point past U+10FFFF). `cut`, when given, turns true when
// the bytes at s[i] are a sequence's beginning that the end of `s` cuts off.
size_t utf8SequenceLength(std::string_view s, size_t i, bool* cut = nullptr);

// `code` as UTF-8, appended to `out`.
void appendUtf8(std::string& out, char32_t code);

// UTF-16 (after its byte order mark) as UTF-8; an unpaired surrogate and an
// odd last byte become U+FFFD.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian);

}  // namespace text
