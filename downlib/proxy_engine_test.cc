// The engine through a proxy of our own: absolute-form requests over several
// connections, a login for the proxy, refusals, the environment's variables
// against the task's setting, the CONNECT tunnel, and FTP going direct.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "downlib/proxy_tunnel.h"
#include "downlib/task_param.h"
#include "platform/encoding.h"
#include "platform/environment.h"
#include "tests/support/engine_harness.h"
#include "tests/support/forwarding_proxy.h"
#include "tests/support/ftp_server.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/range_file_server.h"

namespace dl {
namespace {

using testsupport::ForwardingProxy;
using testsupport::RangeFileServer;
using testsupport::readWhole;

// The proxy variables of the environment, cleared for one test and put back
// after it.
class ClearedProxyVariables {
 public:
  static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy",
                                           "NO_PROXY",   "all_proxy",  "ALL_PROXY"};
  ClearedProxyVariables() {
    for (const char* name : kNames) {
      saved_.push_back(platform::environmentValue(name).value_or(""));
      platform::setEnvironment(name, "");
    }
  }
  ~ClearedProxyVariables() {
    for (size_t i = 0; i < saved_.size(); ++i) platform::setEnvironment(kNames[i], saved_[i]);
  }

 private:
  std::vector<std::string> saved_;
};

class ProxyEngineTest : public testsupport::EngineSuite {
 protected:
  ProxyEngineTest() : EngineSuite("proxy") {}

  TaskParam param(const std::string& url, int connections) {
    TaskParam p = testsupport::engineTask(url, dir_.path(), connections, recorder_);
    p.retryCount = 2;
    p.retryWaitMs = 50;
    return p;
  }
  // The log, UTF-8, all lines joined.
  std::string wholeLog() {
    std::lock_guard<std::mutex> lock(recorder_.mutex);
    std::string text;
    for (const auto& l : recorder_.logs) text += platform::gbkToUtf8(l.text) + "\n";
    return text;
  }

