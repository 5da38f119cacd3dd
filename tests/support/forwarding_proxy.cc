/*
 * Implements a loopback-only HTTP proxy for tests: the listener hands each accepted connection to
 * serve, which reads the request head and records it in requests_ under mutex_. serve then
 * refuses, demands a login, opens a CONNECT tunnel, or rewrites an absolute-form request into
 * origin form and forwards it. connectUpstream is the one gate to origin servers and rejects
 * non-loopback hosts, which serve answers with 403, while a failed loopback connect is answered
 * with 502. relay copies bytes both ways in short polling slices until a side ends, the idle limit
 * passes, or the listener's stop check fires.
 */
#include "tests/support/forwarding_proxy.h"

#include <cctype>

#include "downlib/url.h"
#include "tests/support/loopback_socket.h"
#include "text/ascii.h"

namespace testsupport {

namespace {

// A head that reaches 64 KiB without its blank line is dropped; kIdleLimitMs bounds both upstream
// connects and silent relays, and kSliceMs is one poll of one direction.
constexpr size_t kHeadLimit = 65536;
constexpr int kIdleLimitMs = 10000;
constexpr int kSliceMs = 10;

// The value of a header line of `head`, found by name without regard to case.
std::string headerValue(const std::string& head, const std::string& name) {
  // Starts after the first CRLF to skip the request line; each pass takes the text up to the next
  // CRLF as one header line.
  size_t at = head.find("\r\n");
  while (at != std::string::npos && at + 2 < head.size()) {
    const size_t start = at + 2;
    const size_t end = head.find("\r\n", start);
    const std::string line = head.substr(start, end - start);
    const size_t colon = line.find(':');
    // The colon must sit exactly at name's length, so "Proxy-Authorization-X:" never matches
    // "Proxy-Authorization"; the name part is then compared without regard to case, and leading
    // spaces of the value are skipped.
    if (colon == name.size()) {
      const bool same = text::equalsIgnoreCase(std::string_view(line).substr(0, colon), name);
      const size_t value = line.find_first_not_of(' ', colon + 1);
      if (same) return value == std::string::npos ? std::string() : line.substr(value);
    }
    at = end;
  }
  return {};
}

// The head without its request line and without the lines meant for the
// proxy itself (Proxy-*), for the origin server.
std::string linesForServer(const std::string& head) {
  std::string out;
  size_t at = head.find("\r\n");
  // An empty line (end == start) is the blank line that ends the head, so the loop stops there;
  // the caller adds the closing CRLF itself.
  while (at != std::string::npos && at + 4 <= head.size()) {
    const size_t start = at + 2;
    const size_t end = head.find("\r\n", start);
    if (end == std::string::npos || end == start) break;
    const std::string line = head.substr(start, end - start);
    // Lines shorter than six characters are kept; only the spellings "Proxy-" and "proxy-" are
    // dropped, while other casings pass through.
    if (line.size() < 6 || (line.compare(0, 6, "Proxy-") != 0 && line.compare(0, 6, "proxy-") != 0)) {
      out += line + "\r\n";
    }
    at = end;
  }
  return out;
}

bool isLoopbackHost(const std::string& host) {
  // The rfind at position 0 is a prefix test covering every 127.x address; no other name than
  // localhost is accepted.
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

void answer(platform::TcpSocket& client, const std::string& status, const std::string& extraLines = {}) {
  // Every answer has an empty body and closes the connection, so the client needs no further
  // framing.
  sendAll(client, "HTTP/1.1 " + status + "\r\n" + extraLines + "Content-Length: 0\r\nConnection: close\r\n\r\n");
}

// Relays bytes both ways until one end closes, fails or both are silent for
// kIdleLimitMs, or the proxy stops.
void relay(platform::TcpSocket& a, platform::TcpSocket& b, const platform::StopCheck& stop) {
  char buffer[65536];
  int idle = 0;
  // Each pass polls both directions for kSliceMs apiece, and a pass that moves nothing adds 2 *
  // kSliceMs, so 10000 ms of silence is 500 silent passes.
  while (idle < kIdleLimitMs && !stop()) {
    bool moved = false;
    for (auto [from, to] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
      const int n = receiveWithin(*from, buffer, sizeof buffer, kSliceMs, stop);
      if (n == kSilence) continue;
      // Zero or a negative count from receiveWithin ends the relay, as does a failed send;
      // kSilence only means this slice had nothing.
      if (n <= 0 || !sendAll(*to, std::string_view(buffer, static_cast<size_t>(n)))) return;
      moved = true;
    }
    idle = moved ? 0 : idle + 2 * kSliceMs;
  }
}

}  // namespace

ForwardingProxy::ForwardingProxy(Options options)
    : options_(std::move(options)), listener_(0, [this](platform::TcpSocket& s) { serve(s); }) {}

// Returns a copy taken under the lock, so the caller can read it while serve threads keep
// appending.
std::vector<std::string> ForwardingProxy::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<std::string> ForwardingProxy::requestLines() const {
  std::vector<std::string> lines;
  // Cuts each head at its first CRLF.
  for (const std::string& r : requests()) lines.push_back(r.substr(0, r.find("\r\n")));
  return lines;
}

bool ForwardingProxy::connectUpstream(platform::TcpSocket& upstream, const std::string& host, int port) {
  // Rejects before any connection attempt, so non-loopback targets are never contacted; a
  // non-positive port is rejected the same way.
  if (!isLoopbackHost(host) || port <= 0) return false;
  return upstream.connectFirst(platform::resolveHostAddresses(host), port, kIdleLimitMs, listener_.stopCheck(),
                               nullptr) == platform::kSocketOk;
}

void ForwardingProxy::serve(platform::TcpSocket& client) {
  const platform::StopCheck stop = listener_.stopCheck();
  std::string received;
  char buffer[4096];
  size_t end = std::string::npos;
  // Reads until the blank line appears or 64 KiB have collected; bytes read past the blank line
  // are kept.
  while ((end = received.find("\r\n\r\n")) == std::string::npos && received.size() < kHeadLimit) {
    const int n = receiveWithin(client, buffer, sizeof buffer, kIdleLimitMs, stop);
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
  }
  // A connection that closed, went silent or overflowed before its head ended is closed without an
  // answer.
  if (end == std::string::npos) {
    closeGently(client);
    return;
  }
  const std::string head = received.substr(0, end + 4);
  // Bytes the client sent after the head, a body or early tunnel data, are forwarded after the
  // head.
  const std::string after = received.substr(end + 4);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(head);
  }
  const std::string line = head.substr(0, head.find("\r\n"));
  const size_t blank = line.find(' ');
  const size_t blank2 = blank == std::string::npos ? blank : line.find(' ', blank + 1);
  // A request line needs two spaces, for method, target and version; "GET /x" with only one gets
  // 400.
  if (blank2 == std::string::npos) {
    answer(client, "400 Bad Request");
  } else if (!options_.refuseWith.empty()) {
    answer(client, options_.refuseWith);
  } else if (!options_.requiredAuthorization.empty() &&
             headerValue(head, "Proxy-Authorization") != options_.requiredAuthorization) {
    answer(client, "407 Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"loopback\"\r\n");
  } else {
    const std::string method = line.substr(0, blank);
    const std::string target = line.substr(blank + 1, blank2 - blank - 1);
    platform::TcpSocket upstream;
    if (method == "CONNECT") {
      const std::optional<dl::HostAndPort> server = dl::splitHostPort(target);
      if (!server || !connectUpstream(upstream, server->host, server->port)) {
        // A target that does not parse passes an empty host, which is not loopback, so a malformed
        // CONNECT gets 403 rather than 400.
        answer(client, isLoopbackHost(server ? server->host : "") ? "502 Bad Gateway" : "403 Forbidden");
      } else if (sendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n") && sendAll(upstream, after)) {
        relay(client, upstream, stop);
      }
    } else {
      const std::optional<dl::UrlParts> url = dl::recognizeUrl(target);
      const std::optional<dl::HostAndPort> server =
          url ? dl::splitHostPort(url->hostPart) : std::optional<dl::HostAndPort>();
      // Only parseable http URLs are forwarded; other protocols and unparseable targets get 400.
      if (!url || url->protocol != dl::Protocol::http || !server) {
        answer(client, "400 Bad Request");
      } else if (!connectUpstream(upstream, server->host, url->port)) {
        answer(client, isLoopbackHost(server->host) ? "502 Bad Gateway" : "403 Forbidden");
      } else {
        const std::string request =
            method + " " + url->path + line.substr(blank2) + "\r\n" + linesForServer(head) + "\r\n" + after;
        if (sendAll(upstream, request)) relay(client, upstream, stop);
      }
    }
  }
  // Every path ends here, after the relay returns or an answer was sent.
  closeGently(client);
}

}  // namespace testsupport
