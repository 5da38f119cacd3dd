#pragma once
// Reading an HTTP response from bytes that arrive in any split: the head
// (status line and header lines up to the empty line, interim 1xx answers
// skipped), then the body as the head frames it: the chunked transfer
// coding, a Content-Length, or everything up to the connection's end. The
// page fetch's client on Linux reads its answers with it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http_chunked.h"

namespace platform {

class HttpResponseReader {
 public:
  enum class State {
    head,      // the head is still coming
    body,      // the head is read, the body is coming
    done,      // the whole answer is read; bytes after it are not taken
    cut,       // the connection ended before the body's announced end
    bad,       // not an HTTP answer, a head too long, a broken length or chunk
    tooLarge,  // the body (announced or received) passed the limit; none of it is kept
  };

  // `maxBodyBytes`: the largest body accepted; 0: no limit.
  explicit HttpResponseReader(size_t maxBodyBytes) : limit_(maxBodyBytes) {}

  // Takes the bytes that arrived; the state after them.
  State feed(std::string_view bytes);
  // The connection ended (closed by the server); the state after that: a
  // body read up to the end is done; an unfinished one is cut; a head
  // without its end is bad.
  State end();

  State state() const { return state_; }
  // The status code of the answer (0 until the head is read).
  int status() const { return status_; }
  // The value of the first header line named `name` (any case), without the
  // blanks around it; nullopt when there is none or the head is not read.
  std::optional<std::string> header(std::string_view name) const;
  // The body received so far (decoded when chunked).
  const std::string& body() const { return body_; }

 private:
  enum class Framing { length, chunked, toEnd };
  void endHead();
  void takeBody(std::string_view bytes);

  State state_ = State::head;
  size_t limit_;
  std::string head_;
  int status_ = 0;
  Framing framing_ = Framing::toEnd;
  unsigned long long left_ = 0;  // for Framing::length
  ChunkedDecoder chunked_{static_cast<size_t>(-1)};
  std::string body_;
};

}  // namespace platform
