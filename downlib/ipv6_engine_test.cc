// The engine over IPv6 loopback: HTTP from a server on [::1] with one and
// several connections, FTP on [::1] in passive (EPSV) and active (EPRT)
// mode, a proxy asked for an [::1] address, and "localhost" whichever
// family the system resolves it to first.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "downlib/task_param.h"
#include "platform/environment.h"
#include "platform/socket.h"
#include "tests/support/engine_harness.h"
#include "tests/support/forwarding_proxy.h"
#include "tests/support/ftp_server.h"
#include "tests/support/range_file_server.h"

namespace dl {
namespace {

using testsupport::RangeFileServer;
using testsupport::readWhole;

class Ipv6EngineTest : public testsupport::EngineSuite {
 protected:
  Ipv6EngineTest() : EngineSuite("ipv6") {}

  void SetUp() override {
    EngineSuite::SetUp();
    // No proxy of the machine's may stand between the suite and its servers.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY"}) {
      saved_.emplace_back(name, platform::environmentValue(name).value_or(""));
      platform::setEnvironment(name, "");
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) platform::setEnvironment(name, value);
    EngineSuite::TearDown();
  }

  TaskParam param(const std::string& url, int connections) {
    TaskParam p = testsupport::engineTask(url, dir_.path(), connections, recorder_);
    p.retryCount = 2;
    p.retryWaitMs = 50;
    return p;
  }

  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(Ipv6EngineTest, HttpFromABracketedAddressWithOneAndFiveConnections) {
  const std::string body = testsupport::randomBytes(800001, 11);
  RangeFileServer::Options options;
  options.address = "::1";
  options.chunkDelayMs = 1;  // slow enough that every connection gets a share
  RangeFileServer server(body, options);
  ASSERT_GT(server.port(), 0) << "no IPv6 loopback to listen on";
  for (int connections : {1, 5}) {
    SCOPED_TRACE(connections);
    testsupport::TaskRecorder recorder;
    const std::string name = "v6-" + std::to_string(connections) + ".bin";
    const size_t before = server.requests().size();
    const std::string url = "http://[::1]:" + std::to_string(server.port()) + "/d/" + name;
    ASSERT_EQ(server.url("/d/" + name), url);
    ASSERT_TRUE(download_->startTask(testsupport::reportingTo(recorder, param(url, connections))));
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(recorder.endComplete, 1) << recorder.dump();
    EXPECT_TRUE(readWhole(dir_.path() / name) == body);
    const std::vector<std::string> requests = server.requests();
    EXPECT_EQ(requests.size() - before > 1, connections > 1);
    for (size_t i = before; i < requests.size(); ++i) {
      EXPECT_NE(requests[i].find("\r\nHost: [::1]:" + std::to_string(server.port()) + "\r\n"), std::string::npos)
          << requests[i];
    }
    EXPECT_TRUE(recorder.logged("[::1]:" + std::to_string(server.port())));
  }
}

TEST_F(Ipv6EngineTest, LocalhostReachesAServerOnEitherFamily) {
  const std::string body = testsupport::randomBytes(300000, 12);
  for (const char* address : {"127.0.0.1", "::1"}) {
    SCOPED_TRACE(address);
    testsupport::TaskRecorder recorder;
    RangeFileServer::Options options;
    options.address = address;
    RangeFileServer server(body, options);
    dir_.clear();
    // The system may resolve localhost to 127.0.0.1, to ::1 or to both in
    // either order; a family where nothing listens is passed over. A system
    // whose localhost has no IPv6 address cannot reach the ::1 server by
    // that name, and the suite says so rather than pretend.
    const std::vector<std::string> local = platform::resolveHostAddresses("localhost");
    if (std::string(address) == "::1" && std::find(local.begin(), local.end(), "::1") == local.end()) {
      std::cout << "localhost has no IPv6 address here; the ::1 case is left out\n";
      continue;
    }
    ASSERT_TRUE(download_->startTask(testsupport::reportingTo(recorder,
        param("http://localhost:" + std::to_string(server.port()) + "/l.bin", 3))));
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(recorder.endComplete, 1) << recorder.dump();
    EXPECT_TRUE(readWhole(dir_.path() / "l.bin") == body);
    EXPECT_FALSE(server.requests().empty());
  }
}

TEST_F(Ipv6EngineTest, FtpOnIpv6UsesEpsvAndEprt) {
  const std::string body = testsupport::randomBytes(400000, 13);
  const struct {
    const char* name;
    const char* passiveReply;  // empty: a real EPSV port
    const char* dataCommand;   // the command that opened the data connection
  } cases[] = {
      {"passive", "", "EPSV"},
      {"active after a refused EPSV", "500 EPSV not understood", "EPRT |2|::1|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TaskRecorder recorder;
    dir_.clear();
    testsupport::ScriptedFtpServer::Options options;
    options.address = "::1";
    options.pasvReply = c.passiveReply;
    testsupport::ScriptedFtpServer server(body, options);
    ASSERT_GT(server.port(), 0);
    ASSERT_TRUE(download_->startTask(testsupport::reportingTo(recorder, param(server.url("/v6.bin"), 3))));
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(recorder.endComplete, 1) << recorder.dump();
    EXPECT_TRUE(readWhole(dir_.path() / "v6.bin") == body);
    EXPECT_GT(server.count(c.dataCommand), 0);
    // PASV and PORT name IPv4 addresses only: never sent over IPv6.
    EXPECT_EQ(server.count("PASV"), 0);
    EXPECT_EQ(server.count("PORT"), 0);
  }
}

TEST_F(Ipv6EngineTest, AProxyIsAskedForABracketedAddress) {
  const std::string body = testsupport::randomBytes(250000, 14);
  RangeFileServer::Options options;
  options.address = "::1";
  RangeFileServer server(body, options);
  testsupport::ForwardingProxy proxy;
  TaskParam p = param(server.url("/via.bin"), 3);
  p.proxy = proxy.hostAndPort();
  ASSERT_TRUE(run(p)) << recorder_.dump();
  EXPECT_TRUE(readWhole(dir_.path() / "via.bin") == body);
  const std::string hostPart = "[::1]:" + std::to_string(server.port());
  ASSERT_FALSE(proxy.requests().empty());
  for (const std::string& r : proxy.requests()) {
    EXPECT_EQ(r.rfind("GET http://" + hostPart + "/via.bin HTTP/1.1\r\nHost: " + hostPart + "\r\n", 0), 0u) << r;
  }
}

}  // namespace
}  // namespace dl
