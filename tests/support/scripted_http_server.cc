/*
 * Runs each accepted connection in serve(). serve() reads one request head at a time, records it
 * under the lock with a per-target index, and picks the exact route, the fallback or a 404.
 * sendReply() then sends the scripted bytes: a dribbled head, a body in pieces, cut or repeated,
 * with the bytes counted. serve() afterwards resets, closes or keeps the connection. Request
 * parses its own header lines, and the free functions build the usual replies on top of head().
 */
#include "tests/support/scripted_http_server.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <thread>

#include "downlib/url.h"
#include "tests/support/loopback_socket.h"
#include "text/ascii.h"

namespace testsupport {
namespace {

// A request header larger than this is not one a client of ours sends.
constexpr size_t kRequestLimit = 64 * 1024;
// A client silent this long before the end of its request is dropped.
constexpr int kIdleLimitMs = 10000;

// The text between the first and second space: "GET /a?x=1 HTTP/1.1" gives "/a?x=1". A line with
// fewer than two spaces gives an empty target.
std::string targetOf(std::string_view raw) {
  const size_t first = raw.find(' ');
  if (first == std::string_view::npos) return {};
  const size_t second = raw.find(' ', first + 1);
  if (second == std::string_view::npos) return {};
  return std::string(raw.substr(first + 1, second - first - 1));
}

}  // namespace

// Starts after the request line and walks header lines until the blank line that ends the head,
// where end == start. The first matching line wins. Leading spaces of the value are dropped;
// trailing ones are kept.
std::optional<std::string> Request::header(std::string_view name) const {
  size_t pos = raw.find("\r\n");
  while (pos != std::string::npos && pos + 2 < raw.size()) {
    const size_t start = pos + 2;
    const size_t end = raw.find("\r\n", start);
    if (end == std::string::npos || end == start) break;
    const std::string_view line(raw.data() + start, end - start);
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && text::equalsIgnoreCase(line.substr(0, colon), name)) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      return std::string(value);
    }
    pos = end;
  }
  return std::nullopt;
}

// The value must begin with "bytes=" in this exact case and continue with a number and then '-'.
// "bytes=10-" and "bytes=10-19" both give 10; "bytes=10" gives nullopt.
std::optional<int64_t> Request::rangeStart() const {
  const auto range = header("Range");
  if (!range || range->rfind("bytes=", 0) != 0) return std::nullopt;
  int64_t start = 0;
  const char* first = range->data() + 6;
  const char* last = range->data() + range->size();
  const auto [end, ec] = std::from_chars(first, last, start);
  if (ec != std::errc() || end == last || *end != '-') return std::nullopt;
  return start;
}

// Only tried when rangeStart() parses. Digits after the first dash must run to the end of the
// value: "bytes=10-19" gives 19, while the empty tail of "bytes=10-" fails to parse and gives
// nullopt.
std::optional<int64_t> Request::rangeLast() const {
  const auto range = header("Range");
  if (!rangeStart()) return std::nullopt;
  const size_t dash = range->find('-');
  int64_t last = 0;
  const char* first = range->data() + dash + 1;
  const char* end = range->data() + range->size();
  const auto [stop, ec] = std::from_chars(first, end, last);
  if (ec != std::errc() || stop != end) return std::nullopt;
  return last;
}

ScriptedHttpServer::ScriptedHttpServer() : ScriptedHttpServer("127.0.0.1") {}

// Port 0 leaves the choice of port to the system; serve() runs once for each accepted connection.
ScriptedHttpServer::ScriptedHttpServer(const std::string& address)
    : address_(address), listener_(0, [this](platform::TcpSocket& s) { serve(s); }, 1, address) {}

// Stopping in the body ends the connection threads before any member they read is destroyed.
ScriptedHttpServer::~ScriptedHttpServer() { stop(); }

std::string ScriptedHttpServer::url(std::string_view target) const {
  return "http://" + dl::hostForUrl(address_) + ":" + std::to_string(port()) + std::string(target);
}

// A second call for the same target replaces the first route. The lock is held because connection
// threads look routes up concurrently.
void ScriptedHttpServer::on(std::string target, Route route) {
  std::lock_guard lock(mutex_);
  routes_[std::move(target)] = std::move(route);
}

void ScriptedHttpServer::otherwise(Route route) {
  std::lock_guard lock(mutex_);
  otherwise_ = std::move(route);
}

// A copy taken under the lock, so callers get a snapshot while connections keep arriving.
std::vector<Request> ScriptedHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Compares the whole target, query included, so "/a?x" is not counted under "/a".
std::vector<Request> ScriptedHttpServer::requestsFor(std::string_view target) const {
  std::vector<Request> found;
  for (auto& r : requests())
    if (r.target == target) found.push_back(r);
  return found;
}

