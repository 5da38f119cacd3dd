#pragma once
// The HTTP transport of one connection (the engine's own header, used by
// the HTTP transport only): requests, redirects and answers in
// http_transport.cc; keeping connections for the next request, requests
// sent ahead and what may follow an answer in http_kept_connections.cc.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "downlib/http_header.h"
#include "downlib/http_session.h"
#include "downlib/resume_record.h"
#include "downlib/schemes.h"
#include "downlib/transport.h"
#include "platform/socket.h"
#include "platform/stream.h"
#include "text/ascii.h"

namespace dl::http {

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
  // permanent failures and the status is a passing one (408, 429, 5xx);
  // a wait the server asks for (Retry-After) is noted for the retry.
  OpenResult answerToStatus(const HttpResponse& response) const;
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

// The answer's validator as a record keeps it: the ETag, else the date.
inline std::string recordValidator(const HttpResponse& r) {
  if (r.etag) return std::string(kValidatorEtag) + *r.etag;
  if (r.lastModified) return std::string(kValidatorLastModified) + *r.lastModified;
  return {};
}

// A body in a transfer coding other than identity cannot be written as it is.
inline bool hasTransferCoding(const HttpResponse& r) {
  return r.transferEncoding && *r.transferEncoding != "identity";
}

inline bool isChunked(const HttpResponse& r) { return r.transferEncoding && *r.transferEncoding == "chunked"; }

// The server ends the connection after this answer.
inline bool saysClose(const HttpResponse& r) {
  return r.connection && text::lowerAscii(*r.connection).find("close") != std::string::npos;
}

}  // namespace dl::http