  ClearedProxyVariables variables_;
};

TEST_F(ProxyEngineTest, SeveralConnectionsAskTheProxyInAbsoluteFormWithTheirRanges) {
  const std::string body = testsupport::randomBytes(900001, 3);
  RangeFileServer server(body, {"", 1});  // slow enough that every connection gets a share
  ForwardingProxy proxy;
  TaskParam p = param(server.url("/dir/p.bin"), 5);
  p.proxy = proxy.hostAndPort();
  ASSERT_TRUE(run(p)) << recorder_.dump();
  EXPECT_TRUE(readWhole(dir_.path() / "p.bin") == body);
  const std::vector<std::string> requests = proxy.requests();
  ASSERT_GT(requests.size(), 1u) << "several connections";
  const std::string line = "GET " + server.url("/dir/p.bin") + " HTTP/1.1\r\n";
  for (size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(requests[i]);
    EXPECT_EQ(requests[i].rfind(line, 0), 0u);
    EXPECT_NE(requests[i].find("\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"), std::string::npos);
    EXPECT_EQ(requests[i].find("\r\nRange: bytes=") != std::string::npos, i > 0);
    EXPECT_EQ(requests[i].find("Proxy-Authorization"), std::string::npos);
  }
  // The server got each of them from the proxy, in origin form.
  EXPECT_EQ(server.requests().size(), requests.size());
  for (const std::string& r : server.requests()) EXPECT_EQ(r.rfind("GET /dir/p.bin HTTP/1.1\r\n", 0), 0u) << r;
}

TEST_F(ProxyEngineTest, ALoginInTheProxySettingGoesAsProxyAuthorizationAndNeverIntoTheLog) {
  const std::string body = testsupport::randomBytes(300000, 4);
  RangeFileServer server(body);
  // "u:p@w" in base64; the setting writes the '@' escaped.
  ForwardingProxy proxy({"", "Basic dTpwQHc="});
  TaskParam p = param(server.url("/login.bin"), 3);
  p.proxy = "http://u:p%40w@" + proxy.hostAndPort();
  ASSERT_TRUE(run(p)) << recorder_.dump();
  EXPECT_TRUE(readWhole(dir_.path() / "login.bin") == body);
  for (const std::string& r : proxy.requests()) {
    EXPECT_NE(r.find("\r\nProxy-Authorization: Basic dTpwQHc=\r\n"), std::string::npos) << r;
  }
  for (const std::string& r : server.requests()) EXPECT_EQ(r.find("Proxy-Authorization"), std::string::npos) << r;
  const std::string log = wholeLog();
  EXPECT_EQ(log.find("dTpwQHc"), std::string::npos) << log;
  EXPECT_EQ(log.find("p%40w"), std::string::npos) << log;
  EXPECT_NE(log.find("Proxy-Authorization: Basic ******"), std::string::npos) << log;
}

TEST_F(ProxyEngineTest, AProxyThatRefusesEndsTheTaskWithItsStatusAndNoRetry) {
  const struct {
    const char* name;
    ForwardingProxy::Options options;
    const char* status;
  } cases[] = {
      {"forbidden", {"403 Forbidden", ""}, "HTTP/1.1 403 Forbidden"},
      {"login wanted", {"", "Basic dTpw"}, "HTTP/1.1 407 Proxy Authentication Required"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TaskRecorder recorder;
    RangeFileServer server("never sent");
    ForwardingProxy proxy(c.options);
    TaskParam p = param(server.url("/refused.bin"), 3);
    p.proxy = proxy.hostAndPort();
    ASSERT_TRUE(download_->startTask(testsupport::reportingTo(recorder, p)));
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(recorder.endComplete, 0);
    EXPECT_TRUE(recorder.logged(c.status)) << recorder.dump();
    EXPECT_EQ(proxy.requests().size(), 1u) << "a refusal is not retried";
    EXPECT_TRUE(server.requests().empty());
  }
}

TEST_F(ProxyEngineTest, TheEnvironmentsProxyServesWhenTheTaskNamesNone) {
  const std::string body = testsupport::randomBytes(200000, 5);
  RangeFileServer server(body);
  ForwardingProxy fromEnvironment, fromTask;
  const struct {
    const char* name;
    const char* variable;  // set to the environment's proxy
    const char* noProxy;   // no_proxy's value
    bool taskProxy;        // the task names fromTask
    int throughEnvironment, throughTask;  // requests each proxy saw (-1: some)
    bool ignoreEnvironment = false;       // the task reads no proxy variable (--proxy '')
  } cases[] = {
      {"http_proxy", "http_proxy", "", false, -1, 0},
      // Where names ignore case (Windows), HTTP_PROXY is http_proxy.
      {"HTTP_PROXY is not read", "HTTP_PROXY", "", false, testsupport::environmentNamesTellCase() ? 0 : -1, 0},
      {"https_proxy is not for http", "https_proxy", "", false, 0, 0},
      {"no_proxy names the address", "http_proxy", "example.com, 127.0.0.1", false, 0, 0},
      {"no_proxy names another host", "http_proxy", "127.0.0.2,localhost", false, -1, 0},
      {"no_proxy is *", "http_proxy", "*", false, 0, 0},
      {"the task's proxy beats the environment", "http_proxy", "", true, 0, -1},
      {"no_proxy exempts from the task's proxy too", "http_proxy", "127.0.0.1", true, 0, 0},
      {"all_proxy serves http without http_proxy", "all_proxy", "", false, -1, 0},
      {"ALL_PROXY too", "ALL_PROXY", "", false, -1, 0},
      {"a task that reads no proxy variable goes direct", "http_proxy", "", false, 0, 0, true},
      {"all_proxy neither", "all_proxy", "", false, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearedProxyVariables scope;
    platform::setEnvironment(c.variable, "http://" + fromEnvironment.hostAndPort());
    platform::setEnvironment("no_proxy", c.noProxy);
    testsupport::TaskRecorder recorder;
    dir_.clear();
    const size_t environmentBefore = fromEnvironment.requests().size();
    const size_t taskBefore = fromTask.requests().size();
    const size_t serverBefore = server.requests().size();
    TaskParam p = param(server.url("/env.bin"), 2);
    if (c.taskProxy) p.proxy = fromTask.hostAndPort();
    p.ignoreProxyEnvironment = c.ignoreEnvironment;
    ASSERT_TRUE(download_->startTask(testsupport::reportingTo(recorder, p)));
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(recorder.endComplete, 1) << recorder.dump();
    EXPECT_TRUE(readWhole(dir_.path() / "env.bin") == body);
    const size_t viaEnvironment = fromEnvironment.requests().size() - environmentBefore;
    const size_t viaTask = fromTask.requests().size() - taskBefore;
    const size_t atServer = server.requests().size() - serverBefore;
    if (c.throughEnvironment < 0) {
      EXPECT_EQ(viaEnvironment, atServer);
    } else {
      EXPECT_EQ(viaEnvironment, 0u);
    }
    if (c.throughTask < 0) {
      EXPECT_EQ(viaTask, atServer);
    } else {
      EXPECT_EQ(viaTask, 0u);
    }
    // The server got origin-form requests, from the proxy or directly.
    for (const std::string& r : server.requests()) EXPECT_EQ(r.rfind("GET /env.bin HTTP/1.1\r\n", 0), 0u);
  }
}

TEST_F(ProxyEngineTest, AnUnreadableProxySettingFailsRatherThanGoDirect) {
  RangeFileServer server("body");
  const struct {
    const char* name;
    const char* taskProxy;
    const char* variable;
    const char* text;
  } cases[] = {
      {"task", "socks5://127.0.0.1:1", "", "[proxy]"},
      {"environment", "", "http_proxy", "[http_proxy]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearedProxyVariables scope;
    if (*c.variable) platform::setEnvironment(c.variable, "socks5://u:secret@127.0.0.1:1");
    testsupport::TaskRecorder recorder;
    TaskParam p = param(server.url("/x.bin"), 1);
    p.proxy = c.taskProxy;
    ASSERT_TRUE(download_->startTask(testsupport::reportingTo(recorder, p)));
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(recorder.endComplete, 0);
    EXPECT_TRUE(recorder.logged(c.text)) << recorder.dump();
    EXPECT_FALSE(recorder.logged("secret"));
  }
  EXPECT_TRUE(server.requests().empty());
}

// Everything a socket receives until the peer closes or 5 s of silence.
std::string receiveAll(platform::TcpSocket& socket) {
  std::string got;
  char buffer[4096];
  for (;;) {
    const int n = testsupport::receiveWithin(socket, buffer, sizeof buffer, 5000);
    if (n <= 0) return got;
    got.append(buffer, static_cast<size_t>(n));
  }
}

TEST(ProxyTunnel, AfterTheProxys200TheSocketCarriesTheServersBytes) {
  const std::string body = testsupport::randomBytes(100000, 6);
  RangeFileServer server(body);
  ForwardingProxy proxy({"", "Basic dTpw"});
  platform::TcpSocket socket;
  ASSERT_TRUE(testsupport::connectLoopback(socket, proxy.port()));
  testsupport::RecordingContext context;
  ProxyServer settings{"127.0.0.1", proxy.port(), "Basic dTpw"};
  const std::string authority = "127.0.0.1:" + std::to_string(server.port());
  ASSERT_EQ(openProxyTunnel(socket, settings, authority, context, nullptr), OpenResult::ok);
  ASSERT_EQ(proxy.requestLines(), std::vector<std::string>{"CONNECT " + authority + " HTTP/1.1"});
  EXPECT_NE(proxy.requests()[0].find("\r\nProxy-Authorization: Basic dTpw\r\n"), std::string::npos);
  // Plain HTTP through the tunnel stands in for the TLS that https:// speaks.
  ASSERT_TRUE(testsupport::sendAll(socket, "GET /t.bin HTTP/1.1\r\nHost: " + authority + "\r\n\r\n"));
  const std::string answer = receiveAll(socket);
  ASSERT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer.substr(0, 200);
  EXPECT_TRUE(answer.substr(answer.find("\r\n\r\n") + 4) == body);
  EXPECT_EQ(server.requests().size(), 1u);
  for (const std::string& l : context.logs) EXPECT_EQ(l.find("dTpw"), std::string::npos) << l;
}

TEST(ProxyTunnel, AnyAnswerButTwoHundredFailsWithItsStatusAndReason) {
  RangeFileServer server("never sent");
  const struct {
    const char* name;
    ForwardingProxy::Options options;
    std::string authority;
    const char* logged;
  } cases[] = {
      {"login wanted", {"", "Basic dTpw"}, "127.0.0.1:" + std::to_string(server.port()),
       "407 Proxy Authentication Required"},
      {"refused", {"403 Forbidden", ""}, "127.0.0.1:" + std::to_string(server.port()), "403 Forbidden"},
      {"not a loopback host", {}, "example.com:443", "403 Forbidden"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ForwardingProxy proxy(c.options);
    platform::TcpSocket socket;
    ASSERT_TRUE(testsupport::connectLoopback(socket, proxy.port()));
    testsupport::RecordingContext context;
    EXPECT_EQ(openProxyTunnel(socket, ProxyServer{"127.0.0.1", proxy.port(), ""}, c.authority, context, nullptr),
              OpenResult::fail);
    ASSERT_FALSE(context.logs.empty());
    const std::string& last = context.logs.back();
    EXPECT_EQ(last.rfind("3 ", 0), 0u) << last;
    EXPECT_NE(last.find(c.logged), std::string::npos) << last;
    EXPECT_NE(last.find(c.authority), std::string::npos) << last;
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST(ProxyTunnel, AProxyThatClosesOrSaysNothingIsRetried) {
  // A "proxy" that takes the request and closes without an answer.
  testsupport::LoopbackListener closing(0, [](platform::TcpSocket& s) {
    char buffer[1024];
    testsupport::receiveWithin(s, buffer, sizeof buffer, 5000);
    testsupport::closeGently(s);
  });
  platform::TcpSocket socket;
  ASSERT_TRUE(testsupport::connectLoopback(socket, closing.port()));
  testsupport::RecordingContext context;
  EXPECT_EQ(openProxyTunnel(socket, ProxyServer{"127.0.0.1", closing.port(), ""}, "127.0.0.1:9", context, nullptr),
            OpenResult::retry);
}

class ProxyFtpTest : public testsupport::EngineSuite {
 protected:
  ProxyFtpTest() : EngineSuite("proxyftp") {}
};

TEST_F(ProxyFtpTest, FtpGoesDirectAndSaysSoOnce) {
  const std::string body = testsupport::randomBytes(200000, 7);
  testsupport::ScriptedFtpServer server(body, {});
  ForwardingProxy proxy;
  TaskParam p = testsupport::engineTask(server.url("/f.bin"), dir_.path(), 3, recorder_);
  p.proxy = proxy.hostAndPort();
  ASSERT_TRUE(run(p)) << recorder_.dump();
  EXPECT_TRUE(readWhole(dir_.path() / "f.bin") == body);
  EXPECT_TRUE(proxy.requests().empty());
  // Said once for the task, not once per connection.
  EXPECT_EQ(recorder_.countExact("代理服务器只用于 HTTP, FTP 直接连接服务器"), 1) << recorder_.dump();
  EXPECT_EQ(recorder_.levelOf("代理服务器只用于 HTTP, FTP 直接连接服务器"), 1);
}

}  // namespace
}  // namespace dl
