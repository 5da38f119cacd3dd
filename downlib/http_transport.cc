// The HTTP transport: resolve, connect, request, read the response header,
// follow redirects, then hand the body to the connection's read loop.
#include <chrono>
#include <mutex>

#include "downlib/http_chunked.h"
#include "downlib/http_header.h"
#include "downlib/http_request.h"
#include "downlib/log_text.h"
#include "downlib/naming.h"
#include "downlib/progress_window.h"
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
  HttpSession(const TaskParam& param, const UrlParts& url)
      : target_(initialHttpTarget(url, !param.proxy.empty(), param.referer)), urlPort_(url.port) {}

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

  // The first answer's validator, which every later answer must carry too.
  void setValidator(const HttpResponse& first) {
    std::lock_guard<std::mutex> lock(mutex_);
    etag_ = first.etag;
    lastModified_ = first.etag ? std::nullopt : first.lastModified;
  }
  // The If-Range value of positioned requests; empty without a validator.
  std::string validator() {
    std::lock_guard<std::mutex> lock(mutex_);
    return etag_ ? *etag_ : lastModified_.value_or("");
  }
  // False when a later answer names another version than the first: a
  // different ETag (or, without one, a different Last-Modified date). An
  // answer that leaves the field out is taken as the server's word that
  // If-Range held.
  bool sameVersion(const HttpResponse& later) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (etag_) return !later.etag || *later.etag == *etag_;
    if (lastModified_) return !later.lastModified || *later.lastModified == *lastModified_;
    return true;
  }

 private:
  std::mutex mutex_;
  HttpTarget target_;
  std::optional<std::string> etag_, lastModified_;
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

  // Never reads past the end the answer announced: there the answer has
  // ended, as if the server had closed.
  int receive(char* buffer, int size) override {
    if (ended_ || left_ == 0) return platform::kSocketClosedByPeer;
    if (left_ > 0 && size > left_) size = static_cast<int>(left_);
    const int n = socket_.receive(buffer, static_cast<size_t>(size), context_.params().receiveTimeout, stop_);
    if (n > 0 && left_ > 0) left_ -= n;
    return n;
  }

  void finish(bool) override {
    socket_.close();
    left_ = -1;
    ended_ = false;
    pastEnd_ = false;
  }

  bool bytesPastEnd() override;

 private:
  const TaskParam& params() const { return context_.params(); }
  void log(int level, std::string text) { context_.log(level, std::move(text)); }

  // Finds the server (or proxy) of `t` and remembers it for the task.
  OpenResult resolve(const HttpTarget& t);
  OpenResult connect(const char* connectingText, const char* connectedText);
  OpenResult sendRequest(const std::string& request);
  // Reads one response header; `response` and `body` are filled on ok.
  OpenResult readHeader(HttpResponse& response, std::string& body);
  // The body of an answer in the chunked coding, decoded whole into `body`
  // (which holds the bytes that came with the header).
  OpenResult readChunkedBody(std::string& body);
  // The answer's body runs `length` bytes from its start; `body` holds
  // those that came with the header (cut at that length).
  void expectBody(int64_t length, std::string& body);

  HttpSession& session_;
  ConnectionContext& context_;
  platform::StopCheck stop_;
  platform::TcpSocket socket_;
  int64_t left_ = -1;     // body bytes of the current answer still to come; -1: not known
  bool ended_ = false;    // the current answer's body has been read whole already
  bool pastEnd_ = false;  // bytes past its announced end came with the header
};

// How long a stream that has delivered its announced end is watched for
// more bytes. A server that closes at once, as "Connection: close" asks,
// costs nothing.
constexpr int kPastEndWaitMs = 200;

// The most a chunked answer may decode to: it is held in memory until its
// end tells its size.
constexpr size_t kMaxChunkedBody = 64 << 20;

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
      context_.noteCause(kCauseProxyNotFound);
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
    context_.noteCause(kCauseHostNotFound);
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
    context_.noteCause(result);
    return OpenResult::retry;
  }
  if (result != platform::kSocketOk) {
    log(3, format("连接 [%s:%d]失败", address.c_str(), port));
    context_.noteCause(result);
    return OpenResult::retry;
  }
  log(0, format(connectedText, address.c_str(), port));
  return OpenResult::ok;
}

OpenResult HttpTransport::sendRequest(const std::string& request) {
  log(1, requestForLog(request));
  const int sent = socket_.send(request, params().sendTimeout);
  // Only a failed wait counts here; a dead connection shows when reading.
  if (sent == platform::kSocketSelectFailed || sent == platform::kSocketNotReady) {
    log(3, "发送请求失败");
    context_.noteCause(sent);
    return OpenResult::retry;
  }
  return OpenResult::ok;
}

