#pragma once
// Reading an HTTP response header from bytes that arrive in any split, and
// the fields the download uses.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dl {

// Collects received bytes until a whole header is there: the header starts
// at the first "HTTP/1.1" or "HTTP/1.0" and ends with the first blank line
// after it. Memory stays bounded: a header over kMaxHeaderSize bytes, or that
// much received with no header begun, is refused.
class HttpHeaderReader {
 public:
  enum class State { needMore, done, tooLong };

  // Adds bytes; once done or tooLong, further bytes are ignored.
  State feed(std::string_view bytes);
  State state() const { return state_; }

  // Once done: the header text (status line to blank line, inclusive) and
  // the body bytes that came after it.
  std::string_view header() const;
  std::string_view bodyStart() const;
  // Once done: how many bytes came before the status line.
  size_t bytesBeforeHeader() const { return start_; }

 private:
  State state_ = State::needMore;
  std::string received_;
  size_t start_ = 0;
  size_t end_ = 0;
};

// The fields of one response. Numbers are -1 when absent or not plain
// decimal digits that fit in 63 bits.
struct HttpResponse {
  int status = 0;               // the three characters after "HTTP/1.x "; 0 when not digits
  int64_t contentLength = -1;   // 200 and redirects only
  // The Content-Length of any answer: how many body bytes follow the header
  // on a connection that stays open.
  int64_t bodyLength = -1;
  bool http11 = false;          // the status line says HTTP/1.1
  int64_t rangeStart = -1;      // 206 only: the first number of Content-Range
  int64_t rangeEnd = -1;        // 206 only: the last byte's position, the number after its '-'
  int64_t rangeTotal = -1;      // 206 only: the number after its '/' (-1 also for "*")
  std::optional<std::string> location;     // redirects (isRedirectStatus)
  std::optional<std::string> cookie;
  std::optional<std::string> disposition;  // to the next line feed
  std::optional<std::string> transferEncoding;
  std::optional<std::string> acceptRanges, connection, contentType, lastModified, server, via;
  std::optional<std::string> etag;  // "ETag: " or "Etag: "
  std::optional<std::string> retryAfter;  // 429 and 503 only; the name in any case

  // What tells one version of the file from another: the ETag, else the
  // Last-Modified date; nullopt when the answer carries neither.
  std::optional<std::string> validator() const { return etag ? etag : lastModified; }
};

// The statuses whose Location the download follows: 301, 302, 303, 307
// and 308.
bool isRedirectStatus(int status);

// Reads the fields from a whole header. A field is a line beginning with its
// exact name (the two spellings "Content-Length: " and "Content-length: " and
// the like are both tried).
HttpResponse parseHttpHeader(std::string_view header);

// The file name a Content-Disposition value names after "filename=" (between
// its first two double quotes, or the rest without one trailing CR or LF),
// reduced to a name that is safe inside a directory: its last path
// component, with no control or separator characters, none of <>:"|?*, and
// no leading dot. An extended "filename*=UTF-8''..." (or ISO-8859-1,
// RFC 5987) wins over it: percent-decoded, converted to GBK text, reduced
// the same way. nullopt when there is no such name.
std::optional<std::string> dispositionFileName(std::string_view disposition);

// How many seconds a Retry-After value asks to wait, `now` being the time in
// seconds since 1970 (UTC): whole seconds, or an HTTP date (IMF-fixdate,
// the obsolete RFC 850 and asctime forms), 0 when that date has passed;
// nullopt for anything else.
std::optional<int64_t> retryAfterSeconds(std::string_view value, int64_t now);

// The seconds since 1970 of an HTTP date in GMT; nullopt when `text` is not
// one.
std::optional<int64_t> parseHttpDate(std::string_view text);

// A decimal number of digits only, at most 2^63 - 1; nullopt otherwise.
std::optional<int64_t> parseDecimal(std::string_view digits);

}  // namespace dl
