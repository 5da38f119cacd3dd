// The HTTP transport: resolve, connect, request, read the response header,
// follow redirects, then hand the body to the connection's read loop.
#include <mutex>

#include "downlib/http_header.h"
#include "downlib/http_request.h"
#include "downlib/log_text.h"
#include "downlib/naming.h"
#include "downlib/segments.h"
#include "downlib/settings.h"
#include "downlib/transport.h"
#include "platform/socket.h"

namespace dl {

namespace {

constexpr int kHeaderReceiveSize = 4096;

// What the connections of one task share: the request data (redirects change
// it) and the address the first connection resolved.
class HttpSession : public ProtocolSession {
 public:
  HttpSession(const TaskParam& param, const UrlParts& url) : urlPort_(url.port) {
    target_.viaProxy = !param.proxy.empty();
    target_.host = url.hostPart;
    target_.target = target_.viaProxy ? param.url : url.path;
    const size_t slash = param.url.rfind('/');
    target_.referer = !param.referer.empty() ? param.referer : param.url.substr(0, slash);
  }

  int plannedConnections(int64_t total, int requested) const override {
    return httpSegmentCount(total, requested);
  }

  std::unique_ptr<Transport> newTransport(ConnectionContext& context) override;

  HttpTarget target() {
    std::lock_guard<std::mutex> lock(mutex_);
    return target_;
  }
  void setTarget(const HttpTarget& t) {
    std::lock_guard<std::mutex> lock(mutex_);
    target_ = t;
  }
  void setAddress(const std::string& address, int port) {
    std::lock_guard<std::mutex> lock(mutex_);
    address_ = address;
    port_ = port;
  }
  std::pair<std::string, int> address() {
    std::lock_guard<std::mutex> lock(mutex_);
    return {address_, port_};
  }
  int urlPort() const { return urlPort_; }

 private:
  std::mutex mutex_;
  HttpTarget target_;
  std::string address_;
  int port_ = 0;
  const int urlPort_;
};

class HttpTransport : public Transport {
 public:
  HttpTransport(HttpSession& session, ConnectionContext& context)
      : session_(session), context_(context), stop_([this] { return context_.stopRequested(); }) {}

  OpenResult openFirst(FirstOpen& out) override;
  OpenResult openAt(int64_t position, std::string& body) override;

  int receive(char* buffer, int size) override {
    return socket_.receive(buffer, static_cast<size_t>(size), context_.params().receiveTimeout, stop_);
  }

  void finish(bool) override { socket_.close(); }

 private:
  const TaskParam& params() const { return context_.params(); }
  void log(int level, std::string text) { context_.log(level, std::move(text)); }

  // Finds the server (or proxy) of `t` and remembers it for the task.
  OpenResult resolve(const HttpTarget& t);
  OpenResult connect(const char* connectingText, const char* connectedText);
  OpenResult sendRequest(const std::string& request);
  // Reads one response header; `response` and `body` are filled on ok.
  OpenResult readHeader(HttpResponse& response, std::string& body);

