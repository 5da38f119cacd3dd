// The HTTP transport: resolve, connect, request, read the response header,
// follow redirects, then hand the body to the connection's read loop.
#include <algorithm>
#include <chrono>
#include <vector>

#include "downlib/http_header.h"
#include "downlib/http_session.h"
#include "downlib/log_text.h"
#include "downlib/naming.h"
#include "downlib/progress_window.h"
#include "downlib/resume_record.h"
#include "downlib/schemes.h"
#include "downlib/settings.h"
#include "platform/files.h"
#include "platform/http_chunked.h"
#include "platform/socket.h"
#include "platform/stream.h"
#include "platform/tls.h"
#include "text/ascii.h"

namespace dl {

namespace {

constexpr int kHeaderReceiveSize = 4096;

class HttpTransport : public Transport {
 public:
  HttpTransport(HttpSession& session, ConnectionContext& context)
      : session_(session), context_(context), stop_([this] { return context_.stopRequested(); }) {}

  OpenResult openFirst(FirstOpen& out) override;
  OpenResult openAt(int64_t position, std::string& body) override;
  OpenResult openRange(int64_t position, int64_t end, std::string& body) override;
  // A closed range, or a first answer on a connection that stays open,
  // read to its last byte.
  bool answerDone() const override { return (askedEnd_ >= 0 || kept_) && stream_ != nullptr && left_ == 0; }
  bool asksClosedRanges() const override { return session_.keepsConnections(); }
  int64_t answerEnd() const override { return answerEnd_; }
  bool askAhead(int64_t position, int64_t end) override;

  // Never reads past the end the answer announced: there the answer has
  // ended, as if the server had closed.
  int receive(char* buffer, int size) override {
    if (ended_ || left_ == 0) return platform::kSocketClosedByPeer;
    if (left_ > 0 && size > left_) size = static_cast<int>(left_);
    const int n = receiveSome(buffer, static_cast<size_t>(size), context_.params().receiveTimeout);
    if (n > 0 && left_ > 0) left_ -= n;
    return n;
  }

  // After a normal end a connection whose answer was read whole, and that
  // carries no request asked ahead, goes to the pool; any other is closed.
  void finish(bool normal) override {
    if (normal && keptAndDone()) {
      session_.keepIdle(key_, {std::move(stream_), answersBefore_ + 1});
    }
    closeStream();
    left_ = -1;
    ended_ = false;
    pastEnd_ = false;
    kept_ = false;
    askedEnd_ = -1;
    answerEnd_ = -1;
    aheadFrom_ = -1;
    aheadEnd_ = -1;
  }

  bool bytesPastEnd() override;

 private:
  const TaskParam& params() const { return context_.params(); }
  void log(int level, std::string text) { context_.log(level, std::move(text)); }
  // The port of a host written without one.
  static int defaultPort(const HttpTarget& t) { return schemeOf(Protocol::http, t.secure).defaultPort; }

