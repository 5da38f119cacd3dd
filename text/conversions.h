#pragma once
// The conversion services toNumber, toInteger, toText and toByteSet, one
// function per kind of value. The runtime's argument dispatch picks the one
// that fits a value's type code; kinds that convert plainly by value (bool,
// byte, short and int to a number) need no function here.
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace text {

using ByteSet = std::vector<uint8_t>;

// Number text normalisation: full-width forms of printable ASCII characters
// (0xA3A1 to 0xA3FE) become those characters, the ideographic space 0xA1A1 a
// blank, 0xA1AB "~", 0xA1EE and 0xA1EF "*". Everything else is kept.
std::string normaliseNumberText(std::string_view text);

// toNumber of a text: normalised, then read as atof reads (leading white
// space, sign, digits, decimal point, exponent; the longest valid prefix; 0
// when there is none).
double textToNumber(std::string_view text);

// toInteger of a text: normalised, then read as atoi reads; values beyond the
// int range stop at its ends.
int32_t textToInteger(std::string_view text);

// toInteger of a float or double: truncated toward zero; a value outside the
// int range (or not a number) gives the smallest int.
int32_t doubleToInteger(double value);

// toInteger of an int64: its low 32 bits.
int32_t int64ToInteger(int64_t value);

// toText of each kind.
std::string doubleToText(double value);  // "%.13g"
std::string floatToText(float value);    // "%.6g"
std::string intToText(int32_t value);    // "%d", also for short
std::string byteToText(uint8_t value);   // "%u"
std::string int64ToText(int64_t value);
std::string boolToText(bool value);      // "真" or "假"
std::string byteSetToText(std::span<const uint8_t> bytes);  // up to the first zero byte

// A date-time is an OLE automation date: days since 1899-12-30, the fraction
// the time of day (for negative dates too). Written "%d年%d月%d日" and then
// "%d时%d分%d秒", "%d时%d分" or "%d时" down to the last part that is not
// zero; dates beyond 9999-12-31 or before 0100-01-01 (2958465 and -657434
// days) are clamped to those days first. Times are rounded to the second.
std::string dateTimeToText(double oleDate);

// toByteSet: a text's bytes without a terminating zero; a number's machine
// representation, little-endian (a date-time as its double); a bool as 4
// bytes; an array of numbers as its elements' bytes in order.
ByteSet textToByteSet(std::string_view text);
ByteSet boolToByteSet(bool value);

// Both targets are little-endian, so the machine representation is copied.
static_assert(std::endian::native == std::endian::little);

template <typename T>
  requires std::is_arithmetic_v<T> && (!std::is_same_v<T, bool>)
ByteSet numberArrayToByteSet(std::span<const T> values) {
  ByteSet bytes(values.size_bytes());
  if (!bytes.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

template <typename T>
  requires std::is_arithmetic_v<T> && (!std::is_same_v<T, bool>)
ByteSet numberToByteSet(T value) {
  return numberArrayToByteSet(std::span<const T>(&value, 1));
}

}  // namespace text
