#pragma once
// What the HTTP connections of one task share (the engine's own header,
// used by the HTTP transport only).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "downlib/connect.h"
#include "downlib/connection_pool.h"
#include "downlib/http_request.h"
#include "downlib/proxy.h"
#include "downlib/segments.h"
#include "downlib/transport.h"

namespace dl {

// The request data (redirects change it), the proxy route chosen for the
// address, the addresses the first connection resolved (the one that
// answered first), the first answer's validator, the kept connections and
// what the server showed it can do with them.
// How long an answer to a request sent ahead may take to begin (at most the
// receive time-out): the server has had the request since before the
// answer before it ended, so one that keeps still longer is taken as one
// that ignores such requests, and the piece is asked again on a new
// connection.
constexpr int kAheadAnswerWaitMs = 3000;

class HttpSession : public ProtocolSession {
 public:
  HttpSession(const TaskParam& param, const UrlParts& url);

  const ProxyRoute& route() const { return route_; }

  int plannedConnections(int64_t total, int requested) const override {
    return httpSegmentCount(total, requested);
  }

  std::unique_ptr<Transport> newTransport(ConnectionContext& context) override;

  HttpTarget target() {
    std::lock_guard<std::mutex> lock(mutex_);
    return target_;
  }
  void setTarget(const HttpTarget& t) {
    std::lock_guard<std::mutex> lock(mutex_);
    target_ = t;
  }
  // The server's (or the proxy's) addresses, resolved by the first
  // connection.
  ResolvedHost& resolvedHost() { return resolved_; }
  int urlPort() const { return urlPort_; }

  // Whether positioned requests ask for closed ranges over connections that
  // stay open: not through a proxy that takes whole addresses, and no
  // longer once the server showed that it does not keep them.
  bool keepsConnections() const { return keepsConnections_.load(); }
  // Whether the first request of the task may go over a connection that an
  // earlier task of the caller's pool left, and leave its own there: only
  // with a pool of the caller's, and while the task keeps connections.
  bool sharesConnections() const { return sharedPool_ && keepsConnections(); }
  // From now on every piece goes over a connection of its own with an
  // open-ended range and "Connection: close", as servers that do not keep
  // connections need; logs why, once per task.
  void stopKeepingConnections(ConnectionContext& context, const std::string& why);

  // Whether a connection sends its next request before the current answer
  // has ended (HTTP/1.1 pipelining, one request ahead): while the task
  // keeps connections, until a server closes a connection instead of
  // answering a request sent ahead.
  bool asksAhead() const { return keepsConnections() && asksAhead_.load(); }
  // Logs why, once per task: the server closed the connection instead of
  // answering, or left the answer unsent for kAheadAnswerWaitMs (`silent`).
  void stopAskingAhead(ConnectionContext& context, bool silent);

  // The key of the connections that may carry a request for `t`: scheme,
  // host part as written (with its port), proxy and roots.
  std::string poolKey(const HttpTarget& t) const;
  // This task's number in the pool's records (ConnectionPool::Kept::owner).
  uint64_t ownerId() const { return ownerId_; }
  // Hands a connection whose last answer was read whole to the pool.
  void keepIdle(const std::string& key, ConnectionPool::Kept kept) {
    if (!keepsConnections()) return;
    kept.owner = ownerId_;
    pool_->put(key, std::move(kept));
  }
  std::optional<ConnectionPool::Kept> takeIdle(const std::string& key) { return pool_->take(key); }

  // The first answer's validator, which every later answer must carry too.
  void setValidator(const HttpResponse& first);
  // The If-Range value of positioned requests; empty without a validator.
  std::string validator();
  // False when a later answer names another version than the first: a
  // different ETag (or, without one, a different Last-Modified date). An
  // answer that leaves the field out is taken as the server's word that
  // If-Range held.
  bool sameVersion(const HttpResponse& later);

 private:
  const ProxyRoute route_;
  std::mutex mutex_;
  HttpTarget target_;
  std::optional<std::string> etag_, lastModified_;
  ResolvedHost resolved_;
  const int urlPort_;
  std::atomic<bool> keepsConnections_;
  std::atomic<bool> asksAhead_{true};
  const bool sharedPool_;
  const std::shared_ptr<ConnectionPool> pool_;  // the caller's, or the task's own
  const std::string routeKey_;
  const uint64_t ownerId_ = ConnectionPool::newOwnerId();
};

}  // namespace dl
