#include "platform/socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace platform {
namespace {

TEST(IsDottedAddress, FourPartsOfAtMostThreeDigitsUpTo255) {
  const struct {
    const char* text;
    bool dotted;
  } cases[] = {
      {"127.0.0.1", true},    {"255.255.255.255", true}, {"0.0.0.0", true},  {"256.0.0.1", false},
      {"1.2.3", false},       {"1.2.3.4.5", false},      {"1.2.3.", false},  {"a.b.c.d", false},
      {"0001.2.3.4", false},  {"", false},               {"1..2.3", false},  {"example.com", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isDottedAddress(c.text), c.dotted);
  }
}

TEST(ResolveHost, ADottedAddressStaysAndLocalhostResolves) {
  EXPECT_EQ(resolveHost("10.1.2.3").value_or(""), "10.1.2.3");
  const std::optional<std::string> local = resolveHost("localhost");
  ASSERT_TRUE(local.has_value());
  EXPECT_TRUE(isDottedAddress(*local));
  EXPECT_FALSE(resolveHost("no-such-host.invalid").has_value());
}

class SocketPair : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(listener_.listen("127.0.0.1", 0, 4));
    std::thread accepting([this] { accepted_ = listener_.accept(server_, 5000, nullptr); });
    ASSERT_EQ(client_.connect("127.0.0.1", listener_.port(), 5000, nullptr), kSocketOk);
    accepting.join();
    ASSERT_EQ(accepted_, kSocketOk);
  }
  TcpListener listener_;
  TcpSocket server_, client_;
  int accepted_ = -99;
};

TEST_F(SocketPair, BytesArriveAndAnOrderlyCloseIsReported) {
  ASSERT_EQ(server_.send("hello", 1000), 5);
  char buffer[16];
  std::string got;
  while (got.size() < 5) {
    const int n = client_.receive(buffer, sizeof buffer, 5000, nullptr);
    ASSERT_GT(n, 0);
    got.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(got, "hello");
  server_.close();
  EXPECT_EQ(client_.receive(buffer, sizeof buffer, 5000, nullptr), kSocketClosedByPeer);
}

TEST_F(SocketPair, SilenceTimesOutAndAStopEndsTheWait) {
  char buffer[16];
  EXPECT_EQ(client_.receive(buffer, sizeof buffer, 50, nullptr), kSocketReceiveTimedOut);
  std::atomic<bool> stop{true};
  EXPECT_EQ(client_.receive(buffer, sizeof buffer, 60000, [&] { return stop.load(); }), kSocketStopped);
}

TEST(TcpSocket, ConnectingWhereNothingListensFails) {
  int port = 0;
  {
    TcpListener probe;
    ASSERT_TRUE(probe.listen("127.0.0.1", 0, 1));
    port = probe.port();
  }
  TcpSocket socket;
  const int result = socket.connect("127.0.0.1", port, 2000, nullptr);
  EXPECT_NE(result, kSocketOk);
  EXPECT_LT(result, 0);
}

}  // namespace
}  // namespace platform