  // Connects to the server of `t`, or to the proxy and through its tunnel
  // to that server. The `first` request of a task resolves the host (each
  // redirect's anew); later ones connect to what it found.
  OpenResult connect(const HttpTarget& t, bool first);
  // For an https target, wraps the connected stream in TLS: the server's
  // certificate must be good for the target's host.
  OpenResult secure(const HttpTarget& t);
  // The current answer was read whole and its connection may carry another.
  bool keptAndDone() const { return kept_ && answerDone() && !pastEnd_ && aheadEnd_ < 0; }
  int receiveSome(char* buffer, size_t size, int timeoutMs) {
    return stream_ ? stream_->receive(buffer, size, timeoutMs, stop_) : platform::kSocketFailed;
  }
  void closeStream() {
    if (stream_) stream_->close();
    stream_.reset();
  }
  OpenResult sendRequest(const std::string& request);
  // An answer with an error status: retried only when the task ends on
  // permanent failures and the status is a passing one (408, 429, 5xx).
  OpenResult answerToStatus(int status) const;
  // Reads one response header, which must arrive whole within `waitMs`
  // (-1: the receive time-out); `response` and `body` are filled on ok.
  OpenResult readHeader(HttpResponse& response, std::string& body, int waitMs = -1);
  // The body of an answer in the chunked coding, decoded whole into `body`
  // (which holds the bytes that came with the header).
  OpenResult readChunkedBody(std::string& body);
  // The answer's body runs `length` bytes from its start; `body` holds
  // those that came with the header (cut at that length).
  void expectBody(int64_t length, std::string& body);
  // A request from `position`: up to `end` (not included) over a kept
  // connection when `end` is past `position`, else open-ended over a new
  // connection. `askedAhead`: that closed range was asked for on the
  // current connection already (askAhead), its answer comes next there.
  OpenResult openPositioned(int64_t position, int64_t end, std::string& body, bool askedAhead = false);
  // What looking for a kept connection found.
  enum class Reuse {
    none,         // none to this server that is still open and quiet: connect anew
    reused,       // stream_ is one
    bytesWaiting, // one of this task had bytes waiting past the end of its last answer
  };
  // Takes the connection kept from the last answer, or an idle one of the
  // pool to this server, when one is still open and quiet. Bytes waiting on
  // a connection of this task came past the end of an answer it wrote,
  // which makes that answer's bytes untrusted (Reuse::bytesWaiting); on one
  // that an earlier task left they are logged and the connection closed
  // (that task has ended), and the next one is looked at.
  Reuse takeKeptConnection(const HttpTarget& t);
  // Where the bytes of a reused connection's answer cannot be trusted: the
  // task will not report a complete file.
  OpenResult refuseReusedAnswer();
  // The answer on a reused connection came after other bytes (before its
  // status line, or a status line of its own in its header): those of an
  // earlier answer of this task make its data untrusted (fail); after those
  // of another task's, the request is asked again on a new connection
  // (retry). nullopt when the answer started at once.
  std::optional<OpenResult> judgeBytesBeforeAnswer();
  // The answer (206 or 416) to a new download's first request, for the
  // piece up to out.pieceEnd: fills `out` and returns ok when it tells the
  // file's size and holds bytes from the file's start, or says the file is
  // empty; nullopt for any other answer.
  std::optional<OpenResult> takeFirstPiece(const HttpResponse& response, FirstOpen& out);
  // The first answer's validator becomes the one every later answer must
  // carry; without one the log says that versions cannot be told apart.
  void takeValidator(const HttpResponse& first);
  // Whether the answer to a closed range request from `position` to `end`
  // leaves its connection good for another request; the first answer on
  // a connection that cannot be kept turns keeping off for the task.
  bool keepAfter(const HttpResponse& r, int64_t position, int64_t end);
  // Whether a first answer whose body runs `length` bytes (-1: a chunked
  // body, decoded to its end) leaves its connection good for another
  // request once that body is read: HTTP/1.1, no "Connection: close", and a
  // Content-Length of exactly that many bytes.
  static bool keepsFirst(const HttpResponse& r, int64_t length);

