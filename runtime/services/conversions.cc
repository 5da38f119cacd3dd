/*
 * Converts between texts, numbers, dates and byte sets. Number parsing first folds two-byte
 * full-width characters to single bytes with normaliseNumberText, then skips blanks and the sign
 * itself and leaves the rest to std::from_chars. Values beyond the range of the result type
 * saturate or fall back to a fixed value instead of failing. Output formatting uses std::to_chars
 * and std::to_string, and dates are rendered as civil year, month, day and time text.
 */
#include "runtime/services/conversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace rt::services {

namespace {

// Space and the control bytes tab through carriage return, the same set isspace gives in the C
// locale.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where the optional sign and the digits of a number begin, after blanks.
struct NumberStart {
  size_t digits;
  bool negative;
};

// Only one sign is taken, so "--5" leaves digits pointing at the second '-'. The sign is removed
// here because std::from_chars does not accept a leading '+'.
NumberStart skipBlanksAndSign(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  return {i, negative};
}

// The value of a decimal text that std::from_chars found out of range: a
// magnitude from 10^0 up overflows, anything smaller underflows to zero.
double outOfRange(std::string_view mantissa, long long exponent) {
  // magnitude is the power of ten of the first non-zero digit. For "12.5" with exponent 400 it is
  // 2-0-1 = 1, and 401 >= 0 gives infinity. For "0.00123" with exponent -400 it is 1-4 = -3, so
  // the result is 0.
  const auto point = static_cast<long long>(std::min(mantissa.find('.'), mantissa.size()));
  const size_t nonZero = mantissa.find_first_not_of("0.");
  // A mantissa made only of zeros and points is zero whatever its exponent.
  if (nonZero == std::string_view::npos) return 0.0;
  const auto first = static_cast<long long>(nonZero);
  const long long magnitude = first < point ? point - first - 1 : point - first;
  return magnitude + exponent >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// 64 bytes hold any general-format double at the 13 or 6 digit precisions used below, so
// result.ptr is the end of the written text.
std::string formatGeneral(double value, int precision) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
  return std::string(buffer, result.ptr);
}

}  // namespace

// Bytes below 0x80 and a lone high byte at the very end are copied as they are; every other high
// byte is read as a pair with the byte after it. A pair with lead 0xA3 becomes the trail minus
// 0x80, e.g. A3 B1 gives the single byte 0x31. Four further pairs become ' ', '~' and '*', and any
// other pair is kept whole.
std::string normaliseNumberText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80 || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const auto trail = static_cast<unsigned char>(text[i + 1]);
    ++i;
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

// Parsing stops at the first byte that is not part of the number. With no digits at all, as in "."
// or "abc", the result is 0.
double textToNumber(std::string_view text) {
  const std::string s = normaliseNumberText(text);
  const NumberStart start = skipBlanksAndSign(s);
  size_t i = start.digits;
  size_t digitCount = 0;
  for (; i < s.size() && isDigit(s[i]); ++i) ++digitCount;
  if (i < s.size() && s[i] == '.')
    for (++i; i < s.size() && isDigit(s[i]); ++i) ++digitCount;
  if (digitCount == 0) return 0.0;
  const std::string_view mantissa(s.data() + start.digits, i - start.digits);
  size_t end = i;
  long long exponent = 0;
  // An exponent is taken only when digits follow: "2e" and "2e+" parse as 2. The exponent is
  // capped at 1000000 so the accumulation cannot overflow.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    const bool negativeExponent = j < s.size() && s[j] == '-';
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && isDigit(s[j])) {
      for (; j < s.size() && isDigit(s[j]); ++j) exponent = std::min(exponent * 10 + (s[j] - '0'), 1000000LL);
      if (negativeExponent) exponent = -exponent;
      end = j;
    }
  }
  double value = 0.0;
  // from_chars sees the number without its sign, which is applied afterwards. An out-of-range
  // result is replaced by the infinity-or-zero rule of outOfRange.
  const auto result = std::from_chars(s.data() + start.digits, s.data() + end, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) value = outOfRange(mantissa, exponent);
  return start.negative ? -value : value;
}

