#include "downlib/naming.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "downlib/settings.h"
#include "downlib/url.h"
#include "platform/encoding.h"
#include "platform/path.h"
#include "text/ascii.h"
#include "text/gb18030.h"
#include "text/gbk.h"

namespace dl {

namespace {

bool isSeparator(char c) { return c == '/' || c == platform::kPathSeparator; }

// Position just after the last separator, stepping over two-byte GBK
// characters (whose trail byte may be a backslash).
size_t afterLastSeparator(std::string_view path) {
  size_t last = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (text::startsGbkPair(path, i)) {
      ++i;
    } else if (isSeparator(path[i])) {
      last = i + 1;
    }
  }
  return last;
}

// Windows opens a device, not a file, for these names, whatever extension
// follows them; no name of a download may be one. COM and LPT take a digit
// or a superscript one, two or three (which GB18030 holds in four bytes).
bool isDeviceName(std::string_view name) {
  std::string stem = text::upperAscii(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (stem == device) return true;
  if (!stem.starts_with("COM") && !stem.starts_with("LPT")) return false;
  const std::string_view number = std::string_view(stem).substr(3);
  if (number.size() == 1 && text::isAsciiDigit(number[0])) return true;
  for (char32_t superscript : {U'\u00B9', U'\u00B2', U'\u00B3'})
    if (number == text::gb18030::encodeFourByte(superscript)) return true;
  return false;
}

// Characters that turn the direction of the text around them (left-to-right
// and right-to-left marks, embeddings, overrides and isolates): a name that
// holds one shows its bytes in another order than they are (an extension
// that seems to be ".txt").
bool isDirectionControl(char32_t c) {
  return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Whether the system's text reads the single byte 0x80 as the euro sign
// (Windows' code page 936); elsewhere it is no whole character.
bool euroIsOneByte() {
  static const bool oneByte = platform::gbkToUtf8("\x80") == "\xE2\x82\xAC";
  return oneByte;
}

// The longest name a file system holds: 255 bytes in the Linux file
// systems' UTF-8 (at least as many as the 255 UTF-16 units of Windows).
constexpr size_t kLongestName = 255;

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length;
    uint32_t value;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      value = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      value = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      value = c & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const unsigned char t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      value = value << 6 | (t & 0x3F);
    }
    const uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace

bool isDirectoryPath(std::string_view localPath) {
  return !localPath.empty() && afterLastSeparator(localPath) == localPath.size();
}

bool isSafeFileName(std::string_view name) {
  if (name.empty() || name[0] == '.' || name.back() == '.' || name.back() == ' ') return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (text::startsGb18030Quad(name, i)) {
      if (isDirectionControl(text::gb18030::decodeFourByte(name, i))) return false;
      i += 3;  // a four-byte character
      continue;
    }
    if (text::startsGbkPair(name, i)) {
      ++i;  // a two-byte character
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == 0x80 && euroIsOneByte()) continue;  // code page 936's euro sign
    if (c < 0x20 || c >= 0x7F) return false;  // control bytes, and a lead byte without its trail
    if (std::string_view("/\\<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  return !isDeviceName(name) && platform::gbkToUtf8(name).size() <= kLongestName;
}

std::string shortenedName(std::string_view name) {
  std::string utf8 = platform::gbkToUtf8(name);
  if (utf8.size() <= kLongestName) return std::string(name);
  const size_t dot = utf8.rfind('.');
  const std::string extension =
      dot != std::string::npos && dot > 0 && utf8.size() - dot <= 32 ? utf8.substr(dot) : std::string();
  std::string stem = utf8.substr(0, utf8.size() - extension.size());
  while (!stem.empty() && (stem.size() + extension.size() > kLongestName || stem.back() == '.' || stem.back() == ' ')) {
    // One character off the end: its continuation bytes, then its lead.
    while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80) stem.pop_back();
    if (!stem.empty()) stem.pop_back();
  }
  return platform::utf8ToGbk(stem + extension);
}

std::string utf8NameToGbk(std::string bytes) {
  if (text::isAsciiText(bytes) || !isUtf8(bytes)) return bytes;
  // Character by character: one that does not come back whole from the
  // engine's text (Windows' code page 936 turns the euro sign into a byte
  // it does not read back) becomes '_'.
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    const std::string utf8 = bytes.substr(i, length);
    const std::string gbk = length == 1 ? utf8 : platform::utf8ToGbk(utf8);
    out += platform::gbkToUtf8(gbk) == utf8 ? gbk : "_";
    i += length;
  }
  return out;
}

std::string nameFromTarget(std::string_view target) {
  target = target.substr(0, target.find_first_of("?#"));
  const size_t slash = target.rfind('/');
  const std::string name =
      shortenedName(utf8NameToGbk(decodeUrlPath(slash == std::string_view::npos ? target : target.substr(slash + 1))));
  if (!isSafeFileName(name)) return std::string(kFallbackFileName);
  return name;
}

std::optional<std::string> nextAutomaticName(std::string_view path) {
  const size_t nameAt = afterLastSeparator(path);
  const std::string_view directory = path.substr(0, nameAt);
  const std::string_view name = path.substr(nameAt);
  const size_t dot = name.find('.');
  const std::string_view stem = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
  std::string next;
  const size_t open = name.find('(');
  if (!stem.empty() && stem.back() == ')' && open != std::string_view::npos && open < stem.size()) {
    const std::string_view inside = stem.substr(open + 1, stem.size() - open - 2);
    if (inside.empty() || inside.size() > 2) return std::nullopt;
    bool digits = true;
    int n = 0;
    for (char c : inside) {
      digits = digits && c >= '0' && c <= '9';
      n = n * 10 + (c - '0');
    }
    if (digits && n != 0) {
      if (n + 1 >= 100) return std::nullopt;
      next = std::string(stem.substr(0, open + 1)) + std::to_string(n + 1) + ")";
    } else {
      next = std::string(stem);
    }
  } else {
    next = std::string(stem) + "(1)";
  }
  std::string result = std::string(directory) + next + std::string(extension);
  if (result.size() > kMaxLocalPath) return std::nullopt;
  return result;
}

}  // namespace dl
