#include "downlib/http_request.h"

#include <cctype>

#include "downlib/url.h"

namespace dl {

namespace {

std::string withEscapedBlanks(std::string_view target) {
  std::string out;
  out.reserve(target.size());
  for (char c : target) {
    if (c == ' ') {
      out += "%20";
    } else {
      out += c;
    }
  }
  return out;
}

std::string upToLastSlash(std::string_view text) {
  const size_t slash = text.rfind('/');
  return std::string(slash == std::string_view::npos ? std::string_view() : text.substr(0, slash));
}

std::string lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Host and port of a host part, as a cookie's scope: "host:port".
std::string cookieScope(std::string_view hostPart) {
  const size_t colon = hostPart.find(':');
  const std::string port = colon == std::string_view::npos ? "80" : std::string(hostPart.substr(colon + 1));
  return lowercase(hostPart.substr(0, colon)) + ":" + port;
}

}  // namespace

std::string buildHttpRequest(const HttpTarget& t, std::string_view extraHeader,
                             std::optional<int64_t> rangeFrom) {
  const std::string range =
      rangeFrom ? "Range: bytes=" + std::to_string(*rangeFrom) + "-\r\n" : std::string();
  std::string r = "GET " + withEscapedBlanks(t.target) + " HTTP/1.1\r\n";
  r += "Host: " + t.host + "\r\n";
  if (t.viaProxy) {
    r += "User-Agent: " + std::string(kUserAgent) + "\r\n";
    r += range;
    r += "Proxy-Connection: Keep-Alive\r\n\r\n";
    return r;
  }
  r += "Accept: */*\r\n";
  r += "Referer: " + t.referer + "\r\n";
  r += "User-Agent: " + std::string(kUserAgent) + "\r\n";
  r += rangeFrom ? range : std::string(extraHeader);
  r += "Pragma: no-cache\r\n";
  r += "Cache-Control: no-cache\r\n";
  r += "Connection: close\r\n\r\n";
  return r;
}

bool applyRedirect(HttpTarget& t, const HttpResponse& response, std::string& cookieLine) {
  cookieLine.clear();
  std::string cookie;
  if (response.cookie) {
    if (response.cookie->size() > 4086) return false;
    cookie = response.cookie->substr(0, response.cookie->find(';'));
  }
  const std::string location = response.location.value_or("");
  const std::string oldScope = cookieScope(t.host);
  if (location.compare(0, 7, "http://") == 0) {
    const std::optional<UrlParts> url = recognizeUrl(location);
    if (!url || url->protocol != Protocol::http) return false;
    t.host = url->hostPart;
    t.target = t.viaProxy ? location : url->path;
    t.referer = upToLastSlash(location);
  } else if (location.find("://") != std::string::npos || location.empty()) {
    // ftp:// and every other scheme: this transport cannot follow it.
    return false;
  } else if (location[0] == '/') {
    // A path from the server's root.
    t.target = t.viaProxy ? "http://" + t.host + location : location;
    t.referer = "http://" + t.host + upToLastSlash(location);
  } else {
    const size_t slash = t.target.rfind('/');
    t.target = slash == std::string::npos ? location : t.target.substr(0, slash + 1) + location;
    t.referer = upToLastSlash("http://" + t.host + "/" + location);
  }
  const bool oneLine = cookie.find_first_of("\r\n") == std::string::npos;
  if (!cookie.empty() && oneLine && cookieScope(t.host) == oldScope) cookieLine = "Cookie: " + cookie + "\r\n";
  return true;
}

}  // namespace dl