namespace {

// Whether a request or an answer's header asks to close after it.
bool saysClose(std::string_view header) {
  // The whole head is lowercased, and the line must sit between two CR LFs with the value exactly
  // "close". A list such as "Connection: keep-alive, close" does not match.
  const std::string lower = text::lowerAscii(header);
  return lower.find("\r\nconnection: close\r\n") != std::string::npos;
}

}  // namespace

void ScriptedHttpServer::serve(platform::TcpSocket& s) {
  const platform::StopCheck stop = listener_.stopCheck();
  // Numbers connections in accept order; the number is stored in each request it carries.
  const int connection = accepted_++;
  std::string raw;  // received, not yet answered
  bool sentAhead = false;  // raw held the next request before the last answer was out
  char buffer[4096];
  for (;;) {
    size_t end = std::string::npos;
    // A head left over from a pipelined request is found at once, without receiving. Otherwise the
    // loop reads until the blank line arrives, the server stops, or 64 KiB have piled up.
    while (!stopping() && (end = raw.find("\r\n\r\n")) == std::string::npos && raw.size() < kRequestLimit) {
      const int n = receiveWithin(s, buffer, sizeof buffer, kIdleLimitMs, stop);
      if (n <= 0) break;
      raw.append(buffer, static_cast<size_t>(n));
    }
    // No complete head, whether from a stop, the size limit, a gone or idle peer: the connection
    // closes without any answer.
    if (end == std::string::npos) {
      closeGently(s);
      return;
    }

    Request request;
    // Only the head is taken; any bytes after its blank line stay in raw for the next turn.
    request.raw = raw.substr(0, end + 4);
    raw.erase(0, end + 4);
    request.target = targetOf(request.raw);
    request.connection = connection;
    request.sentAhead = sentAhead;
    Route route;
    {
      std::lock_guard lock(mutex_);
      // The per-target index is taken under the same lock as the record, so concurrent connections
      // never share one. Targets that end in a 404 are counted too.
      request.indexOnRoute = counts_[request.target]++;
      requests_.push_back(request);
      // The route is copied out so it runs with the lock released; it may then call requests()
      // itself.
      if (auto it = routes_.find(request.target); it != routes_.end()) route = it->second;
      else route = otherwise_;
    }
    // Neither a route nor a fallback: a 404 with an empty body.
    const Reply reply = route ? route(request) : Reply{head("404 Not Found", {"Content-Length: 0"}), ""};
    const bool sent = sendReply(s, reply, raw);
    // Set for the next request on this connection when its whole head was already here once this
    // answer was out.
    sentAhead = raw.find("\r\n\r\n") != std::string::npos;
    // A reset only follows a complete send; a failed send falls through to a normal close.
    if (sent && reply.ending == Ending::reset) {
      resetConnection(s);
      return;
    }
    // Every condition must hold for reuse. Cut and repeated bodies, reset or stalled endings, and
    // HTTP/1.0 status lines all end the connection after one answer.
    const bool keep = keep_ && sent && reply.ending == Ending::close && !reply.cutAfter && !reply.repeatBody &&
                      reply.head.rfind("HTTP/1.1 ", 0) == 0 && !saysClose(request.raw) && !saysClose(reply.head);
    if (!keep) break;
  }
  closeGently(s);
}

