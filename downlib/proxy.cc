#include "downlib/proxy.h"

namespace dl {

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
