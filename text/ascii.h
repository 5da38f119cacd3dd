#pragma once
// The small ASCII helpers: character classes, case, hexadecimal digits and
// trimming. They look at ASCII bytes only and never at the locale, so a byte
// of 0x80 or above (part of a GBK character) is no letter, no digit and no
// blank, and keeps its case.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace text {

constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isAsciiAlnum(char c) { return isAsciiDigit(c) || isAsciiLetter(c); }

// A blank: space or tab, what separates words on a command line.
constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }
// White space as the C library's isspace sees it in the "C" locale: space,
// tab, LF, VT, FF, CR.
constexpr bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Every byte is ASCII (below 0x80): the same text in GBK and in UTF-8.
constexpr bool isAsciiText(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

constexpr char toLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char toUpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The value of a hexadecimal digit of either case, or -1.
constexpr int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each byte as two lowercase hexadecimal digits.
inline std::string hexText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// Which digits a hexadecimal reader takes: the update manifest, which the
// signing tool writes, has lowercase ones only; keys that people copy may come
// in either case.
enum class HexDigits { lowercase, anyCase };

// The bytes that `hex` spells; nullopt for an odd count of digits or any
// character that is not an accepted digit.
inline std::optional<std::string> bytesFromHex(std::string_view hex, HexDigits accepted) {
  if (hex.size() % 2 != 0) return std::nullopt;
  const auto digit = [accepted](char c) {
    return accepted == HexDigits::lowercase && c >= 'A' && c <= 'F' ? -1 : hexValue(c);
  };
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]), low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

inline std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = toLowerAscii(c);
  return out;
}

inline std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = toUpperAscii(c);
  return out;
}

// Equal when the ASCII letters agree without regard to case and every other
// byte agrees exactly.
constexpr bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (toLowerAscii(a[i]) != toLowerAscii(b[i])) return false;
  return true;
}

constexpr bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

constexpr bool endsWithIgnoreCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && equalsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

// Without the blanks (isBlank) at either end, or at one.
constexpr std::string_view trimBlanksLeft(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  return s;
}
constexpr std::string_view trimBlanksRight(std::string_view s) {
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}
constexpr std::string_view trimBlanks(std::string_view s) { return trimBlanksRight(trimBlanksLeft(s)); }

// Without the white space (isAsciiSpace) at either end, or at one.
constexpr std::string_view trimSpaceLeft(std::string_view s) {
  while (!s.empty() && isAsciiSpace(s.front())) s.remove_prefix(1);
  return s;
}
constexpr std::string_view trimSpaceRight(std::string_view s) {
  while (!s.empty() && isAsciiSpace(s.back())) s.remove_suffix(1);
  return s;
}
constexpr std::string_view trimSpace(std::string_view s) { return trimSpaceRight(trimSpaceLeft(s)); }

}  // namespace text
