#pragma once
// A small HTTP file server on 127.0.0.1 for the engine's own suites: it
// serves one body, answers "Range: bytes=N-" with 206 and anything else with
// 200, one thread per connection, and records the requests it got.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "downlib/test_acceptor.h"
#include "platform/socket.h"

namespace dl::testing {

class TestRangeServer {
 public:
  struct Options {
    std::string extraHeaders;   // whole lines added to every answer
    int chunkDelayMs = 0;       // pause after each 4096-byte piece (a slow server)
    bool ignoreRanges = false;  // answer every request with the whole body
  };

  TestRangeServer(std::string body, Options options);
  explicit TestRangeServer(std::string body) : TestRangeServer(std::move(body), Options()) {}
  ~TestRangeServer();

  int port() const { return acceptor_.port(); }
  std::string url(const std::string& path) const;
  std::vector<std::string> requests();

 private:
  void serve(platform::TcpSocket* socket);

  const std::string body_;
  const Options options_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
  LoopbackAcceptor acceptor_;  // last: its threads use the members above
};

}  // namespace dl::testing
