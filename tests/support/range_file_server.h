#pragma once
// The engine's own suites' file server: one route set on the scripted HTTP
// server that serves one body for every target, answers "Range: bytes=N-"
// with 206 and anything else with 200, and records the requests it got.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scripted_http_server.h"

namespace testsupport {

class RangeFileServer {
 public:
  struct Options {
    std::string extraHeaders;   // whole lines added to every answer
    int chunkDelayMs = 0;       // pause between 4096-byte pieces (a slow server)
    bool ignoreRanges = false;  // answer every request with the whole body
    // When set, every answer names this ETag, and a ranged request whose
    // If-Range names another gets the whole body (200), as real servers do.
    std::string etag;
    // When set, every answer's body is cut after this many bytes with a
    // reset: a server that dies in the middle of each transfer.
    std::optional<size_t> cutAfter;
    std::string address = "127.0.0.1";  // the loopback address listened on
  };

  RangeFileServer(std::string body, Options options);
  explicit RangeFileServer(std::string body) : RangeFileServer(std::move(body), Options()) {}

  int port() const { return server_.port(); }
  std::string url(const std::string& path) const { return server_.url(path); }
  // Request heads (request line to the empty line) in arrival order.
  std::vector<std::string> requests() const;
  // Body bytes sent over all answers.
  int64_t bodyBytesSent() const { return server_.bodyBytesSent(); }
  // From now on serves `body` as `options` say (the same address, another
  // file or another behaviour).
  void change(std::string body, Options options);

 private:
  Reply replyFor(const Request& request) const;

  mutable std::mutex mutex_;
  std::string body_;
  Options options_;
  ScriptedHttpServer server_;  // last: its threads use the members above
};

}  // namespace testsupport
