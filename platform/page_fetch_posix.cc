// The page fetch on Linux: a small HTTP client of our own over the
// platform's sockets and TLS streams, shaped so that the request on the wire
// is the one WinINet sends for the same call: HTTP/1.0, the same header
// lines in the same order, no other header. Proxies come from the usual
// environment variables (http_proxy, https_proxy, no_proxy), as WinINet
// takes the system's settings. Only https:// loads the TLS library; the
// plain http:// version check costs no library beyond the program's own.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "platform/encoding.h"
#include "platform/http_response.h"
#include "platform/page_address.h"
#include "platform/page_fetch.h"
#include "platform/proxy_environment.h"
#include "platform/stream.h"
#include "platform/tls.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// What is left of the whole fetch's time; every step's time-out is
// shortened to it, and the stop check of every wait says stop once it has
// passed or the fetch has been cancelled.
class Deadline {
 public:
  Deadline(int totalMs, const FetchCancel* cancel)
      : limited_(totalMs > 0), end_(Clock::now() + std::chrono::milliseconds(totalMs)), cancel_(cancel) {}
  bool passed() const { return (limited_ && Clock::now() >= end_) || (cancel_ && cancel_->cancelled()); }
  // `ms`, or what is left when that is less (at least 1 ms).
  int cap(int ms) const {
    if (!limited_) return ms;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now()).count();
    return static_cast<int>(std::max<long long>(1, std::min<long long>(ms, left)));
  }
  StopCheck stop() const {
    return [this] { return passed(); };
  }

 private:
  bool limited_;
  Clock::time_point end_;
  const FetchCancel* cancel_;
};

// WinINet follows 301, 302, 303 and 307 (not 308) by itself; we follow at
// most this many in a row and then return the last answer's body.
constexpr int kRedirectLimit = 20;

bool followed(int status) { return status == 301 || status == 302 || status == 303 || status == 307; }

// The head of a proxy's answer to CONNECT is read a byte at a time, so that
// no byte of the server's is taken; a longer one is refused.
constexpr size_t kLongestProxyAnswer = 16 * 1024;

// The proxy that the environment names for `address`; nullopt to go direct.
// A proxy text that cannot be read fails the fetch (`unreadable`) rather
// than going direct behind the user's back.
std::optional<ProxyServer> proxyFor(const PageAddress& address, bool& unreadable) {
  const ProxyEnvironment environment = readProxyEnvironment();
  const std::string& text = address.secure ? environment.httpsProxy : environment.httpProxy;
  unreadable = false;
  if (text.empty() || proxyExempts(environment.noProxy, address.name)) return std::nullopt;
  std::optional<ProxyServer> proxy = parseProxy(text);
  unreadable = !proxy;
  return proxy;
}

// A TCP connection to the first address of `host` that answers.
std::unique_ptr<ByteStream> connectTo(const std::string& host, int port, const PageRequest& request,
                                      const Deadline& deadline) {
  const std::vector<std::string> addresses = resolveHostAddresses(host);
  if (addresses.empty() || deadline.passed()) return nullptr;
  auto tcp = std::make_unique<TcpStream>();
  if (tcp->socket().connectFirst(addresses, port, deadline.cap(request.connectTimeoutMs), deadline.stop(),
                                 nullptr) != kSocketOk)
    return nullptr;
  return tcp;
}

bool sendAll(ByteStream& stream, const std::string& bytes, const PageRequest& request, const Deadline& deadline) {
  return stream.send(bytes, deadline.cap(request.sendTimeoutMs)) == static_cast<int>(bytes.size());
}

// Asks the proxy on `stream` for a tunnel to the server; true once it
// answered 200 (the stream then carries the server's bytes).
bool openTunnel(ByteStream& stream, const PageAddress& server, const ProxyServer& proxy, const PageRequest& request,
                const Deadline& deadline) {
  const std::string authority = server.host + ":" + std::to_string(server.port);
  std::string ask = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\nUser-Agent: " +
                    request.userAgent + "\r\n";
  if (!proxy.authorization.empty()) ask += "Proxy-Authorization: " + proxy.authorization + "\r\n";
  ask += "\r\n";
  if (!sendAll(stream, ask, request, deadline)) return false;
  HttpResponseReader answer(0);
  char c = 0;
  for (size_t n = 0; n < kLongestProxyAnswer && answer.state() == HttpResponseReader::State::head; ++n) {
    if (stream.receive(&c, 1, deadline.cap(request.receiveTimeoutMs), deadline.stop()) != 1) return false;
    answer.feed(std::string_view(&c, 1));
  }
  return answer.state() != HttpResponseReader::State::head && answer.status() == 200;
}

