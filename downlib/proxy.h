#pragma once
// Which proxy an http:// or https:// address goes through: the task's own
// proxy, else the environment's, as curl reads them, with the environment's
// no_proxy list exempting hosts from either. The choice is a pure function of
// the texts; only readProxyEnvironment looks at the process.
//
// Through a proxy, http:// is asked for in the absolute form ("GET
// http://host/path") on a connection to the proxy; https:// goes through a
// CONNECT tunnel (proxy_tunnel.h), over which the TLS layer then speaks to
// the server itself. ftp:// and mms:// always go direct.
#include <optional>
#include <string>
#include <string_view>

namespace dl {

// The port of a proxy written without one, as curl takes it.
inline constexpr int kDefaultProxyPort = 1080;

struct ProxyServer {
  std::string host;  // a name or a numeric address (IPv6 without brackets)
  int port = kDefaultProxyPort;
  // "Basic ..." from a "user:password@" (percent escapes decoded before
  // encoding), for the Proxy-Authorization line; empty without a login.
  std::string authorization;
};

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

enum class ProxyMode {
  direct,
  absoluteForm,  // http:// through the proxy: "GET http://..." to the proxy
  tunnel,        // https:// through the proxy: CONNECT, then TLS inside
};

struct ProxyRoute {
  ProxyMode mode = ProxyMode::direct;
  ProxyServer server;  // for absoluteForm and tunnel
  // Where the proxy text that could not be read came from: "proxy" (the
  // task's), "http_proxy" or "https_proxy"; the text itself may hold a
  // password and is never repeated. The address then fails rather than go
  // direct behind the user's back. Empty when the text was read.
  std::string unreadable;
};

// The route of an address with host `host` (without brackets) and scheme
// https:// when `secure`, else http://: the task's proxy when it names one,
// else the environment's for the scheme; direct when neither names one or
// no_proxy exempts the host.
ProxyRoute chooseProxy(std::string_view taskProxy, const ProxyEnvironment& environment, bool secure,
                       std::string_view host);

}  // namespace dl
