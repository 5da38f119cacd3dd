#pragma once
// What an HTTP connection of a task asks for, and how a redirect changes it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "downlib/http_header.h"

namespace dl {

inline constexpr std::string_view kUserAgent = "Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)";

// The request data of a task; redirects change it.
struct HttpTarget {
  bool viaProxy = false;
  std::string host;     // host part as written, with its port
  std::string target;   // the path, or through a proxy the whole URL
  std::string referer;
};

// The GET request. `extraHeader` is a whole line (a cookie); `rangeFrom`
// adds "Range: bytes=N-". Blanks in the target are written as %20. Through a
// proxy the short form is sent, with its Range line but no other extra line.
std::string buildHttpRequest(const HttpTarget& t, std::string_view extraHeader,
                             std::optional<int64_t> rangeFrom);

// Follows a redirect answer: updates `t` and sets `cookieLine` (the cookie
// line for the next request, or empty). A cookie is passed on only when the
// new address has the same host and port as the one that set it. False when
// the redirect cannot be followed: a cookie over 4086 characters, an
// "http://" location without a host, or a location with another scheme.
bool applyRedirect(HttpTarget& t, const HttpResponse& response, std::string& cookieLine);

}  // namespace dl