// The request for `address`: the first as HTTP/1.0 with Host, User-Agent
// and Accept; those after a redirect as HTTP/1.1 with WinINet's other
// order. The caller's extra headers and its accept type both ask for
// "*/*", which WinINet sends as one line.
std::string requestFor(const PageAddress& address, int hop, const std::optional<ProxyServer>& proxy,
                       const PageRequest& request) {
  const std::string target = proxy && !address.secure ? absoluteUrl(address) : address.target;
  const std::string host = "Host: " + hostHeader(address) + "\r\n";
  const std::string agent = "User-Agent: " + request.userAgent + "\r\n";
  const std::string accept = "Accept: */*\r\n";
  std::string text = hop == 0 ? "GET " + target + " HTTP/1.0\r\n" + host + agent + accept
                              : "GET " + target + " HTTP/1.1\r\n" + agent + accept + host;
  if (proxy && !address.secure && !proxy->authorization.empty())
    text += "Proxy-Authorization: " + proxy->authorization + "\r\n";
  return text + "\r\n";
}

// One request and its answer. The answer's reader says how it ended; none
// when no request went out (no connection, no tunnel, a refused
// certificate, a failed send).
struct Exchange {
  std::optional<HttpResponseReader> answer;
  bool failedMidway = false;  // a receive failed before the answer's end
};

Exchange exchange(const PageAddress& address, int hop, const PageRequest& request, const Deadline& deadline) {
  Exchange result;
  bool unreadable = false;
  const std::optional<ProxyServer> proxy = proxyFor(address, unreadable);
  if (unreadable) return result;
  std::unique_ptr<ByteStream> stream = proxy ? connectTo(proxy->host, proxy->port, request, deadline)
                                             : connectTo(address.name, address.port, request, deadline);
  if (!stream) return result;
  if (address.secure) {
    if (proxy && !openTunnel(*stream, address, *proxy, request, deadline)) return result;
    auto tls = std::make_unique<TlsStream>(std::move(stream));
    // A certificate that fails the check is refused: nothing is sent.
    if (tls->handshake(address.name, "", deadline.cap(request.connectTimeoutMs), deadline.stop()).result !=
        TlsHandshakeResult::ok)
      return result;
    stream = std::move(tls);
  }
  if (!sendAll(*stream, requestFor(address, hop, proxy, request), request, deadline)) return result;

  HttpResponseReader& answer = result.answer.emplace(request.maxBodyBytes);
  // The head is read in small pieces; the body in pieces of the size that
  // the announced length asks for.
  std::vector<char> buffer(4096);
  bool sized = false;
  while (answer.state() == HttpResponseReader::State::head || answer.state() == HttpResponseReader::State::body) {
    if (!sized && answer.state() == HttpResponseReader::State::body) {
      const std::string length = answer.header("Content-Length").value_or("");
      buffer.resize(std::max<size_t>(1, request.readBufferSize ? request.readBufferSize(length) : buffer.size()));
      sized = true;
    }
    const int got = stream->receive(buffer.data(), buffer.size(), deadline.cap(request.receiveTimeoutMs),
                                    deadline.stop());
    if (got > 0) {
      answer.feed(std::string_view(buffer.data(), static_cast<size_t>(got)));
    } else if (got == kSocketClosedByPeer) {
      answer.end();
    } else {
      result.failedMidway = true;
      break;
    }
  }
  stream->close();
  return result;
}

}  // namespace

std::string fetchPage(const PageRequest& request) {
  const Deadline deadline(request.totalTimeoutMs, request.cancel);
  std::optional<PageAddress> address = parsePageAddress(gbkToUtf8(request.url));
  for (int hop = 0; address; ++hop) {
    const Exchange e = exchange(*address, hop, request, deadline);
    // Past the deadline (or once cancelled) nothing is a whole answer; nor
    // is a body over the limit, or no answer at all.
    if (deadline.passed() || !e.answer) return {};
    const HttpResponseReader& answer = *e.answer;
    using State = HttpResponseReader::State;
    if (answer.state() == State::tooLarge || answer.status() == 0) return {};
    // A read that failed midway, or a body cut short, keeps what came.
    if (e.failedMidway || answer.state() != State::done || !followed(answer.status()) || hop == kRedirectLimit)
      return answer.body();
    const std::optional<std::string> location = answer.header("Location");
    if (!location || location->empty()) return answer.body();
    std::optional<PageAddress> next = parsePageAddress(resolveLocation(*address, *location));
    if (!next) return answer.body();
    address = std::move(next);
  }
  return {};
}

}  // namespace platform
