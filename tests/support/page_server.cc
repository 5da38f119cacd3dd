/*
 * Serves canned HTTP answers by path for tests. answer() stores an Answer under mutex_, and the
 * fallback handler given to server_ looks up each request's path and turns the copy into a Reply.
 * Unknown paths get a 404 page. replyFor applies ranges, the length header, cuts and piecewise
 * sending, or answers with silence or an immediate close.
 */
#include "tests/support/page_server.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace testsupport {

namespace {

// A silent answer ends when the server stops, or after this long.
constexpr int kSilentLimitMs = 60000;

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
  // Without a listening server no request could arrive, so the process aborts.
  if (!server_.listening()) std::abort();
  server_.otherwise([this](const Request& request) {
    Answer a;
    {
      std::lock_guard lock(mutex_);
      auto it = answers_.find(requestPath(request.raw));
      if (it != answers_.end()) {
        a = it->second;
      } else {
        a.status = "404 Not Found";
        a.headers = "Content-Type: text/html\r\n";
        a.body = "<html><body><h1>404 Not Found</h1></body></html>";
      }
    }
    return replyFor(request, a);
  });
}

PageServer::~PageServer() { stop(); }

std::string PageServer::host() const { return "127.0.0.1:" + std::to_string(port()); }

void PageServer::answer(const std::string& path, Answer a) {
  std::lock_guard lock(mutex_);
  answers_[path] = std::move(a);
}

std::vector<std::string> PageServer::requests() const {
  std::vector<std::string> heads;
  for (const Request& r : server_.requests()) heads.push_back(r.raw);
  return heads;
}

size_t PageServer::requestCount(const std::string& path) const {
  size_t n = 0;
  for (const Request& r : server_.requests()) n += requestPath(r.raw) == path ? 1 : 0;
  return n;
}

void PageServer::stop() { server_.stop(); }

Reply PageServer::replyFor(const Request& request, const Answer& a) {
  Reply reply;
  if (a.mode == Answer::Mode::Silent) {
    reply.ending = Ending::stall;
    reply.stall = std::chrono::milliseconds(kSilentLimitMs);
    return reply;
  }
  // CloseAtOnce returns a default Reply, with no head or body.
  if (a.mode == Answer::Mode::CloseAtOnce) return reply;

  std::string status = a.status, extra;
  size_t from = 0, to = a.body.size();  // [from, to)
  const std::string range = request.header("Range").value_or("");
  // Applies only when the answer allows ranges, the header starts with "bytes=" and the body is
  // not empty. For a 100-byte body, "bytes=10-19" gives from 10, to 20, "Content-Range: bytes
  // 10-19/100" and 10 body bytes; "bytes=10-" runs to the end.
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
  reply.head = "HTTP/1.1 " + status + "\r\n" + a.headers + extra;
  if (a.announceLength) reply.head += "Content-Length: " + std::to_string(to - from) + "\r\n";
  reply.head += "Connection: close\r\n\r\n";
  reply.body = a.body.substr(from, to - from);
  // cutAfter counts from the start of the whole body, so it is shifted into the slice: 50 with
  // from 10 becomes 40, and a cut at or before from becomes 0.
  if (a.cutAfter != std::string::npos) reply.cutAfter = a.cutAfter > from ? a.cutAfter - from : 0;
  reply.pieceBytes = a.pieceBytes;
  reply.pieceDelay = std::chrono::milliseconds(a.pieceDelayMs);
  return reply;
}

}  // namespace testsupport