  HttpSession& session_;
  ConnectionContext& context_;
  platform::StopCheck stop_;
  platform::TcpSocket socket_;
};

std::unique_ptr<Transport> HttpSession::newTransport(ConnectionContext& context) {
  return std::make_unique<HttpTransport>(*this, context);
}

// Splits "host:port" at `colon`; the port after it, else `defaultPort`.
std::pair<std::string, int> splitHostPort(const std::string& text, size_t colon, int defaultPort) {
  if (colon == std::string::npos) return {text, defaultPort};
  const std::optional<int64_t> port = parseDecimal(std::string_view(text).substr(colon + 1));
  const int value = port && *port >= 1 && *port <= 65535 ? static_cast<int>(*port) : defaultPort;
  return {text.substr(0, colon), value};
}

OpenResult HttpTransport::resolve(const HttpTarget& t) {
  if (t.viaProxy) {
    auto [host, port] = splitHostPort(params().proxy, params().proxy.rfind(':'), 80);
    if (platform::isDottedAddress(host)) {
      session_.setAddress(host, port);
      return OpenResult::ok;
    }
    log(0, format("正在代理服务器解析域名 [%s]", host.c_str()));
    const std::optional<std::string> address = platform::resolveHost(host);
    if (!address) {
      log(3, format("解析代理服务器域名 [%s]出错", host.c_str()));
      return OpenResult::retry;
    }
    session_.setAddress(*address, port);
    return OpenResult::ok;
  }
  const size_t at = t.host.rfind('@');
  const std::string hostPart = at == std::string::npos ? t.host : t.host.substr(at + 1);
  auto [host, port] = splitHostPort(hostPart, hostPart.find(':'), 80);
  if (platform::isDottedAddress(host)) {
    session_.setAddress(host, port);
    return OpenResult::ok;
  }
  log(0, format("正在解析域名 [%s]", host.c_str()));
  const std::optional<std::string> address = platform::resolveHost(host);
  if (!address) {
    log(3, format("解析域名 [%s]出错", host.c_str()));
    return OpenResult::retry;
  }
  session_.setAddress(*address, port);
  return OpenResult::ok;
}

OpenResult HttpTransport::connect(const char* connectingText, const char* connectedText) {
  const auto [address, port] = session_.address();
  log(0, format(connectingText, address.c_str(), port));
  const int result = socket_.connect(address, port, params().connectTimeout, stop_);
  if (result == platform::kSocketStopped) return OpenResult::retry;
  if (result == platform::kSocketConnectTimedOut) {
    log(3, format("连接 [%s:%d]超时", address.c_str(), port));
    return OpenResult::retry;
  }
  if (result != platform::kSocketOk) {
    log(3, format("连接 [%s:%d]失败", address.c_str(), port));
    return OpenResult::retry;
  }
  log(0, format(connectedText, address.c_str(), port));
  return OpenResult::ok;
}

OpenResult HttpTransport::sendRequest(const std::string& request) {
  log(1, request);
  const int sent = socket_.send(request, params().sendTimeout);
  // Only a failed wait counts here; a dead connection shows when reading.
  if (sent == platform::kSocketSelectFailed || sent == platform::kSocketNotReady) {
    log(3, "发送请求失败");
    return OpenResult::retry;
  }
  return OpenResult::ok;
}

OpenResult HttpTransport::readHeader(HttpResponse& response, std::string& body) {
  HttpHeaderReader reader;
  char buffer[kHeaderReceiveSize];
  while (reader.state() == HttpHeaderReader::State::needMore) {
    const int n = receive(buffer, kHeaderReceiveSize);
    if (n == platform::kSocketStopped) return OpenResult::retry;
    if (n <= 0) {
      log(3, std::string(errorText(n)));
      return OpenResult::retry;
    }
    reader.feed(std::string_view(buffer, static_cast<size_t>(n)));
  }
  if (reader.state() == HttpHeaderReader::State::tooLong) {
    log(3, "HTTP返回头部信息过长");
    return OpenResult::fail;
  }
  log(2, std::string(reader.header()));
  response = parseHttpHeader(reader.header());
  body.assign(reader.bodyStart());
  return OpenResult::ok;
}

// A body in a transfer coding other than identity cannot be written as it is.
bool hasTransferCoding(const HttpResponse& r) {
  return r.transferEncoding && *r.transferEncoding != "identity";
}

OpenResult HttpTransport::openFirst(FirstOpen& out) {
  std::string cookieLine;
  for (int redirects = 0;; ++redirects) {
    HttpTarget t = session_.target();
    OpenResult r = resolve(t);
    if (r == OpenResult::ok) {
      r = connect(t.viaProxy ? "正在连接代理服务器 [%s:%d]" : "正在连接 [%s:%d]", "连接 [%s:%d]成功");
    }
    if (r == OpenResult::ok) r = sendRequest(buildHttpRequest(t, cookieLine, std::nullopt));
    HttpResponse response;
    if (r == OpenResult::ok) r = readHeader(response, out.body);
    if (r != OpenResult::ok) return r;
    if (response.disposition) out.fileName = dispositionFileName(*response.disposition);
    out.targetName = nameFromTarget(t.target);
    const int status = response.status;
    if (status == 200 || status == 206) {
      if (hasTransferCoding(response)) {
        log(3, "出现错误");
        return OpenResult::fail;
      }
      out.totalSize = response.contentLength;
      return OpenResult::ok;
    }
    if ((status == 301 || status == 302) && response.location) {
      log(3, format("重定向到 [%s]", response.location->c_str()));
      if (redirects >= kMaxRedirects) {
        log(3, format("重定向超过%d次, 停止跟随", kMaxRedirects));
        return OpenResult::fail;
      }
      if (!applyRedirect(t, response, cookieLine)) {
        log(3, "COOKIE过长或获得重定向信息错误或不支持的协议");
        return OpenResult::fail;
      }
      session_.setTarget(t);
      socket_.close();
      out.body.clear();
      out.fileName.reset();
      out.targetName.reset();
      continue;
    }
    if (status == 301 || status == 302) {
      log(3, "获得重定向信息错误");
      return OpenResult::fail;
    }
    if (status == 400 || status == 403 || status == 404) {
      log(3, "出现错误");
      return OpenResult::fail;
    }
    log(3, format("暂时不支持的返回, 返回号[%d]", status));
    return OpenResult::fail;
  }
}

OpenResult HttpTransport::openAt(int64_t position, std::string& body) {
  OpenResult r = connect("正在连接 [%s:%d]", "连接[%s:%d]成功");
  const HttpTarget t = session_.target();
  if (r == OpenResult::ok) r = sendRequest(buildHttpRequest(t, {}, position));
  HttpResponse response;
  if (r == OpenResult::ok) r = readHeader(response, body);
  if (r != OpenResult::ok) return r;
  const int status = response.status;
  // Only a partial answer that starts exactly here can be written here: a
  // 200 is the whole file, a 206 elsewhere is other bytes.
  const bool sameFile = response.rangeTotal < 0 || response.rangeTotal == context_.totalSize();
  if (status == 206 && response.rangeStart == position && sameFile && !hasTransferCoding(response)) {
    return OpenResult::ok;
  }
  if (status == 200 || status == 206 || status == 400 || status == 403 || status == 404) {
    log(3, "出现错误");
    return OpenResult::fail;
  }
  log(3, format("暂时不支持的返回, 返回号[%d]", status));
  return OpenResult::fail;
}

}  // namespace

std::unique_ptr<ProtocolSession> makeHttpSession(const TaskParam& param, const UrlParts& url) {
  return std::make_unique<HttpSession>(param, url);
}

std::unique_ptr<ProtocolSession> makeProtocolSession(const TaskParam& param, const UrlParts& url) {
  switch (url.protocol) {
    case Protocol::http:
      return makeHttpSession(param, url);
    default:
      return nullptr;
  }
}

}  // namespace dl