bool ScriptedHttpServer::sendReply(platform::TcpSocket& s, const Reply& reply, std::string& early) {
  // Pauses that end early when the server is torn down.
  const auto pause = [this](std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (!stopping() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !stopping();
  };
  // One byte, then a 1 ms pause, checking for a stop before each byte.
  if (reply.headOneByteAtATime) {
    for (char c : reply.head) {
      if (stopping() || !sendAll(s, std::string_view(&c, 1))) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  } else if (!sendAll(s, reply.head)) {
    return false;
  }
  std::string_view body = reply.body;
  if (reply.cutAfter) body = body.substr(0, std::min(*reply.cutAfter, body.size()));
  // In pieces, so that a server being torn down stops between them.
  const size_t piece = reply.pieceBytes ? reply.pieceBytes : 64 * 1024;
  while (!body.empty() && !stopping()) {
    const size_t n = std::min(piece, body.size());
    // Before the last piece of a body sent in several goes or cut short, this drains without
    // waiting whatever the client already sent into early. That is how serve() can tell a request
    // was sent ahead. A whole body sent in one piece is never drained.
    if (n == body.size() && n < reply.body.size() && !reply.repeatBody) {
      char buffer[4096];
      for (int got; (got = receiveWithin(s, buffer, sizeof buffer, 0, listener_.stopCheck())) > 0;) {
        early.append(buffer, static_cast<size_t>(got));
      }
    }
    // Counted before the client can have read them: a client that has the
    // whole body finds it counted.
    bodyBytesSent_ += static_cast<int64_t>(n);
    if (!sendAll(s, body.substr(0, n))) {
      // Uncounted again when the send fails, so the total holds only what the socket accepted.
      bodyBytesSent_ -= static_cast<int64_t>(n);
      return false;
    }
    body.remove_prefix(n);
    // A view of the reply's own text, which lives for the whole send.
    if (body.empty() && reply.repeatBody) body = std::string_view(reply.body).substr(0, reply.cutAfter.value_or(std::string::npos));
    // No pause after the last piece.
    if (!body.empty() && reply.pieceDelay.count() > 0 && !pause(reply.pieceDelay)) return false;
  }
  // The stall ignores a stop's early end and reports success. serve() then closes, since keeping a
  // connection needs Ending::close.
  if (reply.ending == Ending::stall) pause(reply.stall);
  return true;
}

// head("200 OK", {"Content-Length: 0"}) gives "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n".
std::string head(std::string_view status, const std::vector<std::string>& lines) {
  std::string text = "HTTP/1.1 " + std::string(status) + "\r\n";
  for (const auto& line : lines) text += line + "\r\n";
  return text + "\r\n";
}

Reply serveSource(const Request& request, std::string_view source, const SourceOptions& options) {
  const std::string lengthName = options.lowercaseLengthName ? "content-length: " : "Content-Length: ";
  const int64_t size = static_cast<int64_t>(source.size());
  const auto start = request.rangeStart();
  std::vector<std::string> lines;
  Reply reply;
  // The status line in the version asked for.
  const auto withVersion = [&](std::string text) { return text.replace(0, 8, options.version); };
  if (options.honourRange && start) {
    if (*start >= size) {
      lines = {"Content-Range: bytes */" + std::to_string(size), "Content-Length: 0"};
      reply.head = withVersion(head("416 Range Not Satisfiable", lines));
      return reply;
    }
    const std::optional<int64_t> asked = options.honourRangeEnd ? request.rangeLast() : std::nullopt;
    // A closed end below the start is ignored, and one past the source is clamped. For 100 bytes,
    // "bytes=10-19" gives last 19 and length 10; "bytes=10-500" gives 99.
    const int64_t last = asked && *asked >= *start ? std::min(*asked, size - 1) : size - 1;
    // The shift changes only the Content-Range start; the length and the body still begin at the
    // requested byte.
    lines = {"Accept-Ranges: bytes",
             "Content-Range: bytes " + std::to_string(*start + options.contentRangeShift) + "-" +
                 std::to_string(last) + "/" + std::to_string(size),
             lengthName + std::to_string(last + 1 - *start)};
    lines.insert(lines.end(), options.extraLines.begin(), options.extraLines.end());
    reply.head = withVersion(head("206 Partial Content", lines));
    reply.body = std::string(source.substr(static_cast<size_t>(*start), static_cast<size_t>(last + 1 - *start)));
    return reply;
  }
  lines = {lengthName + std::to_string(size)};
  // Accept-Ranges is advertised on a 200 only when ranges are honoured.
  if (options.honourRange) lines.push_back("Accept-Ranges: bytes");
  lines.insert(lines.end(), options.extraLines.begin(), options.extraLines.end());
  reply.head = withVersion(head("200 OK", lines));
  reply.body = std::string(source);
  return reply;
}

Reply redirect(std::string_view location, std::optional<std::string_view> cookie, std::string_view status) {
  std::vector<std::string> lines = {"Location: " + std::string(location), "Content-Length: 0"};
  if (cookie) lines.push_back("Set-Cookie: " + std::string(*cookie));
  return Reply{head(status, lines), ""};
}

Reply oversizedHeader(size_t size) {
  const std::string padding = "X-Padding: ";
  const std::string start = head("200 OK", {"Content-Length: 10"});
  // The head ends up as start, plus the padding line, plus its CR LF. For 4098 this gives fill
  // 4046, since start is 39 bytes and padding 11, so the head is exactly 4098 bytes. Sizes too
  // small give fill 1.
  const size_t fill = size > start.size() + padding.size() + 2 ? size - start.size() - padding.size() - 2 : 1;
  return Reply{head("200 OK", {"Content-Length: 10", padding + std::string(fill, 'p')}), "0123456789"};
}

std::string patternBytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  // A xorshift generator with shifts 13, 17 and 5. A zero seed would stay zero forever, so it
  // becomes 1.
  uint32_t x = seed ? seed : 1;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Each byte is the top 8 bits of the state after one step.
    b = static_cast<char>(x >> 24);
  }
  return bytes;
}

}  // namespace testsupport
