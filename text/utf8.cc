/*
 * Decodes single UTF-8 sequences with strict checks, encodes code points, and converts UTF-16 to
 * UTF-8 through that encoder.
 */
#include "text/utf8.h"

namespace text {

size_t utf8SequenceLength(std::string_view s, size_t i, bool* cut) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  size_t n = 0;
  char32_t min = 0;
  if (c >= 0xC2 && c <= 0xDF) n = 2, min = 0x80;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, min = 0x800;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, min = 0x10000;
  else return 0;
  // 0x7F >> n masks the lead byte's payload: n = 2 keeps five bits, 3 keeps four and 4 keeps
  // three.
  char32_t code = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    // Running out of bytes is reported through cut, which tells a sequence that the end of the
    // input cuts off apart from one with a bad byte.
    if (i + k >= s.size()) {
      if (cut) *cut = true;
      return 0;
    }
    const auto t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    code = code << 6 | (t & 0x3F);
  }
  // min catches overlong forms: E0 80 AF decodes to 0x2F, which is below 0x800 and so gives 0.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  auto unit = [&](size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  auto isLow = [](char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
  std::string out;
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    char32_t code = unit(i);
    // The i + 3 < size test makes sure the whole next unit exists before it is read as the low
    // half of a pair.
    if (code >= 0xD800 && code <= 0xDBFF && i + 3 < bytes.size() && isLow(unit(i + 2))) {
      // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    appendUtf8(out, code);
  }
  // After the loop, i is below the size only when the byte count is odd.
  if (i < bytes.size()) appendUtf8(out, 0xFFFD);
  return out;
}

}  // namespace text
