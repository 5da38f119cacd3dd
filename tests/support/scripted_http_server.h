#pragma once
// An HTTP server for tests whose every answer is scripted: it binds
// 127.0.0.1 on a port of the system's choosing, serves each connection on a
// thread of its own inside the test process, and records the bytes of every
// request it receives.
//
// A route maps a request target to a function that returns a Reply: the bytes
// to send and how to misbehave (cut the body, reset, stall, dribble the
// header). The helpers below build the usual replies: a byte source served
// with or without Range, redirects, Content-Disposition names, a header too
// long for any sane client.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/test_socket.h"

namespace testsupport {

// One request as it arrived.
struct Request {
  std::string raw;     // every byte up to and including the blank line
  std::string target;  // as written on the request line
  int indexOnRoute = 0;  // 0 for the first request to this route, then 1, 2...
  // The value of a header line, found by name without regard to case.
  std::optional<std::string> header(std::string_view name) const;
  // The start of "Range: bytes=N-" (or "bytes=N-M"), when there is one.
  std::optional<int64_t> rangeStart() const;
};

// How a reply ends once its bytes are out.
enum class Ending {
  close,  // end of data
  reset,  // a reset instead of an end (linger 0)
  stall,  // nothing more for `stall`, then end of data
};

struct Reply {
  std::string head;  // status line and header lines, ending with the blank line
  std::string body;
  std::optional<size_t> cutAfter;  // send only this many body bytes
  Ending ending = Ending::close;
  std::chrono::milliseconds stall{0};
  bool headOneByteAtATime = false;
  // When set, the body goes one byte at a time with this pause between
  // bytes (a drip that never lets a receive time out).
  std::chrono::milliseconds bodyByteDelay{0};
};

using Route = std::function<Reply(const Request&)>;

class ScriptedHttpServer {
 public:
  ScriptedHttpServer();
  ~ScriptedHttpServer();  // ends every connection, stalled ones too
  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

  bool listening() const { return listener_ != kNoSocket; }
  uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by the target.
  std::string url(std::string_view target) const;

  // Answers requests for exactly this target (the query included). Targets
  // without a route get 404.
  void on(std::string target, Route route);

  // Every request received so far, in arrival order.
  std::vector<Request> requests() const;
  std::vector<Request> requestsFor(std::string_view target) const;

 private:
  void acceptLoop();
  void serve(SocketId s);
  bool sendReply(SocketId s, const Reply& reply);

  SocketId listener_ = kNoSocket;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Route, std::less<>> routes_;
  std::map<std::string, int, std::less<>> counts_;
  std::vector<Request> requests_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

// ---- Replies ----

// The header of a reply: the status line ("200 OK"), the lines given (each
// without its line end), and the blank line.
std::string head(std::string_view status, const std::vector<std::string>& lines);

// How a byte source answers a request.
struct SourceOptions {
  bool honourRange = true;            // false: 200 with the whole source, always
  int64_t contentRangeShift = 0;      // 206 whose Content-Range start is off by this
  bool lowercaseLengthName = false;   // "content-length", which strict readers miss
  std::vector<std::string> extraLines;
};

// 200 with the whole source, or 206 from the requested position to the end.
Reply serveSource(const Request& request, std::string_view source, const SourceOptions& options = {});

// A 302 (or another status) to location, with an optional Set-Cookie value.
Reply redirect(std::string_view location, std::optional<std::string_view> cookie = std::nullopt,
               std::string_view status = "302 Found");

// A header of at least size bytes: a 200 whose padding line carries it past.
Reply oversizedHeader(size_t size);

// Test data: size bytes that differ from any shifted copy of themselves, so a
// misplaced block never compares equal. The same seed gives the same bytes.
std::string patternBytes(size_t size, uint32_t seed = 1);

}  // namespace testsupport
