#include "downlib/http_header.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "downlib/naming.h"
#include "downlib/settings.h"
#include "text/ascii.h"
#include "text/gbk.h"
#include "text/utf8.h"

namespace dl {

namespace {

constexpr std::string_view kBlankLine = "\r\n\r\n";

size_t statusLineStart(std::string_view text) {
  const size_t a = text.find("HTTP/1.1");
  const size_t b = text.find("HTTP/1.0");
  return a < b ? a : b;
}

// The value of the first line that begins with `name` (its colon and blank
// included), up to the line's CR LF.
std::optional<std::string> field(std::string_view header, std::string_view name) {
  size_t lineStart = header.find("\r\n");
  while (lineStart != std::string_view::npos) {
    lineStart += 2;
    if (header.substr(lineStart, name.size()) == name) {
      const size_t from = lineStart + name.size();
      const size_t end = header.find("\r\n", from);
      return std::string(header.substr(from, end == std::string_view::npos ? end : end - from));
    }
    lineStart = header.find("\r\n", lineStart);
  }
  return std::nullopt;
}

std::optional<std::string> field(std::string_view header, std::string_view name,
                                 std::string_view otherSpelling) {
  std::optional<std::string> value = field(header, name);
  return value ? value : field(header, otherSpelling);
}

// The value of the first line whose field name is `name` in any case.
std::optional<std::string> fieldAnyCase(std::string_view header, std::string_view name) {
  size_t lineStart = header.find("\r\n");
  while (lineStart != std::string_view::npos) {
    lineStart += 2;
    const size_t end = header.find("\r\n", lineStart);
    const std::string_view line = header.substr(lineStart, end == std::string_view::npos ? end : end - lineStart);
    if (line.size() > name.size() && line[name.size()] == ':' &&
        text::equalsIgnoreCase(line.substr(0, name.size()), name)) {
      std::string_view value = line.substr(name.size() + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
      return std::string(value);
    }
    lineStart = end;
  }
  return std::nullopt;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t year, int month, int day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The blank-separated words of a date; '-' and ',' separate as well.
std::vector<std::string_view> dateWords(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == '-')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != ',' && text[i] != '-') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

std::optional<int> monthNumber(std::string_view word) {
  constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 0; m < 12; ++m) {
    if (word == kMonths[m]) return m + 1;
  }
  return std::nullopt;
}

// "HH:MM:SS" as seconds of the day.
std::optional<int64_t> timeOfDay(std::string_view word) {
  if (word.size() != 8 || word[2] != ':' || word[5] != ':') return std::nullopt;
  const auto h = parseDecimal(word.substr(0, 2)), m = parseDecimal(word.substr(3, 2)), s = parseDecimal(word.substr(6, 2));
  if (!h || !m || !s || *h > 23 || *m > 59 || *s > 60) return std::nullopt;
  return *h * 3600 + *m * 60 + *s;
}

int64_t number(const std::optional<std::string>& value) {
  if (!value) return -1;
  return parseDecimal(*value).value_or(-1);
}

}  // namespace

HttpHeaderReader::State HttpHeaderReader::feed(std::string_view bytes) {
  if (state_ != State::needMore) return state_;
  received_.append(bytes);
  const std::string_view text = received_;
  start_ = statusLineStart(text);
  if (start_ == std::string_view::npos) {
    if (received_.size() > kMaxHeaderSize) state_ = State::tooLong;
    return state_;
  }
  const size_t blank = text.find(kBlankLine, start_);
  if (blank == std::string_view::npos) {
    if (text.size() - start_ >= kMaxHeaderSize + kBlankLine.size()) state_ = State::tooLong;
    return state_;
  }
  end_ = blank + kBlankLine.size();
  state_ = end_ - start_ > kMaxHeaderSize ? State::tooLong : State::done;
  return state_;
}

std::string_view HttpHeaderReader::header() const {
  if (state_ != State::done) return {};
  return std::string_view(received_).substr(start_, end_ - start_);
}

std::string_view HttpHeaderReader::bodyStart() const {
  if (state_ != State::done) return {};
  return std::string_view(received_).substr(end_);
}

std::optional<int64_t> parseHttpDate(std::string_view text) {
  const std::vector<std::string_view> w = dateWords(text);
  // IMF-fixdate "Sun, 06 Nov 1994 08:49:37 GMT" and RFC 850's
  // "Sunday, 06-Nov-94 08:49:37 GMT": a day, a month, a year, a time, GMT;
  // asctime's "Sun Nov  6 08:49:37 1994": a month, a day, a time, a year.
  std::optional<int64_t> day, year, seconds;
  std::optional<int> month;
  if (w.size() == 6 && w[5] == "GMT") {
    day = parseDecimal(w[1]);
    month = monthNumber(w[2]);
    year = parseDecimal(w[3]);
    seconds = timeOfDay(w[4]);
    // A two-digit year of RFC 850: the nearest that is not far ahead.
    if (year && w[3].size() == 2) *year += *year < 70 ? 2000 : 1900;
    else if (w[3].size() != 4) year.reset();
  } else if (w.size() == 5) {
    month = monthNumber(w[1]);
    day = parseDecimal(w[2]);
    seconds = timeOfDay(w[3]);
    year = w[4].size() == 4 ? parseDecimal(w[4]) : std::nullopt;
  }
  if (!day || !month || !year || !seconds || *day < 1 || *day > 31) return std::nullopt;
  return daysFromCivil(*year, *month, static_cast<int>(*day)) * 86400 + *seconds;
}

std::optional<int64_t> retryAfterSeconds(std::string_view value, int64_t now) {
  if (const std::optional<int64_t> seconds = parseDecimal(value)) return seconds;
  const std::optional<int64_t> date = parseHttpDate(value);
  if (!date) return std::nullopt;
  return *date > now ? *date - now : 0;
}

std::optional<int64_t> parseDecimal(std::string_view digits) {
  if (digits.empty() || digits.size() > 19) return std::nullopt;
  int64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const int d = c - '0';
    if (n > (INT64_MAX - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

bool isRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

HttpResponse parseHttpHeader(std::string_view header) {
  HttpResponse r;
  if (header.size() >= 12) {
    const std::optional<int64_t> status = parseDecimal(header.substr(9, 3));
    r.status = status ? static_cast<int>(*status) : 0;
  }
  r.http11 = header.substr(0, 9) == "HTTP/1.1 ";
  r.transferEncoding = field(header, "Transfer-Encoding: ", "Transfer-encoding: ");
  r.bodyLength = number(field(header, "Content-Length: ", "Content-length: "));
  r.connection = field(header, "Connection: ");
  if (r.status == 429 || r.status == 503) r.retryAfter = fieldAnyCase(header, "Retry-After");
  if (r.status == 416) {
    // "bytes */T": the size of the file that the range missed.
    if (const auto range = field(header, "Content-Range: ", "Content-range: ")) {
      const size_t slash = range->find("*/");
      if (slash != std::string_view::npos) r.rangeTotal = parseDecimal(range->substr(slash + 2)).value_or(-1);
    }
    return r;
  }
  if (r.status != 200 && r.status != 206 && !isRedirectStatus(r.status)) return r;
  if (r.status != 206) {
    r.contentLength = number(field(header, "Content-Length: ", "Content-length: "));
  } else {
    if (const auto range = field(header, "Content-Range: ", "Content-range: ")) {
      // "bytes N-M/T": the number at the start of the range.
      std::string_view v = *range;
      if (v.substr(0, 6) == "bytes ") v.remove_prefix(6);
      r.rangeStart = parseDecimal(v.substr(0, v.find('-'))).value_or(-1);
      const size_t dash = v.find('-');
      const size_t slash = v.find('/');
      if (dash != std::string_view::npos && slash != std::string_view::npos && dash < slash)
        r.rangeEnd = parseDecimal(v.substr(dash + 1, slash - dash - 1)).value_or(-1);
      if (slash != std::string_view::npos) r.rangeTotal = parseDecimal(v.substr(slash + 1)).value_or(-1);
    }
    r.via = field(header, "Via: ");
  }
  if (isRedirectStatus(r.status)) r.location = field(header, "Location: ");
  r.acceptRanges = field(header, "Accept-Ranges: ");
  r.contentType = field(header, "Content-Type: ", "Content-type: ");
  r.cookie = field(header, "Set-Cookie: ", "Set-cookie: ");
  r.lastModified = field(header, "Last-Modified: ");
  r.etag = field(header, "ETag: ", "Etag: ");
  r.server = field(header, "Server: ");
  // The disposition runs to the next line feed, so it may keep its CR.
  for (std::string_view name : {"Content-Disposition: ", "Content-disposition: "}) {
    const size_t at = header.find(std::string("\r\n").append(name));
    if (at == std::string_view::npos) continue;
    const size_t from = at + 2 + name.size();
    const size_t lf = header.find('\n', from);
    r.disposition = std::string(header.substr(from, lf == std::string_view::npos ? lf : lf - from));
    break;
  }
  return r;
}

namespace {

// The last path component of a name a server suggests, when it is safe.
std::optional<std::string> safeLastComponent(std::string_view value) {
  // Only the last path component counts; a GBK character's trail byte may be
  // a backslash, so step over two-byte characters while looking.
  size_t last = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    if (text::startsGbkPair(value, i)) {
      ++i;
    } else if (value[i] == '/' || value[i] == '\\') {
      last = i + 1;
    }
  }
  // A name too long for a file system is shortened, its extension kept.
  const std::string name = shortenedName(value.substr(last));
  if (!isSafeFileName(name)) return std::nullopt;
  return name;
}

// The name of an extended parameter "filename*=CHARSET'LANGUAGE'VALUE"
// (RFC 5987), with the value percent-decoded from UTF-8 or ISO-8859-1;
// nullopt when there is none or it is in another character set.
std::optional<std::string> extendedFileName(std::string_view disposition) {
  const size_t at = disposition.find("filename*=");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view value = disposition.substr(at + 10);
  value = value.substr(0, value.find_first_of(";\r\n"));
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  const size_t quote = value.find('\'');
  const size_t second = quote == std::string_view::npos ? quote : value.find('\'', quote + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::string charset = text::lowerAscii(value.substr(0, quote));
  std::string decoded;
  for (size_t i = second + 1; i < value.size(); ++i) {
    using text::hexValue;
    if (value[i] == '%' && i + 2 < value.size() && hexValue(value[i + 1]) >= 0 && hexValue(value[i + 2]) >= 0) {
      decoded += static_cast<char>(hexValue(value[i + 1]) * 16 + hexValue(value[i + 2]));
      i += 2;
    } else {
      decoded += value[i];
    }
  }
  if (charset == "iso-8859-1") {
    std::string utf8;
    for (unsigned char c : decoded) text::appendUtf8(utf8, c);
    decoded = std::move(utf8);
  } else if (charset != "utf-8") {
    return std::nullopt;
  }
  const std::string gbk = utf8NameToGbk(decoded);
  // Bytes that are not UTF-8 are no name in this parameter.
  if (gbk == decoded && !text::isAsciiText(decoded)) {
    return std::nullopt;
  }
  return safeLastComponent(gbk);
}

}  // namespace

std::optional<std::string> dispositionFileName(std::string_view disposition) {
  if (std::optional<std::string> extended = extendedFileName(disposition)) return extended;
  const size_t at = disposition.find("filename=");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view value = disposition.substr(at + 9);
  const size_t quote = value.find('"');
  if (quote != std::string_view::npos) {
    const size_t close = value.find('"', quote + 1);
    if (close == std::string_view::npos) return std::nullopt;
    value = value.substr(quote + 1, close - quote - 1);
  } else if (!value.empty() && (value.back() == '\r' || value.back() == '\n')) {
    value.remove_suffix(1);
  }
  // Raw bytes that are UTF-8 (what most servers send today) are read as
  // UTF-8; any others as the engine's GBK text, as older servers send.
  return safeLastComponent(utf8NameToGbk(std::string(value)));
}

}  // namespace dl
