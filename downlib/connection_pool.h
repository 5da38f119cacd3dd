#pragma once
// Idle kept connections, waiting for another request to the server they
// talk to. A task without a pool of its caller's keeps its own, which ends
// with it; a caller that downloads several addresses (the console program's
// `get`) hands every task one pool, so that the next address on the same
// server goes over a connection an earlier one left open.
//
// Only a connection whose last answer was read exactly to its end is put
// here; whoever takes one still checks it before its next request (closed
// by the server, bytes waiting), as the HTTP transport does.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/stream.h"

namespace dl {

class ConnectionPool {
 public:
  using Clock = std::chrono::steady_clock;

  // A connection whose last answer was read whole.
  struct Kept {
    std::unique_ptr<platform::ByteStream> stream;
    int answers = 0;     // answers it has carried
    uint64_t owner = 0;  // the task whose answer it carried last (newOwnerId)
  };

  // As many idle connections as a `get` of several jobs keeps, for half a
  // minute: within nginx's own keep-alive time-out (75 s). A server that
  // closes sooner (Apache after 5 s) is found out by the check before the
  // next request, which then opens a new connection.
  static constexpr size_t kDefaultMaxIdle = 16;
  static constexpr std::chrono::milliseconds kDefaultIdleTime{30000};

  explicit ConnectionPool(size_t maxIdle = kDefaultMaxIdle, std::chrono::milliseconds idleTime = kDefaultIdleTime);
  ~ConnectionPool();  // closes every idle connection
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // Keeps `kept` for another request to `origin` (the key of its server and
  // route, which the transport makes). Connections idle for longer than the
  // idle time are closed now, and the oldest goes when more than the most
  // are idle.
  void put(const std::string& origin, Kept kept);
  // The connection to `origin` kept last, if one has been idle for no
  // longer than the idle time. Any thread.
  std::optional<Kept> take(const std::string& origin);
  // Closes every idle connection.
  void clear();
  size_t idleCount() const;

  // A number for a task that no other task of the process gets, for
  // Kept::owner.
  static uint64_t newOwnerId();

 private:
  struct Entry {
    std::string origin;
    Kept kept;
    Clock::time_point since;
  };
  // Moves the streams of entries idle for too long out of entries_ into
  // `closing`, which the caller closes after the lock.
  void takeExpired(Clock::time_point now, std::vector<std::unique_ptr<platform::ByteStream>>& closing);
  static void closeAll(std::vector<std::unique_ptr<platform::ByteStream>>& streams);

  const size_t maxIdle_;
  const std::chrono::milliseconds idleTime_;
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;  // oldest first
};

}  // namespace dl
