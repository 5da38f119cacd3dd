// The connect step of every transport against loopback listeners: its log
// lines as each protocol words them, the address that answered kept first,
// and the cause a failure notes.
#include "downlib/connect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "downlib/log_text.h"
#include "tests/support/engine_harness.h"
#include "tests/support/loopback_listener.h"

namespace dl {
namespace {

using testsupport::LoopbackListener;
using testsupport::RecordingContext;

// A loopback port on which nothing listens any more: connections to it are
// refused.
int refusedPort() {
  // Port 0 lets the listener take a free port; stopping it leaves that port with no listener, so
  // connecting there is refused.
  LoopbackListener listener(0, [](platform::TcpSocket&) {});
  const int port = listener.port();
  listener.stop();
  return port;
}

// Builds the "level text" form in which RecordingContext keeps its log lines.
std::string line(int level, const char* pattern, const std::string& address, int port) {
  return std::to_string(level) + " " + format(pattern, address.c_str(), port);
}

TEST(ConnectStep, EachProtocolsWordsForConnecting) {
  LoopbackListener listener(0, [](platform::TcpSocket&) {});
  ASSERT_TRUE(listener.listening());
  const int port = listener.port();
  struct Case {
    const char* name;
    const ConnectTexts& texts;
    std::vector<std::string> logs;
  } cases[] = {
      {"http", kHttpConnectTexts, {line(0, "正在连接 [%s:%d]", "127.0.0.1", port), line(0, "连接 [%s:%d]成功", "127.0.0.1", port)}},
      {"proxy", kProxyConnectTexts,
       {line(0, "正在连接代理服务器 [%s:%d]", "127.0.0.1", port), line(0, "连接 [%s:%d]成功", "127.0.0.1", port)}},
      {"later http", kNextHttpConnectTexts,
       {line(0, "正在连接 [%s:%d]", "127.0.0.1", port), line(0, "连接[%s:%d]成功", "127.0.0.1", port)}},
      {"ftp", kFtpConnectTexts, {line(0, "正在连接 [%s:%d]", "127.0.0.1", port), "0 连接成功, 等待欢迎消息"}},
      {"mms", kMmsConnectTexts, {line(0, "正在连接 [%s:%d]", "127.0.0.1", port), line(3, "连接 [%s:%d]成功", "127.0.0.1", port)}},
  };
  // Each case gets a fresh context, address list and socket, so no case sees another's logs or
  // preferred address.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingContext context;
    ResolvedHost resolved;
    platform::TcpSocket socket;
    // A numeric address is used as it is: nothing resolved, nothing said.
    EXPECT_EQ(connectStep({c.texts, "127.0.0.1", port}, resolved, socket, context, nullptr), OpenResult::ok);
    EXPECT_EQ(context.logs, c.logs);
    EXPECT_TRUE(context.causes.empty());
    // The numeric address was stored as the only address, with the request's port.
    EXPECT_EQ(resolved.get(), std::make_pair(std::vector<std::string>{"127.0.0.1"}, port));
  }
}

TEST(ConnectStep, AnAddressThatFailsIsLoggedAndTheOneThatAnsweredGoesFirst) {
  LoopbackListener listener(0, [](platform::TcpSocket&) {});
  ASSERT_TRUE(listener.listening());
  const int port = listener.port();
  RecordingContext context;
  ResolvedHost resolved;
  resolved.set({"127.0.0.3", "127.0.0.1"}, port);  // nothing listens on 127.0.0.3
  ConnectRequest request{kHttpConnectTexts};
  request.resolve = false;
  platform::TcpSocket socket;
  ASSERT_EQ(connectStep(request, resolved, socket, context, nullptr), OpenResult::ok);
  const std::vector<std::string> expected = {line(0, "正在连接 [%s:%d]", "127.0.0.3", port),
                                             line(3, "连接 [%s:%d]失败", "127.0.0.3", port),
                                             line(0, "连接 [%s:%d]成功", "127.0.0.1", port)};
  EXPECT_EQ(context.logs, expected);
  // A failing address is only logged, so a connection that succeeds in the end notes no cause.
  EXPECT_TRUE(context.causes.empty());
  // The address that answered was rotated to the front for later connections.
  EXPECT_EQ(resolved.get().first, (std::vector<std::string>{"127.0.0.1", "127.0.0.3"}));
}

TEST(ConnectStep, NoAddressAnswersNotesTheSocketsCauseOrTheRequestsOwn) {
  const int port = refusedPort();
  struct Case {
    int unreachableCause;
    std::string cause;  // as the console program tells it
  } cases[] = {{kCauseUnknown, "connection refused"}, {kCauseProxyUnreachable, causeText(kCauseProxyUnreachable)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    RecordingContext context;
    ResolvedHost resolved;
    ConnectRequest request{kHttpConnectTexts, "127.0.0.1", port};
    request.unreachableCause = c.unreachableCause;
    platform::TcpSocket socket;
    EXPECT_EQ(connectStep(request, resolved, socket, context, nullptr), OpenResult::retry);
    // Only the last line is checked: the refused address logged with the failure wording.
    EXPECT_EQ(context.logs.back(), line(3, "连接 [%s:%d]失败", "127.0.0.1", port));
    ASSERT_EQ(context.causes.size(), 1u);
    EXPECT_EQ(causeText(context.causes[0]), c.cause);
  }
}

// The host uses the reserved ".invalid" top-level name, so it never resolves.
TEST(ConnectStep, AHostThatDoesNotResolveEndsAsTheRequestSays) {
  struct Case {
    const char* name;
    const ConnectTexts& texts;
    int cause;
    OpenResult result;
    std::vector<std::string> logs;
  } cases[] = {
      {"server", kHttpConnectTexts, kCauseHostNotFound, OpenResult::retry,
       {"0 正在解析域名 [nothing.invalid]", "3 解析域名 [nothing.invalid]出错"}},
      {"proxy", kProxyConnectTexts, kCauseProxyNotFound, OpenResult::fail,
       {"0 正在代理服务器解析域名 [nothing.invalid]", "3 解析代理服务器域名 [nothing.invalid]出错"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingContext context;
    ResolvedHost resolved;
    ConnectRequest request{c.texts, "nothing.invalid", 80};
    request.notFoundCause = c.cause;
    // Both the noted cause and the result come from the request: retry for a server, fail for a
    // proxy.
    request.notFound = c.result;
    platform::TcpSocket socket;
    EXPECT_EQ(connectStep(request, resolved, socket, context, nullptr), c.result);
    EXPECT_EQ(context.logs, c.logs);
    EXPECT_EQ(context.causes, std::vector<int>{c.cause});
  }
}

TEST(ConnectStep, WithoutResolvingAndNothingResolvedItIsARetryWithoutAWord) {
  RecordingContext context;
  ResolvedHost resolved;
  // With resolve false the host and port are not used; only the empty shared list matters.
  ConnectRequest request{kHttpConnectTexts, "127.0.0.1", 80};
  request.resolve = false;
  platform::TcpSocket socket;
  // An empty list ends the step at once, before any connecting line is logged.
  EXPECT_EQ(connectStep(request, resolved, socket, context, nullptr), OpenResult::retry);
  EXPECT_TRUE(context.logs.empty());
  EXPECT_TRUE(context.causes.empty());
}

}  // namespace
}  // namespace dl
