/*
 * Holds idle streams in a vector, oldest first, each keyed by an origin string and guarded by one
 * mutex. put and take first call takeExpired, which sweeps expired entries off the front. Streams
 * that leave unused are gathered under the lock and closed by closeAll only after the lock is
 * released, so a close never holds up other threads. take searches from the back for the newest
 * match, and the bound on idle entries drops the front one.
 */
#include "downlib/connection_pool.h"

#include <algorithm>
#include <atomic>

namespace dl {

// A maxIdle of 0 is raised to 1: with a bound of 0, put would drop the very stream it had just
// stored.
ConnectionPool::ConnectionPool(size_t maxIdle, std::chrono::milliseconds idleTime)
    : maxIdle_(std::max<size_t>(1, maxIdle)), idleTime_(idleTime) {}

ConnectionPool::~ConnectionPool() { clear(); }

uint64_t ConnectionPool::newOwnerId() {
  static std::atomic<uint64_t> next{1};
  // Starts at 1 and post-increments atomically, so 0 (Kept's default owner) is never returned and
  // concurrent callers get distinct numbers.
  return next++;
}

void ConnectionPool::put(const std::string& origin, Kept kept) {
  if (!kept.stream) return;
  std::vector<std::unique_ptr<platform::ByteStream>> closing;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const Clock::time_point now = Clock::now();
    takeExpired(now, closing);
    entries_.push_back({origin, std::move(kept), now});
    if (entries_.size() > maxIdle_) {
      // At most one entry is over the bound, since each put adds one after the sweep, so dropping
      // the front once is enough.
      closing.push_back(std::move(entries_.front().kept.stream));
      entries_.erase(entries_.begin());
    }
  }
  closeAll(closing);
}

std::optional<ConnectionPool::Kept> ConnectionPool::take(const std::string& origin) {
  std::vector<std::unique_ptr<platform::ByteStream>> closing;
  std::optional<Kept> found;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    takeExpired(Clock::now(), closing);
    // The newest first: the one least likely to have been closed by the
    // server meanwhile.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (it->origin != origin) continue;
      found = std::move(it->kept);
      // std::next(it).base() is the forward iterator to the element that the reverse iterator it
      // refers to.
      entries_.erase(std::next(it).base());
      break;
    }
  }
  closeAll(closing);
  return found;
}

void ConnectionPool::clear() {
  std::vector<std::unique_ptr<platform::ByteStream>> closing;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Entry& e : entries_) closing.push_back(std::move(e.kept.stream));
    entries_.clear();
  }
  closeAll(closing);
}

size_t ConnectionPool::idleCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

void ConnectionPool::takeExpired(Clock::time_point now, std::vector<std::unique_ptr<platform::ByteStream>>& closing) {
  // Entries are in the order they were put, so the expired ones lead.
  const auto fresh = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return now - e.since <= idleTime_; });
  for (auto it = entries_.begin(); it != fresh; ++it) closing.push_back(std::move(it->kept.stream));
  entries_.erase(entries_.begin(), fresh);
}

void ConnectionPool::closeAll(std::vector<std::unique_ptr<platform::ByteStream>>& streams) {
  for (auto& s : streams) {
    if (s) s->close();
  }
  streams.clear();
}

}  // namespace dl
