/*
 * Answers one connection of the test server: it reads the request head and records it, answers
 * from a Range start with 206 or with the whole body as 200, then sends the body in pieces and
 * closes. The acceptor is built with port 0, so the server gets a free port, and url() uses
 * whichever port it got.
 */
#include "downlib/test_range_server.h"

#include <chrono>
#include <memory>

#include "downlib/http_header.h"

namespace dl::testing {

TestRangeServer::TestRangeServer(std::string body, Options options)
    : body_(std::move(body)), options_(std::move(options)),
      acceptor_(0, [this](platform::TcpSocket& socket) { serve(&socket); }) {}

TestRangeServer::~TestRangeServer() = default;

std::string TestRangeServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port()) + path;
}

std::vector<std::string> TestRangeServer::requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void TestRangeServer::serve(platform::TcpSocket* socket) {
  const platform::StopCheck stop = acceptor_.stopCheck();
  std::string request;
  char buffer[4096];
  // Reads until the blank line that ends the head, gives up quietly after 5 s without data, and at
  // 16384 bytes stops reading and answers what it has.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
    const int n = socket->receive(buffer, sizeof buffer, 5000, stop);
    if (n <= 0) return;
    request.append(buffer, static_cast<size_t>(n));
  }
  {
    // Worker threads append at the same time; requests() copies the list under this lock.
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
  }
  int64_t from = 0;
  const size_t range = options_.ignoreRanges ? std::string::npos : request.find("\r\nRange: bytes=");
  if (range != std::string::npos) {
    // 15 is the length of the searched text; only the start is read, a requested end is ignored,
    // and an unparseable start counts as 0.
    const size_t start = range + 15;
    from = parseDecimal(request.substr(start, request.find('-', start) - start)).value_or(0);
  }
  const int64_t size = static_cast<int64_t>(body_.size());
  std::string head;
  if (range != std::string::npos) {
    // For bytes=1000- on a 4096-byte body: Content-Length 3096, Content-Range bytes
    // 1000-4095/4096.
    head = "HTTP/1.1 206 Partial Content\r\nContent-Length: " + std::to_string(size - from) +
           "\r\nContent-Range: bytes " + std::to_string(from) + "-" + std::to_string(size - 1) + "/" +
           std::to_string(size) + "\r\n";
  } else {
    head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\nAccept-Ranges: bytes\r\n";
  }
  // Connection: close means every request needs a new connection.
  head += options_.extraHeaders + "Connection: close\r\n\r\n";
  if (socket->send(head, 5000) < 0) return;
  for (int64_t at = from; at < size && !acceptor_.stopRequested();) {
    // With a delay, small 4096-byte pieces make a slow server; without one, 262144-byte pieces.
    const int64_t piece = std::min<int64_t>(options_.chunkDelayMs > 0 ? 4096 : 262144, size - at);
    if (socket->send(std::string_view(body_).substr(static_cast<size_t>(at), static_cast<size_t>(piece)), 5000) <= 0) {
      return;
    }
    at += piece;
    if (options_.chunkDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options_.chunkDelayMs));
  }
}

}  // namespace dl::testing
