#pragma once
// The HTTP server of every suite: its every answer is scripted. It listens on
// 127.0.0.1 on a port of the system's choosing (the shared LoopbackListener),
// serves each connection on a thread of its own inside the test process, and
// records the bytes of every request it receives.
//
// A route maps a request target to a function that returns a Reply: the bytes
// to send and how to misbehave (cut the body, reset, stall, dribble the
// header or the body). The helpers below build the usual replies: a byte
// source served with or without Range, redirects, Content-Disposition names,
// a header too long for any sane client. The page fetch's and the engine's
// servers (page_server.h, range_file_server.h) are route sets on this server.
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
#include <vector>

#include "tests/support/loopback_listener.h"

namespace testsupport {

// One request as it arrived.
struct Request {
  std::string raw;     // every byte up to and including the blank line
  std::string target;  // as written on the request line
  int indexOnRoute = 0;  // 0 for the first request to this route, then 1, 2...
  int connection = 0;    // the connection it came on: 0 for the first accepted, then 1, 2...
  // It had arrived whole before the answer to the one before it on its
  // connection was out: the client sent it ahead (pipelining).
  bool sentAhead = false;
  // The value of a header line, found by name without regard to case.
  std::optional<std::string> header(std::string_view name) const;
  // The start of "Range: bytes=N-" (or "bytes=N-M"), when there is one.
  std::optional<int64_t> rangeStart() const;
  // The last byte of a closed range "bytes=N-M"; nullopt for an open one.
  std::optional<int64_t> rangeLast() const;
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
  size_t pieceBytes = 0;                  // send the body in pieces of this size (0: 64 KiB)...
  std::chrono::milliseconds pieceDelay{0};  // ...with this pause between them
  bool repeatBody = false;  // after the body, send it again and again until the client goes
};

using Route = std::function<Reply(const Request&)>;

class ScriptedHttpServer {
 public:
  ScriptedHttpServer();
  // On another loopback address: "::1" for the IPv6 suites.
  explicit ScriptedHttpServer(const std::string& address);
  ~ScriptedHttpServer();  // ends every connection, stalled ones too
  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

  bool listening() const { return listener_.listening(); }
  uint16_t port() const { return static_cast<uint16_t>(listener_.port()); }
  // "http://127.0.0.1:PORT" (or "http://[::1]:PORT") followed by the target.
  std::string url(std::string_view target) const;

  // Answers requests for exactly this target (the query included).
  void on(std::string target, Route route);
  // Answers the targets without a route of their own; without it they get
  // 404.
  void otherwise(Route route);

  // Every request received so far, in arrival order.
  std::vector<Request> requests() const;
  std::vector<Request> requestsFor(std::string_view target) const;

  // Keeps a connection open after an answer, for the next request on it,
  // as HTTP/1.1 servers do: unless the request or the answer says
  // "Connection: close", the answer is HTTP/1.0 or its ending is not
  // Ending::close. Off by default: one answer per connection.
  void keepConnections(bool on) { keep_ = on; }
  // Connections accepted so far.
  int connectionsAccepted() const { return accepted_.load(); }

  // Stops listening and ends every connection; the destructor does it too.
  void stop() { listener_.stop(); }

  // Body bytes handed to the system's socket so far, over all answers: what
  // the clients were sent (their headers not counted).
  int64_t bodyBytesSent() const { return bodyBytesSent_.load(); }

 private:
  void serve(platform::TcpSocket& s);
  // Bytes that arrive on the connection before the last piece of a body
  // sent in several goes to `early`: the next request, sent ahead.
  bool sendReply(platform::TcpSocket& s, const Reply& reply, std::string& early);
  bool stopping() const { return listener_.stopRequested(); }

  const std::string address_;
  mutable std::mutex mutex_;
  std::map<std::string, Route, std::less<>> routes_;
  Route otherwise_;
  std::map<std::string, int, std::less<>> counts_;
  std::vector<Request> requests_;
  std::atomic<int64_t> bodyBytesSent_{0};
  std::atomic<bool> keep_{false};
  std::atomic<int> accepted_{0};
  LoopbackListener listener_;  // last: its threads use the members above
};

// ---- Replies ----

// The header of a reply: the status line ("200 OK"), the lines given (each
// without its line end), and the blank line.
std::string head(std::string_view status, const std::vector<std::string>& lines);

// How a byte source answers a request.
struct SourceOptions {
  bool honourRange = true;            // false: 200 with the whole source, always
  bool honourRangeEnd = true;         // false: a closed range is answered up to the source's end
  std::string_view version = "HTTP/1.1";  // of the status line
  int64_t contentRangeShift = 0;      // 206 whose Content-Range start is off by this
  bool lowercaseLengthName = false;   // "content-length", which strict readers miss
  std::vector<std::string> extraLines;
};

// 200 with the whole source, or 206 from the requested position to the end
// of the source or of the closed range asked for.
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
