#pragma once
// The CONNECT tunnel through an HTTP proxy: what an https:// address asks
// the proxy for before the TLS layer speaks to the server through it.
#include <string>
#include <string_view>

#include "downlib/proxy.h"
#include "downlib/transport.h"
#include "platform/socket.h"

namespace dl {

// "CONNECT authority HTTP/1.1" with its Host line, the User-Agent and, when
// `authorization` is not empty, a Proxy-Authorization line. `authority` is
// "host:port" (an IPv6 host in brackets).
std::string tunnelRequest(std::string_view authority, std::string_view authorization);

// The status and reason of a response header's status line ("HTTP/1.1 407
// Proxy Authentication Required"); status 0 when it holds no three digits.
struct StatusLine {
  int status = 0;
  std::string reason;
};
StatusLine readStatusLine(std::string_view header);

// Asks the proxy that `socket` is connected to for a tunnel to `authority`
// and reads its answer one byte at a time, so that no byte from inside the
// tunnel is taken. ok once the proxy answered 200: the socket then carries
// the server's bytes. fail, with the proxy's status and reason logged, for
// any other answer (407: the proxy wants a login; 403: it refuses the
// address); retry when the connection broke or the answer did not come
// within the receive time-out. The request is logged with its login masked.
OpenResult openProxyTunnel(platform::TcpSocket& socket, const ProxyServer& proxy, std::string_view authority,
                           ConnectionContext& context, const platform::StopCheck& stop);

}  // namespace dl
