#pragma once
// The engine's own suites' file server: one route set on the scripted HTTP
// server that serves one body for every target, answers "Range: bytes=N-"
// with 206 and anything else with 200, and records the requests it got.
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
    std::string address = "127.0.0.1";  // the loopback address listened on
  };

  RangeFileServer(std::string body, Options options);
  explicit RangeFileServer(std::string body) : RangeFileServer(std::move(body), Options()) {}

  int port() const { return server_.port(); }
  std::string url(const std::string& path) const { return server_.url(path); }
  // Request heads (request line to the empty line) in arrival order.
  std::vector<std::string> requests() const;

 private:
  Reply replyFor(const Request& request) const;

  const std::string body_;
  const Options options_;
  ScriptedHttpServer server_;  // last: its threads use the members above
};

}  // namespace testsupport
