#pragma once
// The page fetch's and the update flow's routes on the scripted HTTP server:
// answers by request path, records every request as received, serves byte
// ranges, and can be silent, slow or cut a body short.
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/scripted_http_server.h"

namespace testsupport {

struct Answer {
  enum class Mode {
    Reply,        // the status, headers and body below
    Silent,       // read the request, then say nothing until the server stops
    CloseAtOnce,  // read the request, then close without a word
  };
  Mode mode = Mode::Reply;
  std::string status = "200 OK";
  std::string headers;         // more header lines, each ending in CR LF
  std::string body;
  bool announceLength = true;  // a Content-Length header
  bool ranges = false;         // a Range request gets 206 and that range
  size_t cutAfter = std::string::npos;  // close after this many body bytes
  size_t pieceBytes = 0;       // send the body in pieces of this size...
  int pieceDelayMs = 0;        // ...with this pause between them
};

class PageServer {
 public:
  PageServer();
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  int port() const { return server_.port(); }
  // "127.0.0.1:PORT", the host part of a URL for this server.
  std::string host() const;
  std::string url(const std::string& path) const { return "http://" + host() + path; }

  // Answers requests for `path` (the request target up to any query);
  // other paths get 404 with a small HTML page.
  void answer(const std::string& path, Answer a);
  // Request heads (request line to the empty line) in arrival order.
  std::vector<std::string> requests() const;
  size_t requestCount(const std::string& path) const;
  // Stops listening and ends every connection; the destructor does it too.
  void stop();

 private:
  // The reply that `a` scripts for `request`.
  static Reply replyFor(const Request& request, const Answer& a);

  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  ScriptedHttpServer server_;  // last: its threads use the answers above
};

// The path of a request head's target ("/a/b" of "GET http://h/a/b?q HTTP/1.0").
std::string requestPath(const std::string& head);

}  // namespace testsupport
