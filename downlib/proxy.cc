#include "downlib/proxy.h"

#include <cctype>

#include "downlib/http_request.h"
#include "downlib/url.h"
#include "platform/environment.h"
#include "platform/socket.h"

namespace dl {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The first variable of `names` that is set and not empty.
std::string firstSet(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const std::optional<std::string> value = platform::environmentValue(name);
    if (value && !value->empty()) return *value;
  }
  return {};
}

}  // namespace

std::optional<ProxyServer> parseProxy(std::string_view text) {
  if (startsWithNoCase(text, "http://")) {
    text.remove_prefix(7);
  } else if (text.find("://") != std::string_view::npos) {
    return std::nullopt;
  }
  if (!text.empty() && text.back() == '/') text.remove_suffix(1);
  if (text.empty() || text.find('/') != std::string_view::npos) return std::nullopt;
  ProxyServer out;
  const size_t at = text.rfind('@');
  if (at != std::string_view::npos) {
    out.authorization = basicCredentials(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  const std::optional<HostAndPort> split = splitHostPort(text);
  if (!split || split->host.empty()) return std::nullopt;
  for (char c : split->host) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return std::nullopt;
  }
  out.host = split->host;
  if (split->port != 0) out.port = split->port;
  return out;
}

ProxyEnvironment readProxyEnvironment() {
  ProxyEnvironment e;
  e.httpProxy = firstSet({"http_proxy"});
  e.httpsProxy = firstSet({"https_proxy", "HTTPS_PROXY"});
  e.noProxy = firstSet({"no_proxy", "NO_PROXY"});
  return e;
}

bool proxyExempts(std::string_view noProxy, std::string_view host) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!noProxy.empty() && isBlank(noProxy.front())) noProxy.remove_prefix(1);
  while (!noProxy.empty() && isBlank(noProxy.back())) noProxy.remove_suffix(1);
  if (noProxy == "*") return true;
  const bool numeric = platform::isNumericAddress(host);
  if (!numeric && !host.empty() && host.back() == '.') host.remove_suffix(1);
  size_t i = 0;
  while (i < noProxy.size()) {
    while (i < noProxy.size() && (noProxy[i] == ',' || isBlank(noProxy[i]))) ++i;
    const size_t start = i;
    while (i < noProxy.size() && noProxy[i] != ',' && !isBlank(noProxy[i])) ++i;
    std::string_view entry = noProxy.substr(start, i - start);
    if (entry.empty()) continue;
    if (numeric) {
      if (entry.size() > 2 && entry.front() == '[' && entry.back() == ']') entry = entry.substr(1, entry.size() - 2);
      if (equalNoCase(entry, host)) return true;
      continue;
    }
    if (entry.back() == '.') entry.remove_suffix(1);
    if (!entry.empty() && entry.front() == '.') entry.remove_prefix(1);
    if (entry.empty()) continue;
    if (equalNoCase(entry, host)) return true;
    if (entry.size() < host.size() && host[host.size() - entry.size() - 1] == '.' &&
        equalNoCase(entry, host.substr(host.size() - entry.size()))) {
      return true;
    }
  }
  return false;
}

ProxyRoute chooseProxy(std::string_view taskProxy, const ProxyEnvironment& environment, bool secure,
                       std::string_view host) {
  ProxyRoute route;
  const std::string_view text =
      !taskProxy.empty() ? taskProxy : secure ? environment.httpsProxy : environment.httpProxy;
  if (text.empty() || proxyExempts(environment.noProxy, host)) return route;
  const std::optional<ProxyServer> server = parseProxy(text);
  if (!server) {
    route.unreadable = !taskProxy.empty() ? "proxy" : secure ? "https_proxy" : "http_proxy";
    return route;
  }
  route.mode = secure ? ProxyMode::tunnel : ProxyMode::absoluteForm;
  route.server = *server;
  return route;
}

}  // namespace dl
