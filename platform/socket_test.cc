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

TEST(IsIpv6Address, GroupsGapsAndADottedTail) {
  const struct {
    const char* text;
    bool ipv6;
  } cases[] = {
      {"::1", true},
      {"::", true},
      {"1::", true},
      {"fe80::1:2", true},
      {"2001:db8:0:0:0:0:2:1", true},
      {"2001:DB8::FFFF", true},
      {"::ffff:127.0.0.1", true},
      {"64:ff9b::10.0.0.1", true},
      {"1:2:3:4:5:6:1.2.3.4", true},
      {"1:2:3:4:5:6:7:8", true},
      {"1:2:3:4:5:6:7", false},
      {"1:2:3:4:5:6:7:8:9", false},
      {"1:2:3:4:5:6:7::8", false},
      {"1::2::3", false},
      {":::", false},
      {":1::2", false},
      {"1::2:", false},
      {"12345::", false},
      {"g::1", false},
      {"[::1]", false},
      {"::1%lo", false},
      {"::1.2.3", false},
      {"1:2:3:4:5:6:7:1.2.3.4", false},
      {"127.0.0.1", false},
      {"localhost", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isIpv6Address(c.text), c.ipv6);
    EXPECT_EQ(isNumericAddress(c.text), c.ipv6 || isDottedAddress(c.text));
  }
  EXPECT_TRUE(isNumericAddress("10.0.0.1"));
}

TEST(ResolveHost, ANumericAddressStaysAndLocalhostResolvesEitherWay) {
  EXPECT_EQ(resolveHostAddresses("10.1.2.3"), std::vector<std::string>{"10.1.2.3"});
  EXPECT_EQ(resolveHostAddresses("2001:db8::7"), std::vector<std::string>{"2001:db8::7"});
  // The system decides whether localhost is 127.0.0.1, ::1 or both, and in
  // which order; every answer is numeric and one of them is a loopback.
  const std::vector<std::string> local = resolveHostAddresses("localhost");
  ASSERT_FALSE(local.empty());
  bool loopback = false;
  for (const std::string& a : local) {
    SCOPED_TRACE(a);
    EXPECT_TRUE(isNumericAddress(a));
    loopback = loopback || a == "::1" || a.rfind("127.", 0) == 0;
  }
  EXPECT_TRUE(loopback);
  EXPECT_TRUE(resolveHostAddresses("no-such-host.invalid").empty());
}

// A connected pair over the loopback address of each family.
class SocketPair : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(listener_.listen(GetParam(), 0, 4));
    std::thread accepting([this] { accepted_ = listener_.accept(server_, 5000, nullptr); });
    ASSERT_EQ(client_.connect(GetParam(), listener_.port(), 5000, nullptr), kSocketOk);
    accepting.join();
    ASSERT_EQ(accepted_, kSocketOk);
  }
  TcpListener listener_;
  TcpSocket server_, client_;
  int accepted_ = -99;
};

INSTANTIATE_TEST_SUITE_P(BothFamilies, SocketPair, ::testing::Values("127.0.0.1", "::1"));

TEST_P(SocketPair, BothEndsNameTheLoopbackAddressOfTheirFamily) {
  EXPECT_EQ(client_.peerAddress().value_or("none"), GetParam());
  EXPECT_EQ(client_.localAddress().value_or("none"), GetParam());
  EXPECT_EQ(server_.peerAddress().value_or("none"), GetParam());
}

TEST_P(SocketPair, BytesArriveAndAnOrderlyCloseIsReported) {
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

TEST_P(SocketPair, SilenceTimesOutAndAStopEndsTheWait) {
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
  EXPECT_EQ(socket.connect("localhost", port, 2000, nullptr), -10022);
  TcpListener listener;
  EXPECT_FALSE(listener.listen("[::1]", 0, 1));
}

// A port that nothing listens on in either family.
int closedPort() {
  TcpListener probe;
  EXPECT_TRUE(probe.listen("127.0.0.1", 0, 1));
  return probe.port();
}

TEST(ConnectFirst, TheFirstAddressThatAnswersWinsWhateverItsFamily) {
  const struct {
    const char* listening;            // where the server listens
    std::vector<std::string> tried;   // the addresses in the order tried
    size_t answered;
  } cases[] = {
      {"127.0.0.1", {"::1", "127.0.0.1"}, 1},
      {"::1", {"127.0.0.1", "::1"}, 1},
      {"::1", {"::1", "127.0.0.1"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listening);
    TcpListener server;
    ASSERT_TRUE(server.listen(c.listening, 0, 4));
    std::vector<std::string> failedAddresses;
    TcpSocket socket;
    size_t answered = 99;
    const int result = socket.connectFirst(c.tried, server.port(), 5000, nullptr, &answered,
                                           [&](const std::string& a, int code) {
                                             EXPECT_LT(code, 0);
                                             failedAddresses.push_back(a);
                                           });
    ASSERT_EQ(result, kSocketOk);
    EXPECT_EQ(answered, c.answered);
    EXPECT_EQ(failedAddresses, std::vector<std::string>(c.tried.begin(), c.tried.begin() + c.answered));
    EXPECT_EQ(socket.peerAddress().value_or(""), c.listening);
  }
}

TEST(ConnectFirst, NoAddressAnsweringGivesTheLastCode) {
  const int port = closedPort();
  TcpSocket socket;
  size_t answered = 99;
  int heard = 0;
  const int result = socket.connectFirst({"127.0.0.1", "::1"}, port, 2000, nullptr, &answered,
                                         [&](const std::string&, int) { ++heard; });
  EXPECT_LT(result, 0);
  EXPECT_NE(result, kSocketStopped);
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(answered, 99u);
  EXPECT_FALSE(socket.isOpen());
  EXPECT_EQ(socket.connectFirst({}, port, 2000, nullptr, &answered), kSocketFailed);
}

}  // namespace
}  // namespace platform
