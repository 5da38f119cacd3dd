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

#include "platform/proxy_environment.h"

namespace dl {

// A proxy's text, the environment's variables and the no_proxy rule,
// shared with the page fetch (platform/proxy_environment.h).
using platform::kDefaultProxyPort;
using platform::parseProxy;
using platform::ProxyEnvironment;
using platform::proxyExempts;
using platform::ProxyServer;
using platform::readProxyEnvironment;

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
