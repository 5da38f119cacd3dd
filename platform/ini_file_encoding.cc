/*
 * Decodes a configuration file's bytes into GBK text, noting from its leading byte-order mark
 * whether it was UTF-8, UTF-16 little- or big-endian, or plain GBK. The text is encoded back into
 * that same form. Passing the encoding decodeIniFile returns to encodeIniFile keeps a file's form
 * across a rewrite.
 */
#include "platform/ini_file_encoding.h"

#include "platform/encoding.h"
#include "text/utf8.h"

namespace platform {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// UTF-8 (as gbkToUtf8 gives it: well formed) to UTF-16.
std::string utf8ToUtf16(std::string_view utf8, bool bigEndian) {
  std::string out;
  auto put = [&](char32_t u) {
    // Emits one 16-bit unit as two bytes, high byte first only when bigEndian.
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  };
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // The lead byte keeps its low payload bits: for length 3, 0x3F >> 2 is 0x0F, four bits.
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    // The bound keeps a sequence cut short at the end of the input from reading past it.
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
      c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += length;
    // Above 0xFFFF a surrogate pair: 0x10437 less 0x10000 is 0x437, giving 0xD801 and 0xDC37.
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

}  // namespace

IniFileText decodeIniFile(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark))
    return {IniFileEncoding::Utf8, platform::utf8ToGbk(bytes.substr(kUtf8Mark.size()))};
  if (bytes.starts_with(kUtf16LeMark))
    return {IniFileEncoding::Utf16Le, platform::utf8ToGbk(text::utf16ToUtf8(bytes.substr(2), false))};
  if (bytes.starts_with(kUtf16BeMark))
    return {IniFileEncoding::Utf16Be, platform::utf8ToGbk(text::utf16ToUtf8(bytes.substr(2), true))};
  return {IniFileEncoding::Gbk, std::string(bytes)};
}

std::string encodeIniFile(IniFileEncoding encoding, std::string_view gbk) {
  switch (encoding) {
    case IniFileEncoding::Utf8:
      return std::string(kUtf8Mark) + platform::gbkToUtf8(gbk);
    case IniFileEncoding::Utf16Le:
      return std::string(kUtf16LeMark) + utf8ToUtf16(platform::gbkToUtf8(gbk), false);
    case IniFileEncoding::Utf16Be:
      return std::string(kUtf16BeMark) + utf8ToUtf16(platform::gbkToUtf8(gbk), true);
    case IniFileEncoding::Gbk:
      break;
  }
  return std::string(gbk);
}

}  // namespace platform
