/*
 * Parses proxy settings taken from the environment and builds Basic credentials from a URL login.
 * readProxyEnvironment gathers the raw strings. parseProxy turns one of them into a host, an
 * optional port and an optional authorization. proxyExempts matches a host against a no-proxy
 * list.
 */
#include "platform/proxy_environment.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <initializer_list>

#include "platform/environment.h"
#include "platform/socket.h"
#include "text/ascii.h"

namespace platform {

namespace {

using text::hexValue;

std::string base64(std::string_view bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // n counts the real bytes in this group, from 1 to 3; the missing ones are padded with zeros.
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t v = 0;
    for (size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    // n bytes give n+1 digits and the rest '='. For example, two bytes give three digits and one
    // '='.
    for (size_t k = 0; k < 4; ++k) out += k <= n ? digits[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

// Percent escapes decoded (a login is written escaped); '+' stays as it is.
std::string percentDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape needs two hex digits after '%'; otherwise the '%' is kept literally. For example,
    // "a%40b" becomes "a@b" and "a%4" stays unchanged.
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A port of one to five digits, 1 to 65535.
std::optional<int> parsePort(std::string_view digits) {
  // At most five digits, so n stays at or below 99999 and cannot overflow.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  // Rejects 0 and values above 65535, such as "65536".
  if (n < 1 || n > 65535) return std::nullopt;
  return n;
}

// The first variable of `names` that is set and not empty.
std::string firstSet(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const std::optional<std::string> value = environmentValue(name);
    // A variable set to an empty string is skipped, so the next name is tried.
    if (value && !value->empty()) return *value;
  }
  return {};
}

}  // namespace

std::string basicCredentials(std::string_view login) { return "Basic " + base64(percentDecoded(login)); }

std::optional<ProxyServer> parseProxy(std::string_view text) {
  // Only the http scheme is accepted; a text without "://" is taken as a bare host.
  if (text::startsWithIgnoreCase(text, "http://")) {
    text.remove_prefix(7);
  } else if (text.find("://") != std::string_view::npos) {
    return std::nullopt;
  }
  if (!text.empty() && text.back() == '/') text.remove_suffix(1);
  // A single trailing '/' is allowed; any other path makes the value invalid.
  if (text.empty() || text.find('/') != std::string_view::npos) return std::nullopt;
  ProxyServer out;
  // The last '@' separates the login, so an '@' inside the login needs no escape.
  if (const size_t at = text.rfind('@'); at != std::string_view::npos) {
    out.authorization = basicCredentials(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  std::string_view afterHost;
  if (!text.empty() && text[0] == '[') {
    // A bracketed IPv6 host must be closed and must be followed by nothing or by ':'.
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    out.host = std::string(text.substr(1, close - 1));
    if (!isIpv6Address(out.host)) return std::nullopt;
    afterHost = text.substr(close + 1);
    if (!afterHost.empty() && afterHost[0] != ':') return std::nullopt;
  } else {
    // An unbracketed host ends at its first ':', so an unbracketed IPv6 address such as "::1"
    // leaves an empty host and is rejected.
    const size_t colon = text.find(':');
    out.host = std::string(text.substr(0, colon));
    if (colon != std::string_view::npos) afterHost = text.substr(colon);
  }
  if (out.host.empty()) return std::nullopt;
  for (char c : out.host) {
    // Control characters, spaces and DEL are not allowed in a host.
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return std::nullopt;
  }
  if (!afterHost.empty()) {
    // A ':' with nothing after it, as in "proxy:", fails because parsePort rejects an empty
    // string.
    const std::optional<int> port = parsePort(afterHost.substr(1));
    if (!port) return std::nullopt;
    out.port = *port;
  }
  return out;
}

ProxyEnvironment readProxyEnvironment() {
  ProxyEnvironment e;
  // all_proxy serves a scheme whose own variable is not set, as with curl.
  e.httpProxy = firstSet({"http_proxy", "all_proxy", "ALL_PROXY"});
  e.httpsProxy = firstSet({"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"});
  e.noProxy = firstSet({"no_proxy", "NO_PROXY"});
  return e;
}

bool proxyExempts(std::string_view noProxy, std::string_view host) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!noProxy.empty() && isBlank(noProxy.front())) noProxy.remove_prefix(1);
  while (!noProxy.empty() && isBlank(noProxy.back())) noProxy.remove_suffix(1);
  // "*" exempts every host only when it is the whole list after trimming.
  if (noProxy == "*") return true;
  const bool numeric = isNumericAddress(host);
  // For a name, one trailing dot is ignored, so "host." matches "host".
  if (!numeric && !host.empty() && host.back() == '.') host.remove_suffix(1);
  size_t i = 0;
  while (i < noProxy.size()) {
    while (i < noProxy.size() && (noProxy[i] == ',' || isBlank(noProxy[i]))) ++i;
    const size_t start = i;
    while (i < noProxy.size() && noProxy[i] != ',' && !isBlank(noProxy[i])) ++i;
    std::string_view entry = noProxy.substr(start, i - start);
    if (entry.empty()) continue;
    if (numeric) {
      // A numeric host matches only whole entries, with brackets around an IPv6 entry removed.
      if (entry.size() > 2 && entry.front() == '[' && entry.back() == ']') entry = entry.substr(1, entry.size() - 2);
      if (text::equalsIgnoreCase(entry, host)) return true;
      continue;
    }
    if (entry.back() == '.') entry.remove_suffix(1);
    // A leading dot is dropped, so ".example.com" and "example.com" behave alike.
    if (!entry.empty() && entry.front() == '.') entry.remove_prefix(1);
    if (entry.empty()) continue;
    if (text::equalsIgnoreCase(entry, host)) return true;
    // A suffix match must start at a label boundary. For example, "example.com" exempts
    // "api.example.com" but not "badexample.com", whose character before the suffix is 'd'.
    if (entry.size() < host.size() && host[host.size() - entry.size() - 1] == '.' &&
        text::equalsIgnoreCase(entry, host.substr(host.size() - entry.size()))) {
      return true;
    }
  }
  return false;
}

}  // namespace platform
