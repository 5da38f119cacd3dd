#include "platform/ini_file_encoding.h"

#include "platform/encoding.h"

namespace platform {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

void appendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16 to UTF-8; an unpaired surrogate or an odd last byte becomes U+FFFD.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  auto unit = [&](size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  std::string out;
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    appendUtf8(c, out);
  }
  if (i < bytes.size()) appendUtf8(0xFFFD, out);
  return out;
}

// UTF-8 (as gbkToUtf8 gives it: well formed) to UTF-16.
std::string utf8ToUtf16(std::string_view utf8, bool bigEndian) {
  std::string out;
  auto put = [&](char32_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  };
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
      c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += length;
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
    return {IniFileEncoding::Utf16Le, platform::utf8ToGbk(utf16ToUtf8(bytes.substr(2), false))};
  if (bytes.starts_with(kUtf16BeMark))
    return {IniFileEncoding::Utf16Be, platform::utf8ToGbk(utf16ToUtf8(bytes.substr(2), true))};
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
