#pragma once
// What an HTTP connection of a task asks for, and how a redirect changes it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "downlib/http_header.h"
#include "downlib/url.h"
#include "platform/proxy_environment.h"

namespace dl {

// "Muxbrisk/VERSION": the program names itself, as curl and aria2 do.
std::string userAgent();

// A header line of the caller's: a name and its value.
using HeaderLine = std::pair<std::string, std::string>;

// The header lines that say how the engine asks and reads (a range, whether
// the connection stays, a proxy's login): a caller's line of one of these
// names is never sent.
inline constexpr std::string_view kEngineOnlyHeaders[] = {
    "Range", "If-Range", "Connection", "Proxy-Connection", "Proxy-Authorization", "Content-Length",
    "Transfer-Encoding", "Keep-Alive", "TE", "Upgrade"};
bool isEngineOnlyHeader(std::string_view name);

// The request data of a task; redirects change it.
struct HttpTarget {
  bool viaProxy = false;
  std::string host;     // host part as written, with its port, never a "user:password@"
  std::string target;   // the path, or through a proxy the whole URL (without a login)
  std::string referer;   // the task's own; empty: no Referer line
  // The login written in the address, as the value of an Authorization
  // line ("Basic ..."), sent only while `host` is `authorizationScope`
  // (scheme, lowercase host and port): never to a redirect target on another
  // host, nor from https to plain http.
  std::string authorization;
  std::string authorizationScope;
  // Through a proxy that asks for a login: the value of the
  // Proxy-Authorization line ("Basic ..."), sent to the proxy only.
  std::string proxyAuthorization;
  bool secure = false;  // https: the connection runs over TLS
  // The caller's header lines (TaskParam::headers), sent on every request;
  // its Authorization and Cookie lines only while `host` is `headersScope`
  // (scheme, lowercase host and port of the task's address).
  std::vector<HeaderLine> headers;
  std::string headersScope;
};

// The request data of an address: a "user:password@" in its host part
// becomes the Authorization value for that host and appears in no other
// line (Host, Referer, a proxy's request line). `referer` is the task's
// own; when it is empty no Referer is sent, as none is made up.
HttpTarget initialHttpTarget(const UrlParts& parts, bool viaProxy, std::string_view referer,
                             std::vector<HeaderLine> headers = {});

// The value of an Authorization or Proxy-Authorization line for a login
// written in an address (platform/proxy_environment.h).
using platform::basicCredentials;

// The GET request. `extraHeader` is a whole line (a cookie, sent after the
// Range lines of a first request that asks for a piece); `rangeFrom`
// adds "Range: bytes=N-", and with a validator (an ETag or a date)
// "If-Range: " and it. With `rangeLast` too the range is closed,
// "Range: bytes=N-M", and the request leaves out "Connection: close": the
// connection may carry the next request. `keepOpen` leaves that line out
// of any other request too: the first request of an address that may go
// over a connection of a pool shared by several downloads, whose
// connection the next address may use when its answer is read to its end.
// Blanks in the target are written as %20. Through a proxy the short form
// is sent, with its Range and If-Range lines and the proxy's login but no
// other extra line. Then the caller's lines: one whose name (in any case)
// is a line's written so far replaces its value, or removes it when empty;
// any other is added before the Pragma lines (through a proxy, before
// Proxy-Connection).
std::string buildHttpRequest(const HttpTarget& t, std::string_view extraHeader, std::optional<int64_t> rangeFrom,
                             std::string_view ifRange = {}, std::optional<int64_t> rangeLast = std::nullopt,
                             bool keepOpen = false);

// A request as the log shows it: the Authorization and
// Proxy-Authorization values masked.
std::string requestForLog(std::string request);

// An answer's header as the log shows it: a password in its Location
// masked (addressForLog).
std::string responseForLog(std::string header);

// Follows a redirect answer: updates `t` and sets `cookieLine` (the cookie
// line for the next request, or empty). A cookie is passed on only when the
// new address has the same scheme, host and port as the one that set it. An
// "http://" or "https://" location may change the scheme either way (the
// transport logs a step down to plain http). False when the redirect cannot
// be followed: a cookie over 4086 characters, an "http://" or "https://"
// location without a host, a location with another scheme, or a
// location holding a control byte (CR, LF, TAB, NUL, DEL or any other below
// a blank). A login written in the location is dropped.
bool applyRedirect(HttpTarget& t, const HttpResponse& response, std::string& cookieLine);

}  // namespace dl
