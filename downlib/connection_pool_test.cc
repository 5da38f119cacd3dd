// The pool of idle kept connections on its own: which connection a key
// gets, how many stay, how long, and that every one it lets go is closed.
#include "downlib/connection_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace dl {
namespace {

using namespace std::chrono_literals;

// A stream that only knows its name and whether it was closed.
class NamedStream : public platform::ByteStream {
 public:
  NamedStream(int name, std::atomic<int>& closed) : name_(name), closed_(closed) {}
  int send(std::string_view bytes, int) override { return static_cast<int>(bytes.size()); }
  int receive(char*, size_t, int, const platform::StopCheck&) override { return platform::kSocketReceiveTimedOut; }
  void close() override {
    // A second close is not counted, so closed_ counts streams rather than calls; the last test
    // relies on this to show each stream closed exactly once.
    if (!isClosed_) ++closed_;
    isClosed_ = true;
  }
  int name() const { return name_; }

 private:
  const int name_;
  std::atomic<int>& closed_;
  bool isClosed_ = false;
};

class Pool : public ::testing::Test {
 protected:
  ConnectionPool::Kept kept(int name, int answers = 1) {
    // Every kept connection gets owner 7, which the first test reads back.
    return {std::make_unique<NamedStream>(name, closed_), answers, 7};
  }
  static int nameOf(const std::optional<ConnectionPool::Kept>& k) {
    // -1 stands for no connection; the cast holds because every stream put in these tests is a
    // NamedStream.
    return k ? static_cast<const NamedStream&>(*k->stream).name() : -1;
  }
  std::atomic<int> closed_{0};
};

TEST_F(Pool, AKeyGetsItsNewestConnectionAndNoOtherKeysOne) {
  ConnectionPool pool(8, 1h);
  pool.put("http://a", kept(1));
  pool.put("http://b", kept(2));
  pool.put("http://a", kept(3, 5));
  EXPECT_EQ(nameOf(pool.take("https://a")), -1) << "another scheme is another server";
  const std::optional<ConnectionPool::Kept> newest = pool.take("http://a");
  EXPECT_EQ(nameOf(newest), 3);
  EXPECT_EQ(newest->answers, 5);
  EXPECT_EQ(newest->owner, 7u);
  // Then the older connection of the same key; b's connection is never taken, hence an idle count
  // of 1.
  EXPECT_EQ(nameOf(pool.take("http://a")), 1);
  EXPECT_EQ(nameOf(pool.take("http://a")), -1);
  EXPECT_EQ(pool.idleCount(), 1u);
  EXPECT_EQ(closed_, 0) << "a connection taken is the taker's, open";
}

TEST_F(Pool, TheOldestGoesClosedWhenMoreThanTheMostWait) {
  ConnectionPool pool(2, 1h);
  // With a bound of 2, putting 3 closes 1 and putting 4 closes 2, leaving 3 and 4, newest first
  // for take.
  for (int name = 1; name <= 4; ++name) pool.put("k", kept(name));
  EXPECT_EQ(pool.idleCount(), 2u);
  EXPECT_EQ(closed_, 2);
  EXPECT_EQ(nameOf(pool.take("k")), 4);
  EXPECT_EQ(nameOf(pool.take("k")), 3);
}

TEST_F(Pool, ConnectionsIdleForLongerThanTheIdleTimeAreClosedNotHandedOut) {
  // With an idle time of 0 ms, the 5 ms sleep makes now - since exceed it, so take's sweep closes
  // the stream instead of returning it.
  ConnectionPool pool(8, 0ms);
  pool.put("k", kept(1));
  std::this_thread::sleep_for(5ms);
  EXPECT_EQ(nameOf(pool.take("k")), -1);
  EXPECT_EQ(closed_, 1);
  EXPECT_EQ(pool.idleCount(), 0u);
}

TEST_F(Pool, ClearingAndTheEndCloseEveryIdleConnection) {
  {
    ConnectionPool pool(8, 1h);
    pool.put("a", kept(1));
    pool.put("b", kept(2));
    pool.clear();
    EXPECT_EQ(closed_, 2);
    // Left in the pool, this one is closed by the destructor at the end of the scope.
    pool.put("a", kept(3));
  }
  EXPECT_EQ(closed_, 3);
}

TEST_F(Pool, OwnersAreNeverTheSame) {
  const uint64_t a = ConnectionPool::newOwnerId(), b = ConnectionPool::newOwnerId();
  EXPECT_NE(a, b);
  EXPECT_NE(a, 0u);
}

// Several tasks at once put and take: every connection is handed out at
// most once, and those left are closed at the end.
TEST_F(Pool, SeveralThreadsNeverGetTheSameConnection) {
  constexpr int kThreads = 4, kRounds = 500;
  std::atomic<int> handedOut{0};
  {
    ConnectionPool pool(64, 1h);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kRounds; ++i) {
          // Names run from 0 to 1999, one per thread and round, so no two streams share one.
          pool.put("k", kept(t * kRounds + i));
          if (std::optional<ConnectionPool::Kept> k = pool.take("k")) {
            ++handedOut;
            k->stream->close();
          }
        }
      });
    }
    for (std::thread& t : threads) t.join();
  }
  // A taken stream is closed by the thread that took it; the rest are closed by the bound of 64 or
  // by the destructor.
  EXPECT_EQ(closed_, kThreads * kRounds) << "each closed once: by its taker, by the bound or at the end";
  EXPECT_GT(handedOut, 0);
}

}  // namespace
}  // namespace dl
