/*
 * Turns bytes into two hexadecimal digits each and back. toHex always writes lowercase digits,
 * while fromHex takes uppercase ones too only when the caller passes HexDigits::anyCase. Both
 * functions go through the anonymous digitValue helper, which marks any other character with -1.
 */
#include "app/hex.h"

namespace app {

namespace {

// Returns the digit's value 0 to 15, or -1 for a character the reader does not take, such as 'F'
// when only lowercase digits are accepted.
int digitValue(char c, HexDigits accepted) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (accepted == HexDigits::anyCase && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string toHex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * bytes.size());
  // Taking each byte as unsigned char keeps c >> 4 within 0 to 15 for bytes above 0x7f; 0xa5 gives
  // 'a' then '5'.
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

std::optional<std::string> fromHex(std::string_view hex, HexDigits accepted) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = digitValue(hex[i], accepted), low = digitValue(hex[i + 1], accepted);
    if (high < 0 || low < 0) return std::nullopt;
    // "a5" gives 10 * 16 + 5 = 165, the byte 0xa5.
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

}  // namespace app