  HttpSession& session_;
  ConnectionContext& context_;
  platform::StopCheck stop_;
  std::unique_ptr<platform::ByteStream> stream_;  // plain TCP or TLS; none between connections
  int64_t left_ = -1;     // body bytes of the current answer still to come; -1: not known
  bool ended_ = false;    // the current answer's body has been read whole already
  bool pastEnd_ = false;  // bytes past its announced end came with the header
  bool kept_ = false;     // the current answer's connection stays open after its body
  int64_t askedEnd_ = -1;  // the end of the current answer's closed range; -1: open-ended
  int64_t answerEnd_ = -1; // where the current closed range's data ends in the file; -1: not one
  // The closed range asked for ahead on the current connection, whose
  // answer follows the current one; -1: none.
  int64_t aheadFrom_ = -1;
  int64_t aheadEnd_ = -1;
  int answersBefore_ = 0;  // answers the current connection carried before the current one
  bool reusedOwn_ = true;  // the current connection carried only this task's answers
  std::string key_;        // the pool key of the current connection
  // A reused connection that the server closed meanwhile is replaced at
  // once: readHeader then logs nothing when nothing arrived.
  bool quietIfNothing_ = false;
  bool nothingArrived_ = false;
  size_t bytesBeforeHeader_ = 0;  // of the last header read
  bool secondStatusLine_ = false;  // the last header read holds another status line
  bool headerTimedOut_ = false;    // the last header read ended waiting
};

// How long a stream that has delivered its announced end is watched for
// more bytes. A server that closes at once, as "Connection: close" asks,
// costs nothing.
constexpr int kPastEndWaitMs = 200;

// The most a chunked answer may decode to: it is held in memory until its
// end tells its size.
constexpr size_t kMaxChunkedBody = 64 << 20;

}  // namespace

std::unique_ptr<Transport> HttpSession::newTransport(ConnectionContext& context) {
  return std::make_unique<HttpTransport>(*this, context);
}

namespace {

OpenResult HttpTransport::connect(const HttpTarget& t, bool first) {
  const ProxyRoute& route = session_.route();
  if (first && !route.unreadable.empty()) {
    log(3, format("代理服务器设置 [%s] 无法读取", route.unreadable.c_str()));
    return OpenResult::fail;
  }
  const bool viaProxy = route.mode != ProxyMode::direct;
  const std::optional<HostAndPort> server = splitHostPort(t.host);
  const std::string serverHost = server ? server->host : t.host;
  const int serverPort = server && server->port != 0 ? server->port : defaultPort(t);
  ConnectRequest request{!first ? kNextHttpConnectTexts : viaProxy ? kProxyConnectTexts : kHttpConnectTexts};
  request.host = viaProxy ? route.server.host : serverHost;
  request.port = viaProxy ? route.server.port : serverPort;
  // A later connection connects to the addresses the first one resolved;
  // when the first request went over a kept connection, none were.
  request.resolve = first || session_.resolvedHost().get().first.empty();
  request.notFoundCause = viaProxy ? kCauseProxyNotFound : kCauseHostNotFound;
  request.notFound = params().endOnPermanentFailure ? OpenResult::fail : OpenResult::retry;
  // Through a proxy the connection that fails is the proxy's, and the
  // failure is named so.
  if (viaProxy) request.unreachableCause = kCauseProxyUnreachable;
  if (route.mode == ProxyMode::tunnel) {
    // The tunnel goes to the server's host and port as the address names them.
    request.tunnelProxy = &route.server;
    request.tunnelAuthority = hostForUrl(serverHost) + ":" + std::to_string(serverPort);
  }
  closeStream();
  auto tcp = std::make_unique<platform::TcpStream>();
  const OpenResult r = connectStep(request, session_.resolvedHost(), tcp->socket(), context_, stop_);
  if (r == OpenResult::ok) stream_ = std::move(tcp);
  return r;
}

OpenResult HttpTransport::secure(const HttpTarget& t) {
  if (!t.secure) return OpenResult::ok;
  if (t.viaProxy) {
    // Through a proxy, TLS needs a tunnel to the server; the request is
    // never sent to the proxy in the clear instead.
    log(3, "https through a proxy needs a CONNECT tunnel, which this proxy setting does not make");
    return OpenResult::fail;
  }
  std::string extraRoots;
  if (!params().caCertificateFile.empty()) {
    std::optional<std::string> pem = platform::readFile(params().caCertificateFile);
    if (!pem) {
      log(3, "cannot read the CA certificate file " + params().caCertificateFile);
      return OpenResult::fail;
    }
    extraRoots = std::move(*pem);
  }
  // The name the certificate must carry: an IPv6 address without its brackets.
  const std::string host =
      !t.host.empty() && t.host[0] == '[' ? t.host.substr(1, t.host.find(']') - 1) : hostName(t.host);
  const std::optional<HostAndPort> server = splitHostPort(t.host);
  const int port = server && server->port != 0 ? server->port : defaultPort(t);
  auto tls = std::make_unique<platform::TlsStream>(std::move(stream_));
  const platform::TlsHandshake shake = tls->handshake(host, extraRoots, params().receiveTimeout, stop_, port);
  switch (shake.result) {
    case platform::TlsHandshakeResult::ok:
      log(0, format(shake.resumed ? kLogTlsResumed : kLogTlsFull, host.c_str()));
      stream_ = std::move(tls);
      return OpenResult::ok;
    case platform::TlsHandshakeResult::stopped:
      return OpenResult::retry;
    case platform::TlsHandshakeResult::cutShort:
    case platform::TlsHandshakeResult::timedOut:
      // The network's fault, which a later attempt may not meet.
      log(3, shake.reason);
      context_.noteCause(kCauseTlsFailed);
      return OpenResult::retry;
    case platform::TlsHandshakeResult::certificateRefused:
    case platform::TlsHandshakeResult::failed:
      // A certificate does not get better by waiting: no retry, and never
      // plain http instead.
      log(3, shake.reason);
      context_.noteCause(shake.result == platform::TlsHandshakeResult::certificateRefused ? kCauseCertificateRefused
                                                                                       : kCauseTlsFailed);
      return OpenResult::fail;
  }
  return OpenResult::fail;
}

OpenResult HttpTransport::sendRequest(const std::string& request) {
  log(1, requestForLog(request));
  const int sent = stream_ ? stream_->send(request, params().sendTimeout) : platform::kSocketFailed;
  // Only a failed wait counts here; a dead connection shows when reading.
  if (sent == platform::kSocketSelectFailed || sent == platform::kSocketNotReady) {
    log(3, "发送请求失败");
    context_.noteCause(sent);
    return OpenResult::retry;
  }
  return OpenResult::ok;
}

OpenResult HttpTransport::readHeader(HttpResponse& response, std::string& body, int waitMs) {
  HttpHeaderReader reader;
  char buffer[kHeaderReceiveSize];
  left_ = -1;
  ended_ = false;
  pastEnd_ = false;
  kept_ = false;
  nothingArrived_ = true;
  // The whole header must arrive within one receive time-out: a server
  // that drips it a byte at a time is given up all the same.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(waitMs >= 0 ? waitMs : context_.params().receiveTimeout);
  while (reader.state() == HttpHeaderReader::State::needMore) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    const int n = left <= 0 ? platform::kSocketReceiveTimedOut
                            : receiveSome(buffer, kHeaderReceiveSize, static_cast<int>(left));
    if (n == platform::kSocketStopped) return OpenResult::retry;
    headerTimedOut_ = n == platform::kSocketReceiveTimedOut;
    if (n <= 0) {
      if (!(quietIfNothing_ && nothingArrived_)) log(3, std::string(errorText(n)));
      context_.noteCause(n);
      return OpenResult::retry;
    }
    nothingArrived_ = false;
    reader.feed(std::string_view(buffer, static_cast<size_t>(n)));
  }
  if (reader.state() == HttpHeaderReader::State::tooLong) {
    log(3, "HTTP返回头部信息过长");
    context_.noteCause(kCauseHeaderTooLong);
    return OpenResult::fail;
  }
  log(2, responseForLog(std::string(reader.header())));
  bytesBeforeHeader_ = reader.bytesBeforeHeader();
  // No header field's name holds a '/': a line that starts as a status
  // line inside the header is bytes of another answer.
  secondStatusLine_ = reader.header().find("\r\nHTTP/") != std::string_view::npos;
  response = parseHttpHeader(reader.header());
  body.assign(reader.bodyStart());
  return OpenResult::ok;
}

// The answer's validator as a record keeps it: the ETag, else the date.
std::string recordValidator(const HttpResponse& r) {
  if (r.etag) return std::string(kValidatorEtag) + *r.etag;
  if (r.lastModified) return std::string(kValidatorLastModified) + *r.lastModified;
  return {};
}

// A body in a transfer coding other than identity cannot be written as it is.
bool hasTransferCoding(const HttpResponse& r) {
  return r.transferEncoding && *r.transferEncoding != "identity";
}

bool isChunked(const HttpResponse& r) { return r.transferEncoding && *r.transferEncoding == "chunked"; }

// The server ends the connection after this answer.
bool saysClose(const HttpResponse& r) {
  return r.connection && text::lowerAscii(*r.connection).find("close") != std::string::npos;
}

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
  // Bytes after this answer are those of the one asked ahead, which must
  // begin at once with its status line when it is read.
  if (aheadEnd_ >= 0) return false;
  if (left_ != 0 && !ended_) return false;  // the end is not known, or not reached
  // A kept connection inside the file is looked at only for bytes there
  // already: the next answer on it must begin at once with its status
  // line, which catches any that come later. The file's last bytes are
  // watched as long as on a connection that closes.
  const bool insideFile = kept_ && askedEnd_ >= 0 && askedEnd_ < context_.totalSize();
  // So is one that goes back to a pool that later tasks share: the next
  // request on it, whichever task makes it, looks for bytes first.
  const bool lookedAtAgain = kept_ && session_.sharesConnections();
  char c;
  return receiveSome(&c, 1, insideFile || lookedAtAgain ? 0 : kPastEndWaitMs) > 0;
}

