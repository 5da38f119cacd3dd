// Keeping an HTTP connection for the next request: reuse of a kept or
// pooled connection and the checks before it, requests sent ahead of the
// current answer's end, and the bytes that may follow an answer.
#include <algorithm>

#include "downlib/http_transport.h"
#include "downlib/log_text.h"

namespace dl::http {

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

}  // namespace dl::http
