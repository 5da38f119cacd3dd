/*
 * Converts between text and numbers, dates and byte sets. Number text first goes through
 * normaliseNumberText, which turns some two-byte characters into ASCII bytes, then
 * skipBlanksAndSign; the readers give zero where no digits follow. Numbers are written with
 * snprintf's general format, and dateTimeToText turns a day count with a time-of-day fraction into
 * a date and time text.
 */
#include "text/conversions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "text/ascii.h"
#include "text/gbk.h"

namespace text {

namespace {

// Where the optional sign and the digits of a number begin, after blanks.
struct NumberStart {
  size_t digits;
  bool negative;
};

// White space is anything isAsciiSpace accepts; at most one sign is taken, so "+-5" has no digits.
NumberStart skipBlanksAndSign(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isAsciiSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  return {i, negative};
}

// Numbers are written and read with the C library's printf and strtod (the
// "C" locale's decimal point: the program never sets LC_NUMERIC), both
// correctly rounded; std::to_chars and std::from_chars for double would add
// about 200 KB of tables to the static Windows program.
std::string formatGeneral(double value, int precision) {
  char buffer[64];
  // snprintf returns the length it wanted, which can exceed the buffer; the min keeps only what
  // was written, and a negative result gives an empty text.
  const int length = std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
  return std::string(buffer, length > 0 ? std::min<size_t>(length, sizeof buffer - 1) : 0);
}

}  // namespace

std::string normaliseNumberText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Single bytes pass through; a two-byte character becomes one ASCII byte when one of the cases
    // below matches, else it is copied as its two bytes.
    if (highByteCharacterLength(text, i) == 1) {
      out += text[i];
      continue;
    }
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto trail = static_cast<unsigned char>(text[i + 1]);
    ++i;
    // Lead 0xA3 moves its trail down by 0x80: trail 0xB5 gives 0x35, the digit '5'.
    if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE)
      out += static_cast<char>(trail - 0x80);
    else if (lead == 0xA1 && trail == 0xA1)
      out += ' ';
    else if (lead == 0xA1 && trail == 0xAB)
      out += '~';
    else if (lead == 0xA1 && (trail == 0xEE || trail == 0xEF))
      out += '*';
    else
      out += {static_cast<char>(lead), static_cast<char>(trail)};
  }
  return out;
}

double textToNumber(std::string_view text) {
  const std::string s = normaliseNumberText(text);
  const NumberStart start = skipBlanksAndSign(s);
  size_t i = start.digits;
  size_t digitCount = 0;
  for (; i < s.size() && isAsciiDigit(s[i]); ++i) ++digitCount;
  if (i < s.size() && s[i] == '.')
    for (++i; i < s.size() && isAsciiDigit(s[i]); ++i) ++digitCount;
  // "abc", "." or "e5" have no digits and read as 0.
  if (digitCount == 0) return 0.0;
  size_t end = i;
  // The exponent counts only when a digit follows its optional sign: "1e" and "1e+x" read as 1,
  // "-1.5e3x" as -1500.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && isAsciiDigit(s[j])) {
      while (j < s.size() && isAsciiDigit(s[j])) ++j;
      end = j;
    }
  }
  // strtod reads exactly the checked digits; a magnitude beyond the range
  // gives infinity, one below it zero.
  const std::string digits(s, start.digits, end - start.digits);
  const double value = std::strtod(digits.c_str(), nullptr);
  return start.negative ? -value : value;
}

int32_t textToInteger(std::string_view text) {
  const std::string s = normaliseNumberText(text);
  const NumberStart start = skipBlanksAndSign(s);
  long long value = 0;
  for (size_t i = start.digits; i < s.size() && isAsciiDigit(s[i]); ++i)
    value = std::min(value * 10 + (s[i] - '0'), 1LL << 32);
  if (start.negative) value = -value;
  return static_cast<int32_t>(std::clamp<long long>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t doubleToInteger(double value) {
  // NaN and values outside int32 after truncation give the minimum; others truncate toward zero,
  // -2147483648.9 giving -2147483648.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Keeps the low 32 bits: 4294967297 gives 1, 2147483648 gives -2147483648.
int32_t int64ToInteger(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

std::string doubleToText(double value) { return formatGeneral(value, 13); }
std::string floatToText(float value) { return formatGeneral(value, 6); }
std::string intToText(int32_t value) { return std::to_string(value); }
std::string byteToText(uint8_t value) { return std::to_string(value); }
std::string int64ToText(int64_t value) { return std::to_string(value); }
std::string boolToText(bool value) { return value ? "真" : "假"; }

std::string byteSetToText(std::span<const uint8_t> bytes) {
  // Bytes up to the first zero, or all of them when none is zero.
  const auto zero = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  return std::string(bytes.begin(), zero);
}

std::string dateTimeToText(double oleDate) {
  if (std::isnan(oleDate)) oleDate = 0.0;
  oleDate = std::clamp(oleDate, -657434.0, 2958465.0);
  const double wholeDays = std::trunc(oleDate);
  long long day = static_cast<long long>(wholeDays);
  // The fraction's magnitude is the time of day, also for negative days: -1.25 is day -1 at 6
  // o'clock.
  long long seconds = std::llround(std::fabs(oleDate - wholeDays) * 86400.0);
  // Rounding can reach a whole day: 0.999999 gives 86400 seconds, carried into the next day at
  // midnight.
  if (seconds >= 86400) {
    seconds -= 86400;
    ++day;
  }
  // Civil date from a day count (proleptic Gregorian); 1899-12-30 is day
  // 693899 after 0000-03-01.
  const long long z = day + 693899;
  // Floor division, so days before 0000-03-01 fall into the earlier era.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long dayOfEra = z - era * 146097;
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long mp = (5 * dayOfYear + 2) / 153;
  const long long dayOfMonth = dayOfYear - (153 * mp + 2) / 5 + 1;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

  const long long hour = seconds / 3600, minute = seconds / 60 % 60, second = seconds % 60;
  std::string text = std::to_string(year) + "年" + std::to_string(month) + "月" + std::to_string(dayOfMonth) + "日";
  // Zero parts at the end are left out: 1.5 gives 1899年12月31日12时, with no minutes or seconds.
  if (second != 0)
    text += std::to_string(hour) + "时" + std::to_string(minute) + "分" + std::to_string(second) + "秒";
  else if (minute != 0)
    text += std::to_string(hour) + "时" + std::to_string(minute) + "分";
  else if (hour != 0)
    text += std::to_string(hour) + "时";
  return text;
}

ByteSet textToByteSet(std::string_view text) { return ByteSet(text.begin(), text.end()); }

ByteSet boolToByteSet(bool value) { return numberToByteSet<int32_t>(value ? 1 : 0); }

}  // namespace text