OpenResult HttpTransport::readChunkedBody(std::string& body) {
  platform::ChunkedDecoder decoder(kMaxChunkedBody);
  std::string decoded;
  std::string received = std::move(body);
  char buffer[kHeaderReceiveSize];
  ProgressWindow window(params().receiveTimeout, kMinimumBytesPerWindow);
  for (;;) {
    const size_t taken = decoder.feed(received, decoded);
    if (decoder.state() == platform::ChunkedDecoder::State::done) {
      pastEnd_ = taken < received.size();
      break;
    }
    if (decoder.state() == platform::ChunkedDecoder::State::bad) {
      log(3, "分块编码的数据有误或过长");
      context_.noteCause(kCauseBadBody);
      return OpenResult::fail;
    }
    int n = receiveSome(buffer, kHeaderReceiveSize, params().receiveTimeout);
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
  askedEnd_ = -1;
  answerEnd_ = -1;
  // With a pool of the caller's, the first request may go over a
  // connection an earlier task left, and asks the server to keep its own
  // open: the one place where the first request leaves out "Connection:
  // close". Without one it is sent as it always was, and its connection
  // ends with its answer.
  bool mayReuse = session_.sharesConnections();
  for (int redirects = 0;; ++redirects) {
    HttpTarget t = session_.target();
    const bool keepOpen = session_.sharesConnections();
    const Reuse reuse = mayReuse && keepOpen ? takeKeptConnection(t) : Reuse::none;
    if (reuse == Reuse::bytesWaiting) return refuseReusedAnswer();
    const bool reused = reuse == Reuse::reused;
    OpenResult r = OpenResult::ok;
    if (reused) {
      // The addresses the task knows may be another server's (before a
      // redirect): a later connection resolves this one's anew.
      session_.resolvedHost().set({}, 0);
    } else {
      answersBefore_ = 0;
      reusedOwn_ = true;
      key_ = session_.poolKey(t);
      r = connect(t, true);
      if (r == OpenResult::ok) r = secure(t);
    }
    // Continuing a partial file: from its first missing byte, if the
    // server's file is still the one the record names. While the task keeps
    // its connections, just the first piece from there (or from 0).
    const bool resuming = out.resumeFrom >= 0;
    const int64_t from = resuming ? out.resumeFrom : 0;
    const bool closedRange = out.pieceEnd > from && session_.keepsConnections();
    if (r == OpenResult::ok) {
      r = sendRequest(buildHttpRequest(t, cookieLine,
                                       resuming || closedRange ? std::optional<int64_t>(from) : std::nullopt,
                                       validatorText(out.resumeValidator),
                                       closedRange ? std::optional<int64_t>(out.pieceEnd - 1) : std::nullopt, keepOpen));
    }
    HttpResponse response;
    quietIfNothing_ = reused;
    if (r == OpenResult::ok) r = readHeader(response, out.body);
    quietIfNothing_ = false;
    // The server closed the kept connection as the request went out: a
    // new one asks again.
    if (r == OpenResult::retry && reused && nothingArrived_ && !context_.stopRequested()) {
      closeStream();
      mayReuse = false;
      --redirects;
      continue;
    }
    if (r != OpenResult::ok) return r;
    if (reused) {
      if (const std::optional<OpenResult> judged = judgeBytesBeforeAnswer()) {
        if (*judged != OpenResult::retry) return *judged;
        mayReuse = false;
        --redirects;
        continue;
      }
    }
    if (response.disposition) out.fileName = dispositionFileName(*response.disposition);
    out.targetName = nameFromTarget(t.target);
    out.validator = recordValidator(response);
    const int status = response.status;
    if (resuming && (status == 206 || status == 416)) {
      if (status == 206 && response.rangeStart == out.resumeFrom && response.rangeTotal >= 0 &&
          !hasTransferCoding(response)) {
        out.totalSize = response.rangeTotal;
        out.dataFrom = out.resumeFrom;
        const int64_t length = (response.rangeEnd >= 0 ? response.rangeEnd + 1 : response.rangeTotal) - out.resumeFrom;
        if (closedRange && response.rangeEnd == out.pieceEnd - 1) {
          askedEnd_ = out.pieceEnd;
          answerEnd_ = out.pieceEnd;
          kept_ = keepAfter(response, out.resumeFrom, out.pieceEnd);
        } else {
          kept_ = keepOpen && keepsFirst(response, length);
        }
        expectBody(length, out.body);
        session_.setValidator(response);
        return OpenResult::ok;
      }
      // A file without a record (resumeTotal -1) that is already whole:
      // the range past its end is not there.
      if (status == 416 && out.resumeTotal < 0 && response.rangeTotal == out.resumeFrom) {
        out.totalSize = response.rangeTotal;
        out.dataFrom = out.resumeFrom;
        out.body.clear();
        closeStream();
        return OpenResult::ok;
      }
      // Nothing there any more, or another range: ask for the whole file.
      log(3, "服务器不能从记录的位置继续, 请求整个文件");
      out.resumeFrom = -1;
      out.pieceEnd = -1;
      closeStream();
      out.body.clear();
      --redirects;
      continue;
    }
    if (closedRange && (status == 206 || status == 416)) {
      const std::optional<OpenResult> piece = takeFirstPiece(response, out);
      if (piece) return *piece;
      // Not an answer to the piece asked for: ask for the whole file, as
      // a server that knows no ranges is asked.
      log(3, "服务器不能回答从文件开头的范围请求, 请求整个文件");
      out.pieceEnd = -1;
      closeStream();
      out.body.clear();
      --redirects;
      continue;
    }
    if (status == 200 || status == 206) {
      if (status == 200 && isChunked(response)) {
        // A single stream of unknown length: decoded whole, then written
        // as one segment.
        const OpenResult decoded = readChunkedBody(out.body);
        if (decoded != OpenResult::ok) return decoded;
        out.totalSize = static_cast<int64_t>(out.body.size());
        out.wholeInBody = true;
        // The last chunk ends the answer: its connection may carry another.
        kept_ = keepOpen && keepsFirst(response, -1);
        return OpenResult::ok;
      }
      if (hasTransferCoding(response)) {
        log(3, "出现错误");
        context_.noteCause(kCauseBadBody);
        return OpenResult::fail;
      }
      if (!response.http11) session_.stopKeepingConnections(context_, "HTTP/1.0");
      out.rangesIgnored = closedRange && status == 200;
      if (out.rangesIgnored) log(2, "服务器不支持分段下载, 用一个连接下载整个文件");
      out.totalSize = response.contentLength;
      expectBody(response.contentLength, out.body);
      kept_ = keepOpen && keepsFirst(response, response.contentLength);
      takeValidator(response);
      return OpenResult::ok;
    }
    if (isRedirectStatus(status) && response.location) {
      log(3, format("重定向到 [%s]", addressForLog(*response.location).c_str()));
      if (redirects >= kMaxRedirects) {
        log(3, format("重定向超过%d次, 停止跟随", kMaxRedirects));
        context_.noteCause(kCauseTooManyRedirects);
        return OpenResult::fail;
      }
      const bool wasSecure = t.secure;
      if (!applyRedirect(t, response, cookieLine)) {
        log(3, "COOKIE过长或获得重定向信息错误或不支持的协议");
        context_.noteCause(kCauseBadRedirect);
        return OpenResult::fail;
      }
      if (wasSecure && !t.secure) log(3, std::string(kNoticeHttpsToHttp));
      session_.setTarget(t);
      closeStream();
      out.body.clear();
      out.fileName.reset();
      out.targetName.reset();
      continue;
    }
    if (isRedirectStatus(status)) {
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
    return answerToStatus(status);
  }
}

std::optional<OpenResult> HttpTransport::takeFirstPiece(const HttpResponse& response, FirstOpen& out) {
  if (hasTransferCoding(response)) return std::nullopt;
  if (response.status == 416) {
    // "bytes */0": not even the first byte is there.
    if (response.rangeTotal != 0) return std::nullopt;
    out.totalSize = 0;
    out.body.clear();
    closeStream();
    left_ = 0;
    ended_ = true;
    return OpenResult::ok;
  }
  const int64_t total = response.rangeTotal;
  const int64_t end = response.rangeEnd + 1;
  if (response.rangeStart != 0 || response.rangeEnd < 0 || end > total) return std::nullopt;
  out.totalSize = total;
  out.dataFrom = 0;
  if (end > out.pieceEnd) {
    // More than the piece: read as an answer without a range, and no
    // closed range asked for again.
    session_.stopKeepingConnections(context_, "Content-Range");
  } else {
    // The piece, the whole of a smaller file, or less than asked for.
    askedEnd_ = end;
    answerEnd_ = end;
    kept_ = keepAfter(response, 0, end);
  }
  expectBody(end, out.body);
  takeValidator(response);
  return OpenResult::ok;
}

void HttpTransport::takeValidator(const HttpResponse& first) {
  session_.setValidator(first);
  if (session_.validator().empty()) {
    log(2, "服务器没有给出ETag或Last-Modified, 各连接取得的是否同一版本无法核对");
  }
}

OpenResult HttpTransport::openAt(int64_t position, std::string& body) { return openPositioned(position, -1, body); }

OpenResult HttpTransport::openRange(int64_t position, int64_t end, std::string& body) {
  const bool ahead = aheadEnd_ >= 0;
  const bool askedAhead = ahead && aheadFrom_ == position && aheadEnd_ == end && stream_ && left_ == 0 && !pastEnd_;
  aheadFrom_ = -1;
  aheadEnd_ = -1;
  // The answer on its way for another range is of no use.
  if (ahead && !askedAhead) closeStream();
  return openPositioned(position, session_.keepsConnections() || askedAhead ? end : -1, body, askedAhead);
}

bool HttpTransport::askAhead(int64_t position, int64_t end) {
  // Only on a connection that has carried an answer before the current one:
  // a server that closes after each answer, saying so or not, would reset
  // it with the request unread, and the end of the current answer could be
  // lost with it.
  if (!session_.asksAhead() || !kept_ || answersBefore_ < 1 || askedEnd_ != position || end <= position ||
      aheadEnd_ >= 0 || !stream_) {
    return false;
  }
  const HttpTarget t = session_.target();
  if (session_.poolKey(t) != key_) return false;
  if (sendRequest(buildHttpRequest(t, {}, position, session_.validator(), end - 1)) != OpenResult::ok) {
    // Part of the request may have gone out, and an answer to it may follow
    // the current one: the connection is of no further use.
    closeStream();
    return false;
  }
  aheadFrom_ = position;
  aheadEnd_ = end;
  return true;
}

HttpTransport::Reuse HttpTransport::takeKeptConnection(const HttpTarget& t) {
  const std::string key = session_.poolKey(t);
  if (stream_ && !(keptAndDone() && key_ == key)) closeStream();
  // The connection of this task's last answer, taken again at once.
  bool justAnswered = stream_ != nullptr;
  if (stream_) {
    ++answersBefore_;
    reusedOwn_ = true;  // its last answer was this task's
  }
  for (;;) {
    if (!stream_) {
      std::optional<ConnectionPool::Kept> idle = session_.takeIdle(key);
      if (!idle) return Reuse::none;
      stream_ = std::move(idle->stream);
      answersBefore_ = idle->answers;
      reusedOwn_ = idle->owner == session_.ownerId();
      key_ = key;
    }
    // A quiet connection times out at once; one the server closed meanwhile
    // says so, and is replaced.
    char c;
    const int n = receiveSome(&c, 1, 0);
    if (n == platform::kSocketReceiveTimedOut) return Reuse::reused;
    closeStream();
    if (n > 0 && reusedOwn_) return Reuse::bytesWaiting;
    if (n > 0) log(3, "服务器在以前一个下载的回应结尾之后还发送了数据, 不再使用这个连接");
    // A server that closes a connection after its first answer, without
    // saying so, does not keep connections.
    if (n <= 0 && justAnswered && answersBefore_ == 1) session_.stopKeepingConnections(context_, "closed");
    justAnswered = false;
  }
}

OpenResult HttpTransport::refuseReusedAnswer() {
  context_.refuseCompletion("服务器在上一个回应的结尾之后还发送了数据, 不能信任它写入的数据");
  context_.noteCause(kCauseBytesPastEnd);
  return OpenResult::fail;
}

std::optional<OpenResult> HttpTransport::judgeBytesBeforeAnswer() {
  if (bytesBeforeHeader_ == 0 && !secondStatusLine_) return std::nullopt;
  closeStream();
  if (reusedOwn_) return refuseReusedAnswer();
  log(3, "服务器在以前一个下载的回应结尾之后还发送了数据, 不再使用这个连接");
  return OpenResult::retry;
}

bool HttpTransport::keepsFirst(const HttpResponse& r, int64_t length) {
  if (!r.http11 || saysClose(r)) return false;
  return length < 0 ? isChunked(r) : r.bodyLength == length && !hasTransferCoding(r);
}

bool HttpTransport::keepAfter(const HttpResponse& r, int64_t position, int64_t end) {
  std::string why;
  if (!r.http11) {
    why = "HTTP/1.0";
  } else if (saysClose(r)) {
    why = "Connection: close";
  } else if (r.bodyLength != end - position || hasTransferCoding(r)) {
    why = "Content-Length";
  } else {
    return true;
  }
  // A server may end a connection that served many answers; only the first
  // answer on a connection tells how the server treats them all.
  if (answersBefore_ == 0) session_.stopKeepingConnections(context_, why);
  return false;
}

OpenResult HttpTransport::openPositioned(int64_t position, int64_t end, std::string& body, bool askedAhead) {
  const HttpTarget t = session_.target();
  const std::string validator = session_.validator();
  const bool closedRange = end > position;
  HttpResponse response;
  answerEnd_ = -1;
  for (bool mayReuse = closedRange;;) {
    Reuse reuse = Reuse::none;
    if (askedAhead) {
      ++answersBefore_;
      reusedOwn_ = true;  // its last answer was this task's
      reuse = Reuse::reused;
    } else if (mayReuse) {
      reuse = takeKeptConnection(t);
    }
    if (reuse == Reuse::bytesWaiting) return refuseReusedAnswer();
    const bool reused = reuse == Reuse::reused;
    OpenResult r = OpenResult::ok;
    if (!reused) {
      answersBefore_ = 0;
      reusedOwn_ = true;
      key_ = session_.poolKey(t);
      r = connect(t, false);
      if (r == OpenResult::ok) r = secure(t);
    }
    askedEnd_ = closedRange ? end : -1;
    if (r == OpenResult::ok && !askedAhead) {
      r = sendRequest(buildHttpRequest(t, {}, position, validator,
                                       closedRange ? std::optional<int64_t>(end - 1) : std::nullopt));
    }
    quietIfNothing_ = reused;
    const int waitMs = askedAhead ? std::min(kAheadAnswerWaitMs, params().receiveTimeout) : -1;
    if (r == OpenResult::ok) r = readHeader(response, body, waitMs);
    quietIfNothing_ = false;
    // The server closed the kept connection as the request went out, or
    // instead of answering the one asked ahead, or kept still: a new one
    // asks again.
    if (r == OpenResult::retry && reused && nothingArrived_ && !context_.stopRequested()) {
      if (askedAhead) session_.stopAskingAhead(context_, headerTimedOut_);
      closeStream();
      mayReuse = false;
      askedAhead = false;
      continue;
    }
    if (r != OpenResult::ok) return r;
    if (reused) {
      if (const std::optional<OpenResult> judged = judgeBytesBeforeAnswer()) {
        if (*judged != OpenResult::retry) return *judged;
        mayReuse = false;
        continue;
      }
    }
    break;
  }
  const int status = response.status;
  // A whole file of the same version for a closed range: the server does
  // not take closed ranges, or ignores If-Range. Asked again as servers
  // without kept connections are asked, the answer tells which.
  if (closedRange && status == 200 && (validator.empty() || session_.sameVersion(response))) {
    session_.stopKeepingConnections(context_, "200");
    closeStream();
    body.clear();
    return openPositioned(position, -1, body);
  }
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
    if (closedRange && response.rangeEnd != end - 1) {
      // Another range than the one asked for, which still starts here:
      // read as an open-ended answer, and no closed range asked again.
      session_.stopKeepingConnections(context_, "Content-Range");
    } else if (closedRange) {
      kept_ = keepAfter(response, position, end);
    }
    const int64_t answerEnd = response.rangeEnd >= 0 ? response.rangeEnd + 1 : total;
    // Only the answer of a closed range bounds the stream: an open-ended
    // one runs on past its segment's end.
    if (closedRange) answerEnd_ = answerEnd;
    expectBody(answerEnd - position, body);
    return OpenResult::ok;
  }
  context_.noteCause(status == 200 || status == 206 ? kCauseWrongRange : status);
  if (status == 200 || status == 206 || status == 400 || status == 403 || status == 404) {
    log(3, "出现错误");
    return OpenResult::fail;
  }
  log(3, format("暂时不支持的返回, 返回号[%d]", status));
  return answerToStatus(status);
}

OpenResult HttpTransport::answerToStatus(int status) const {
  // A server that is busy or failing now may answer later; what it refuses
  // (another 4xx) it refuses again.
  const bool passing = status == 408 || status == 429 || (status >= 500 && status <= 599);
  return params().endOnPermanentFailure && passing ? OpenResult::retry : OpenResult::fail;
}

}  // namespace

std::unique_ptr<ProtocolSession> makeHttpSession(const TaskParam& param, const UrlParts& url) {
  return std::make_unique<HttpSession>(param, url);
}

}  // namespace dl
