/*
 * Holds the log wordings of each protocol, the address list shared by a task's connections, and
 * the connect step. The step resolves the host unless it is numeric or not asked to, then connects
 * to the first address that answers and moves that address to the front of the list. Through a
 * tunnelling proxy it then asks for the tunnel. A failure notes a cause on the context and maps to
 * an OpenResult.
 */
#include "downlib/connect.h"

#include <algorithm>

#include "downlib/proxy_tunnel.h"
#include "downlib/url.h"

namespace dl {

namespace {

constexpr const char* kResolving = "正在解析域名 [%s]";
constexpr const char* kNotResolved = "解析域名 [%s]出错";
constexpr const char* kConnecting = "正在连接 [%s:%d]";
constexpr const char* kTimedOut = "连接 [%s:%d]超时";
constexpr const char* kFailed = "连接 [%s:%d]失败";
constexpr const char* kConnected = "连接 [%s:%d]成功";

}  // namespace

const ConnectTexts kHttpConnectTexts{kResolving, kNotResolved, kConnecting, kTimedOut, kFailed, kConnected};
// The FTP connected line has no placeholders, so format ignores the address and port given to it.
const ConnectTexts kFtpConnectTexts{kResolving, kNotResolved, kConnecting, kTimedOut, kFailed, "连接成功, 等待欢迎消息"};
const ConnectTexts kProxyConnectTexts{"正在代理服务器解析域名 [%s]", "解析代理服务器域名 [%s]出错", "正在连接代理服务器 [%s:%d]",
                                      kTimedOut, kFailed, kConnected};
const ConnectTexts kNextHttpConnectTexts{kResolving, kNotResolved, kConnecting, kTimedOut, kFailed, "连接[%s:%d]成功"};
// kFailed stands in both the time-out and failure slots, and the trailing 3 is the connected
// line's log level.
const ConnectTexts kMmsConnectTexts{kResolving, kNotResolved, kConnecting, kFailed, kFailed, kConnected, 3};

void ResolvedHost::set(std::vector<std::string> addresses, int port) {
  std::lock_guard<std::mutex> lock(mutex_);
  addresses_ = std::move(addresses);
  port_ = port;
}

// Rotating moves the address to the front and keeps the others in order: {a, b, c} with c
// preferred gives {c, a, b}. An address not in the list changes nothing.
void ResolvedHost::prefer(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = std::find(addresses_.begin(), addresses_.end(), address);
  if (found != addresses_.end()) std::rotate(addresses_.begin(), found, found + 1);
}

namespace {

// Resolves the request's host into `resolved`; false, logged and noted,
// when it does not resolve.
bool resolve(const ConnectRequest& request, ResolvedHost& resolved, ConnectionContext& context) {
  // A numeric address becomes the only address, with no resolving line logged.
  if (platform::isNumericAddress(request.host)) {
    resolved.set({request.host}, request.port);
    return true;
  }
  context.log(0, format(request.texts.resolving, request.host.c_str()));
  std::vector<std::string> addresses = platform::resolveHostAddresses(request.host);
  if (addresses.empty()) {
    context.log(3, format(request.texts.notResolved, request.host.c_str()));
    context.noteCause(request.notFoundCause);
    return false;
  }
  resolved.set(std::move(addresses), request.port);
  return true;
}

}  // namespace

OpenResult connectStep(const ConnectRequest& request, ResolvedHost& resolved, platform::TcpSocket& socket,
                       ConnectionContext& context, const platform::StopCheck& stop) {
  // With `resolve` false, whatever the shared list already holds is used.
  if (request.resolve && !resolve(request, resolved, context)) return request.notFound;
  // Copies the list under the lock, so set or prefer from another connection cannot change it
  // mid-connect.
  const auto [addresses, port] = resolved.get();
  if (addresses.empty()) return OpenResult::retry;
  const ConnectTexts& texts = request.texts;
  context.log(0, format(texts.connecting, hostForUrl(addresses[0]).c_str(), port));
  size_t answered = 0;
  // `answered` receives the index of the address that connected; the callback logs each address
  // that did not.
  const int result = socket.connectFirst(addresses, port, context.params().connectTimeout, stop, &answered,
                                         [&](const std::string& address, int code) {
                                           const char* text = code == platform::kSocketConnectTimedOut
                                                                  ? texts.timedOut
                                                                  : texts.failed;
                                           context.log(3, format(text, hostForUrl(address).c_str(), port));
                                         });
  if (result != platform::kSocketOk) {
    // A stop notes no cause. Otherwise the request's own cause, when set, replaces the socket's
    // code.
    if (result != platform::kSocketStopped) {
      context.noteCause(request.unreachableCause != kCauseUnknown ? request.unreachableCause : result);
    }
    return OpenResult::retry;
  }
  // Later connections of the task then try this address first.
  resolved.prefer(addresses[answered]);
  context.log(texts.connectedLevel, format(texts.connected, hostForUrl(addresses[answered]).c_str(), port));
  if (!request.tunnelProxy) return OpenResult::ok;
  // The tunnel's result becomes the step's result.
  return openProxyTunnel(socket, *request.tunnelProxy, request.tunnelAuthority, context, stop);
}

}  // namespace dl