// Only the leading integer digits count, so "12.9" gives 12. Each step is capped at 2^32 to keep
// the accumulation in range, and the result is clamped. "99999999999" gives 2147483647, and
// "-3000000000" gives -2147483648.
int32_t textToInteger(std::string_view text) {
  const std::string s = normaliseNumberText(text);
  const NumberStart start = skipBlanksAndSign(s);
  long long value = 0;
  for (size_t i = start.digits; i < s.size() && isDigit(s[i]); ++i)
    value = std::min(value * 10 + (s[i] - '0'), 1LL << 32);
  if (start.negative) value = -value;
  return static_cast<int32_t>(std::clamp<long long>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// NaN and anything outside the open range map to INT32_MIN. Values inside it truncate toward zero,
// so -2.7 gives -2 and -2147483648.5 gives INT32_MIN.
int32_t doubleToInteger(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Keeps the low 32 bits: 4294967301 gives 5, and 4294967295 gives -1.
int32_t int64ToInteger(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// Thirteen significant digits for doubles and six for floats, in the shorter of fixed or exponent
// form.
std::string doubleToText(double value) { return formatGeneral(value, 13); }
std::string floatToText(float value) { return formatGeneral(value, 6); }
std::string intToText(int32_t value) { return std::to_string(value); }
std::string byteToText(uint8_t value) { return std::to_string(value); }
std::string int64ToText(int64_t value) { return std::to_string(value); }
std::string boolToText(bool value) { return value ? "真" : "假"; }

// The text ends at the first zero byte, and without one it takes every byte.
std::string byteSetToText(std::span<const uint8_t> bytes) {
  const auto zero = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  return std::string(bytes.begin(), zero);
}

// NaN counts as day 0, and the value is clamped to the supported day range. The time of day comes
// from the absolute fraction, so -1.25 means day -1 and 0.25*86400 = 21600 seconds, which is 6
// o'clock. Seconds that round up to 86400 roll over into the next day.
std::string dateTimeToText(double oleDate) {
  if (std::isnan(oleDate)) oleDate = 0.0;
  oleDate = std::clamp(oleDate, -657434.0, 2958465.0);
  const double wholeDays = std::trunc(oleDate);
  long long day = static_cast<long long>(wholeDays);
  long long seconds = std::llround(std::fabs(oleDate - wholeDays) * 86400.0);
  if (seconds >= 86400) {
    seconds -= 86400;
    ++day;
  }
  // Civil date from a day count (proleptic Gregorian); 1899-12-30 is day
  // 693899 after 0000-03-01.
  const long long z = day + 693899;
  // For day 0 the steps give z 693899, era 4, dayOfEra 109511, yearOfEra 299, dayOfYear 304 and mp
  // 9. That yields day 30, month 12 and year 299+1600 = 1899.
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
  // The time is printed down to its last non-zero part: 0.5 gives "12时", while one hour and five
  // seconds gives "1时0分5秒". Midnight prints no time at all.
  if (second != 0)
    text += std::to_string(hour) + "时" + std::to_string(minute) + "分" + std::to_string(second) + "秒";
  else if (minute != 0)
    text += std::to_string(hour) + "时" + std::to_string(minute) + "分";
  else if (hour != 0)
    text += std::to_string(hour) + "时";
  return text;
}

// The text's bytes are copied unchanged, with no terminator added.
ByteSet textToByteSet(std::string_view text) { return ByteSet(text.begin(), text.end()); }

// A boolean becomes the byte form of the 32-bit integer 1 or 0.
ByteSet boolToByteSet(bool value) { return numberToByteSet<int32_t>(value ? 1 : 0); }

}  // namespace rt::services
