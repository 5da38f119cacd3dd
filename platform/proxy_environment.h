#pragma once
// Proxies as the environment and the user write them: a proxy's text (with
// a login sent as Basic credentials), the environment's variables as curl
// reads them, and the no_proxy list's rule for which hosts go direct. The
// download engine (downlib/proxy.h, downlib/http_request.h) and the Linux
// page fetch both use these.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The port of a proxy written without one, as curl takes it.
inline constexpr int kDefaultProxyPort = 1080;

struct ProxyServer {
  std::string host;  // a name or a numeric address (IPv6 without brackets)
  int port = kDefaultProxyPort;
  // "Basic ..." from a "user:password@" (percent escapes decoded before
  // encoding), for the Proxy-Authorization line; empty without a login.
  std::string authorization;
};

// The value of an Authorization or Proxy-Authorization line for a login
// written in an address ("user:password", percent escapes decoded first):
// "Basic " and its base64 form.
std::string basicCredentials(std::string_view login);

// Reads a proxy as the task or the environment writes it: "host:port",
// "http://host:port" or "http://user:password@host:port", the port optional,
// an IPv6 address in brackets, a trailing "/" allowed. nullopt for another
// scheme (an https:// or socks proxy is not spoken), an empty or malformed
// host, a bad port, or a path.
std::optional<ProxyServer> parseProxy(std::string_view text);

// The environment's proxy variables, as curl reads them: http_proxy only in
// lower case (a web server's CGI sets HTTP_PROXY from a request's "Proxy:"
// line, so the upper-case form cannot be trusted), https_proxy else
// HTTPS_PROXY, no_proxy else NO_PROXY. An empty value counts as unset.
struct ProxyEnvironment {
  std::string httpProxy;
  std::string httpsProxy;
  std::string noProxy;
};

// The variables of this process, through the platform's environment service.
ProxyEnvironment readProxyEnvironment();

// True when the no_proxy list exempts `host` (a name, or a numeric address
// without brackets). The list is entries separated by commas or blanks: the
// whole list "*" exempts every host; an IP address (IPv6 with or without
// brackets) exempts that address written the same way; a name exempts itself
// and every name ending in "." and it, without regard to case, a leading or
// trailing "." of the entry ignored. Entries carry no port: "host:8080"
// exempts nothing.
bool proxyExempts(std::string_view noProxy, std::string_view host);

}  // namespace platform
