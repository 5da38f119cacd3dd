#include "tests/support/page_server.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace testsupport {

namespace {

constexpr size_t kLargestHead = 65536;
constexpr int kIdleLimitMs = 10000;  // a client silent this long is dropped
constexpr int kSilentLimitMs = 60000;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The value of a header field, by case-insensitive name; empty when absent.
std::string headerValue(const std::string& head, const std::string& name) {
  const std::string h = lower(head), key = "\r\n" + lower(name) + ":";
  const size_t at = h.find(key);
  if (at == std::string::npos) return {};
  size_t start = at + key.size();
  while (start < head.size() && head[start] == ' ') ++start;
  return head.substr(start, head.find("\r\n", start) - start);
}

}  // namespace

std::string requestPath(const std::string& head) {
  const size_t start = head.find(' ');
  if (start == std::string::npos) return {};
  std::string target = head.substr(start + 1, head.find(' ', start + 1) - start - 1);
  if (const size_t scheme = target.find("://"); scheme != std::string::npos) {
    const size_t slash = target.find('/', scheme + 3);
    target = slash == std::string::npos ? "/" : target.substr(slash);
  }
  return target.substr(0, target.find('?'));
}

PageServer::PageServer() {
  listener_ = listenOnLoopback(port_);
  if (listener_ < 0) std::abort();
  acceptor_ = std::thread([this] { acceptLoop(); });
}

PageServer::~PageServer() { stop(); }

std::string PageServer::host() const { return "127.0.0.1:" + std::to_string(port_); }

void PageServer::answer(const std::string& path, Answer a) {
  std::lock_guard lock(mutex_);
  answers_[path] = std::move(a);
}

std::vector<std::string> PageServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

size_t PageServer::requestCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(std::count(paths_.begin(), paths_.end(), path));
}

void PageServer::stop() {
  if (stopping_.exchange(true)) return;
  if (acceptor_.joinable()) acceptor_.join();
  closeSocket(listener_);
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
  }
  for (auto& t : connections) t.join();
}

bool PageServer::pause(int ms) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (stopping_) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return !stopping_;
}

void PageServer::acceptLoop() {
  while (!stopping_) {
    const SocketHandle s = acceptWithin(listener_, 20);
    if (s < 0) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, s] { serve(s); });
  }
}

void PageServer::serve(SocketHandle s) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kLargestHead && !stopping_) {
    const int got = receiveWithin(s, buffer, sizeof buffer, kIdleLimitMs);
    if (got <= 0) break;
    head.append(buffer, static_cast<size_t>(got));
  }
  const size_t end = head.find("\r\n\r\n");
  if (end == std::string::npos) {
    closeSocket(s);
    return;
  }
  head.resize(end + 4);
  const std::string path = requestPath(head);
  Answer a;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(head);
    paths_.push_back(path);
    auto it = answers_.find(path);
    if (it != answers_.end()) {
      a = it->second;
    } else {
      a.status = "404 Not Found";
      a.headers = "Content-Type: text/html\r\n";
      a.body = "<html><body><h1>404 Not Found</h1></body></html>";
    }
  }
  if (a.mode == Answer::Mode::Silent) {
    pause(kSilentLimitMs);
    closeSocket(s);
    return;
  }
  if (a.mode == Answer::Mode::CloseAtOnce) {
    closeSocket(s);
    return;
  }

  std::string status = a.status, extra;
  size_t from = 0, to = a.body.size();  // [from, to)
  const std::string range = headerValue(head, "Range");
  if (a.ranges && range.rfind("bytes=", 0) == 0 && !a.body.empty()) {
    const std::string bounds = range.substr(6);
    const size_t dash = bounds.find('-');
    from = std::min<size_t>(std::strtoull(bounds.c_str(), nullptr, 10), a.body.size());
    if (dash != std::string::npos && dash + 1 < bounds.size())
      to = std::min<size_t>(std::strtoull(bounds.c_str() + dash + 1, nullptr, 10) + 1, a.body.size());
    if (to < from) to = from;
    status = "206 Partial Content";
    extra = "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(to ? to - 1 : 0) + "/" +
            std::to_string(a.body.size()) + "\r\n";
  }
  std::string reply = "HTTP/1.1 " + status + "\r\n" + a.headers + extra;
  if (a.announceLength) reply += "Content-Length: " + std::to_string(to - from) + "\r\n";
  reply += "Connection: close\r\n\r\n";
  if (!sendAll(s, reply)) {
    closeSocket(s);
    return;
  }
  size_t remaining = to - from;
  if (a.cutAfter != std::string::npos) remaining = std::min(remaining, a.cutAfter > from ? a.cutAfter - from : 0);
  size_t at = from;
  const size_t piece = a.pieceBytes ? a.pieceBytes : remaining;
  while (remaining > 0 && !stopping_) {
    const size_t n = std::min(piece, remaining);
    if (!sendAll(s, std::string_view(a.body).substr(at, n))) break;
    at += n;
    remaining -= n;
    if (remaining == 0 && a.endless) {
      at = from;
      remaining = to - from;
    }
    if (remaining > 0 && a.pieceDelayMs > 0 && !pause(a.pieceDelayMs)) break;
  }
  closeSocket(s);
}

}  // namespace testsupport