OpenResult HttpTransport::readHeader(HttpResponse& response, std::string& body) {
  HttpHeaderReader reader;
  char buffer[kHeaderReceiveSize];
  left_ = -1;
  ended_ = false;
  pastEnd_ = false;
  // The whole header must arrive within one receive time-out: a server
  // that drips it a byte at a time is given up all the same.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(context_.params().receiveTimeout);
  while (reader.state() == HttpHeaderReader::State::needMore) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    const int n = left <= 0 ? platform::kSocketReceiveTimedOut
                            : socket_.receive(buffer, kHeaderReceiveSize, static_cast<int>(left), stop_);
    if (n == platform::kSocketStopped) return OpenResult::retry;
    if (n <= 0) {
      log(3, std::string(errorText(n)));
      context_.noteCause(n);
      return OpenResult::retry;
    }
    reader.feed(std::string_view(buffer, static_cast<size_t>(n)));
  }
  if (reader.state() == HttpHeaderReader::State::tooLong) {
    log(3, "HTTP返回头部信息过长");
    context_.noteCause(kCauseHeaderTooLong);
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

bool isChunked(const HttpResponse& r) { return r.transferEncoding && *r.transferEncoding == "chunked"; }

void HttpTransport::expectBody(int64_t length, std::string& body) {
  if (length < 0) return;
  if (static_cast<int64_t>(body.size()) > length) {
    body.resize(static_cast<size_t>(length));
    pastEnd_ = true;
  }
  left_ = length - static_cast<int64_t>(body.size());
}

bool HttpTransport::bytesPastEnd() {
  if (pastEnd_) return true;
  if (left_ != 0 && !ended_) return false;  // the end is not known, or not reached
  char c;
  return socket_.receive(&c, 1, kPastEndWaitMs, stop_) > 0;
}

OpenResult HttpTransport::readChunkedBody(std::string& body) {
  ChunkedDecoder decoder(kMaxChunkedBody);
  std::string decoded;
  std::string received = std::move(body);
  char buffer[kHeaderReceiveSize];
  ProgressWindow window(params().receiveTimeout, kMinimumBytesPerWindow);
  for (;;) {
    const size_t taken = decoder.feed(received, decoded);
    if (decoder.state() == ChunkedDecoder::State::done) {
      pastEnd_ = taken < received.size();
      break;
    }
    if (decoder.state() == ChunkedDecoder::State::bad) {
      log(3, "分块编码的数据有误或过长");
      context_.noteCause(kCauseBadBody);
      return OpenResult::fail;
    }
    int n = socket_.receive(buffer, kHeaderReceiveSize, params().receiveTimeout, stop_);
    if (n > 0 && !window.add(n)) n = platform::kSocketReceiveTimedOut;
    if (n == platform::kSocketStopped) return OpenResult::retry;
    if (n <= 0) {
      log(3, std::string(errorText(n)));
      context_.noteCause(n);
      return OpenResult::retry;
    }
    received.assign(buffer, static_cast<size_t>(n));
  }
  body = std::move(decoded);
  ended_ = true;
  left_ = 0;
  return OpenResult::ok;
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
      if (status == 200 && isChunked(response)) {
        // A single stream of unknown length: decoded whole, then written
        // as one segment.
        const OpenResult decoded = readChunkedBody(out.body);
        if (decoded != OpenResult::ok) return decoded;
        out.totalSize = static_cast<int64_t>(out.body.size());
        out.wholeInBody = true;
        return OpenResult::ok;
      }
      if (hasTransferCoding(response)) {
        log(3, "出现错误");
        context_.noteCause(kCauseBadBody);
        return OpenResult::fail;
      }
      out.totalSize = response.contentLength;
      expectBody(response.contentLength, out.body);
      session_.setValidator(response);
      if (session_.validator().empty()) {
        log(2, "服务器没有给出ETag或Last-Modified, 各连接取得的是否同一版本无法核对");
      }
      return OpenResult::ok;
    }
    if ((status == 301 || status == 302) && response.location) {
      log(3, format("重定向到 [%s]", response.location->c_str()));
      if (redirects >= kMaxRedirects) {
        log(3, format("重定向超过%d次, 停止跟随", kMaxRedirects));
        context_.noteCause(kCauseTooManyRedirects);
        return OpenResult::fail;
      }
      if (!applyRedirect(t, response, cookieLine)) {
        log(3, "COOKIE过长或获得重定向信息错误或不支持的协议");
        context_.noteCause(kCauseBadRedirect);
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
      context_.noteCause(kCauseBadRedirect);
      return OpenResult::fail;
    }
    context_.noteCause(status);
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
  const std::string validator = session_.validator();
  if (r == OpenResult::ok) r = sendRequest(buildHttpRequest(t, {}, position, validator));
  HttpResponse response;
  if (r == OpenResult::ok) r = readHeader(response, body);
  if (r != OpenResult::ok) return r;
  const int status = response.status;
  // A 200 to If-Range, or a 206 of another version, is the file changed
  // since the first answer: its bytes never go beside the first version's.
  if (!validator.empty() && (status == 200 || (status == 206 && !session_.sameVersion(response)))) {
    log(3, "服务器上的文件已改变, 不混用两个版本的数据");
    context_.noteCause(kCauseFileChanged);
    return OpenResult::fail;
  }
  // Only a partial answer that starts exactly here can be written here: a
  // 200 is the whole file, a 206 elsewhere is other bytes.
  const int64_t total = context_.totalSize();
  const bool sameFile = response.rangeTotal < 0 || response.rangeTotal == total;
  const bool endsInFile = response.rangeEnd < 0 || (response.rangeEnd >= position && response.rangeEnd < total);
  if (status == 206 && response.rangeStart == position && sameFile && endsInFile && !hasTransferCoding(response)) {
    expectBody((response.rangeEnd >= 0 ? response.rangeEnd + 1 : total) - position, body);
    return OpenResult::ok;
  }
  context_.noteCause(status == 200 || status == 206 ? kCauseWrongRange : status);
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
    case Protocol::ftp:
      return makeFtpSession(param, url);
    case Protocol::mms:
      return makeMmsSession(param, url);
    default:
      return nullptr;
  }
}

}  // namespace dl
