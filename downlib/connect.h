#pragma once
// The connect step of every transport: resolve the host, connect to the
// first of its addresses that answers within the connect time-out (and,
// through a proxy that tunnels, ask it for the tunnel), writing the log
// lines as the protocol words them and noting why a failure failed.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "downlib/log_text.h"
#include "downlib/proxy.h"
#include "downlib/transport.h"
#include "platform/socket.h"

namespace dl {

// How one protocol words its connect step in the log (GBK printf patterns:
// the host name goes into "%s", an address and port into "%s:%d").
struct ConnectTexts {
  const char* resolving;    // level 0; a numeric address is not resolved and not logged
  const char* notResolved;  // level 3
  const char* connecting;   // level 0, with the first address tried
  const char* timedOut;     // level 3, for each address that did not answer in time
  const char* failed;       // level 3, for each address that failed otherwise
  const char* connected;    // with the address that answered
  int connectedLevel = 0;
};

// The wordings, in connect.cc beside the step itself. An HTTP server, and
// an FTP control connection with "连接成功, 等待欢迎消息" once connected; an
// HTTP proxy; a later HTTP connection, which says "连接[%s:%d]成功"; an MMS
// server, whose time-out reads as a failure and whose success is a level-3
// line.
extern const ConnectTexts kHttpConnectTexts;
extern const ConnectTexts kFtpConnectTexts;
extern const ConnectTexts kProxyConnectTexts;
extern const ConnectTexts kNextHttpConnectTexts;
extern const ConnectTexts kMmsConnectTexts;

// The addresses that the connections of one task connect to, and the port:
// the first connection resolves, later ones may reuse them; the address
// that answered goes first for the connections after it.
class ResolvedHost {
 public:
  std::pair<std::vector<std::string>, int> get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {addresses_, port_};
  }
  void set(std::vector<std::string> addresses, int port);
  void prefer(const std::string& address);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> addresses_;
  int port_ = 0;
};

// What one connect step is asked to do.
struct ConnectRequest {
  const ConnectTexts& texts;
  std::string host;  // a name or an address without brackets; when `resolve`
  int port = 0;      // when `resolve`
  // False: connect to the addresses `ResolvedHost` holds already, without
  // resolving (nothing to connect to is a retry without a message).
  bool resolve = true;
  // A host that does not resolve: the cause noted and the result.
  int notFoundCause = kCauseHostNotFound;
  OpenResult notFound = OpenResult::retry;
  // The cause noted when no address answers; kCauseUnknown for the
  // socket's own code (refused, timed out...).
  int unreachableCause = kCauseUnknown;
  // When set, the connected socket is a proxy's, asked for a CONNECT tunnel
  // to `tunnelAuthority` ("host:port").
  const ProxyServer* tunnelProxy = nullptr;
  std::string tunnelAuthority;
};

// Connects `socket` as `request` says. ok: connected (through the tunnel
// when one was asked for); else what the connection does next. A stop ends
// it as a retry, without a message and without a cause.
OpenResult connectStep(const ConnectRequest& request, ResolvedHost& resolved, platform::TcpSocket& socket,
                       ConnectionContext& context, const platform::StopCheck& stop);

}  // namespace dl
