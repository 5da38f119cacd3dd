// The HTTP transport: resolve, connect, request, read the response header,
// follow redirects, then hand the body to the connection's read loop.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "downlib/http_transport.h"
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

std::unique_ptr<Transport> HttpSession::newTransport(ConnectionContext& context) {
  return std::make_unique<http::HttpTransport>(*this, context);
}

namespace http {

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

void HttpTransport::expectBody(int64_t length, std::string& body) {
  if (length < 0) return;
  if (static_cast<int64_t>(body.size()) > length) {
    body.resize(static_cast<size_t>(length));
    pastEnd_ = true;
  }
  left_ = length - static_cast<int64_t>(body.size());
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
    return answerToStatus(response);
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
  return answerToStatus(response);
}

OpenResult HttpTransport::answerToStatus(const HttpResponse& response) const {
  // A server that is busy or failing now may answer later; what it refuses
  // (another 4xx) it refuses again.
  const int status = response.status;
  const bool passing = status == 408 || status == 429 || (status >= 500 && status <= 599);
  // A busy server may say when to come back.
  if (response.retryAfter) {
    if (const std::optional<int64_t> seconds = retryAfterSeconds(*response.retryAfter, std::time(nullptr))) {
      context_.noteServerWait(std::min<int64_t>(*seconds, INT64_MAX / 1000) * 1000);
    }
  }
  return params().endOnPermanentFailure && passing ? OpenResult::retry : OpenResult::fail;
}

}  // namespace http

std::unique_ptr<ProtocolSession> makeHttpSession(const TaskParam& param, const UrlParts& url) {
  return std::make_unique<HttpSession>(param, url);
}

}  // namespace dl
