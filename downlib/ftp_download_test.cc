// FTP downloads end to end against the scripted server: the dialogue, the
// log, resuming, the refused commands and both data-connection modes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "tests/support/engine_harness.h"
#include "tests/support/ftp_server.h"

namespace dl {
namespace {

namespace fs = std::filesystem;
using testsupport::ScriptedFtpServer;
using testsupport::TaskRecorder;

class FtpDownloadTest : public testsupport::EngineSuite {
 protected:
  FtpDownloadTest() : EngineSuite("ftp") {}

  TaskParam param(const std::string& url, int connections) {
    TaskParam p = testsupport::engineTask(url, dir_.path(), connections, recorder_);
    p.retryCount = 1;
    p.retryWaitMs = 50;
    p.connectTimeout = 3000;
    p.receiveTimeout = 5000;
    return p;
  }
};

TEST_F(FtpDownloadTest, MultiLineGreetingAndTheAddressLoginWithAMaskedPassword) {
  ScriptedFtpServer::Options o;
  o.greeting = {"220-Welcome to the", "220-scripted server", "220 ready"};
  o.user = "bob";
  o.password = "s3cret";
  const std::string body = testsupport::randomBytes(300000, 1);
  ScriptedFtpServer server(body, o);
  TaskParam p = param(server.url("/pub/a%20b.bin", "bob:s3cret"), 1);
  p.ftpUser = "member";
  p.ftpPassword = "other";
  ASSERT_TRUE(run(p)) << recorder_.dump();
  EXPECT_EQ(testsupport::readWhole(dir_.path() / "a b.bin"), body);
  for (const char* line : {"220-Welcome to the", "220-scripted server", "220 ready"}) {
    EXPECT_EQ(recorder_.levelOf(line), 2) << line;
  }
  EXPECT_EQ(recorder_.levelOf("USER bob"), 1);
  EXPECT_EQ(recorder_.levelOf("PASS ******"), 1);
  EXPECT_FALSE(recorder_.logged("s3cret"));
  EXPECT_EQ(recorder_.levelOf("登录成功"), 2);
  EXPECT_EQ(recorder_.levelOf("站点支持断点续传"), 3);
  EXPECT_EQ(recorder_.levelOf("SIZE pub/a b.bin"), 2);
  EXPECT_EQ(recorder_.levelOf("RETR /pub/a b.bin"), 1);
  // The server got the real password and the path without its leading "/".
  const std::vector<std::string> commands = server.commands();
  const std::vector<std::string> expected = {"USER bob", "PASS s3cret", "TYPE I", "REST 100", "REST 0",
                                             "SIZE pub/a b.bin", "MDTM pub/a b.bin", "PASV",
                                             "RETR pub/a b.bin"};
  EXPECT_EQ(commands, expected);
  // What the server said after the transfer is logged at the end.
  EXPECT_EQ(recorder_.levelOf("226 Transfer complete"), 2);
}

TEST_F(FtpDownloadTest, FiveConnectionsResumeAtTheirPositions) {
  const std::string body = testsupport::randomBytes(2000003, 2);
  ScriptedFtpServer::Options o;
  o.chunkDelayMs = 10;  // slow enough that every connection gets its segment
  ScriptedFtpServer server(body, o);
  ASSERT_TRUE(run(param(server.url("/f.bin"), 5))) << recorder_.dump();
  EXPECT_TRUE(testsupport::readWhole(dir_.path() / "f.bin") == body);
  EXPECT_GE(server.count("RETR"), 5);
  // Every later connection logs in, tests resuming and asks from its position.
  EXPECT_EQ(server.count("USER"), server.count("RETR"));
  int positioned = 0;
  for (const std::string& c : server.commands()) {
    if (c.rfind("REST ", 0) == 0 && c != "REST 100" && c != "REST 0") {
      const long long at = std::stoll(c.substr(5));
      EXPECT_GT(at, 0);
      EXPECT_LT(at, static_cast<long long>(body.size()));
      ++positioned;
    }
  }
  EXPECT_EQ(positioned, server.count("RETR") - 1);
}

TEST_F(FtpDownloadTest, RestWithoutTheWordRestartMeansOneConnection) {
  ScriptedFtpServer::Options o;
  o.restReply = "350 Position set to %lld.";
  const std::string body = testsupport::randomBytes(500000, 3);
  ScriptedFtpServer server(body, o);
  ASSERT_TRUE(run(param(server.url("/one.bin"), 5))) << recorder_.dump();
  EXPECT_TRUE(testsupport::readWhole(dir_.path() / "one.bin") == body);
  EXPECT_EQ(server.count("RETR"), 1);
  // The restart marker the test set is taken back before the retrieval.
  EXPECT_EQ(server.count("REST 0"), 1);
  EXPECT_EQ(recorder_.levelOf("站点不支持断点续传"), 3);
}

TEST_F(FtpDownloadTest, RefusedSizeEndsTheDownloadAfterTheLoggedReply) {
  struct Case {
    const char* reply;
    bool notFoundLogged;
  };
  for (const Case& c : {Case{"500 SIZE not understood", false}, Case{"550 No such file", true}}) {
    SCOPED_TRACE(c.reply);
    TaskRecorder recorder;
    ScriptedFtpServer::Options o;
    o.sizeReply = c.reply;
    ScriptedFtpServer server(testsupport::randomBytes(1000, 4), o);
    ASSERT_TRUE(download_->startTask(testsupport::reportingTo(recorder, param(server.url("/gone.bin"), 1))));
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(recorder.endComplete, 0);
    EXPECT_EQ(recorder.levelOf(c.reply), 2);
    EXPECT_EQ(recorder.logged("文件不存在"), c.notFoundLogged) << recorder.dump();
    EXPECT_EQ(server.count("SIZE"), 1);  // not retried
    EXPECT_EQ(server.count("RETR"), 0);
    EXPECT_FALSE(fs::exists(dir_.path() / "gone.bin"));
  }
}

TEST_F(FtpDownloadTest, RefusedPassiveSwitchesTheWholeTaskToActiveMode) {
  const std::string body = testsupport::randomBytes(1500000, 5);
  struct Case {
    const char* name;
    const char* pasvReply;
  };
  for (const Case& c : {Case{"refused", "502 PASV not allowed"}, Case{"no address", "227 Entering Passive Mode"},
                        Case{"five numbers", "227 Entering Passive Mode (127,0,0,1,4)"}}) {
    SCOPED_TRACE(c.name);
    TaskRecorder recorder;
    ScriptedFtpServer::Options o;
    o.pasvReply = c.pasvReply;
    o.chunkDelayMs = 10;
    ScriptedFtpServer server(body, o);
    const std::string name = std::string("active-") + c.name[0] + ".bin";
    ASSERT_TRUE(download_->startTask(testsupport::reportingTo(recorder, param(server.url("/" + name), 3))));
    ASSERT_TRUE(recorder.waitForEnd());
    ASSERT_EQ(recorder.endComplete, 1) << recorder.dump();
    EXPECT_TRUE(testsupport::readWhole(dir_.path() / name) == body);
    EXPECT_EQ(recorder.levelOf("设置数据通道错误"), 3);
    EXPECT_EQ(recorder.levelOf("尝试主动模式连接"), 3);
    // Only the first connection tried passive mode; every connection used PORT
    // with the control connection's own address.
    EXPECT_EQ(server.count("PASV"), 1);
    EXPECT_EQ(server.count("PORT 127,0,0,1,"), server.count("RETR"));
    EXPECT_GE(server.count("RETR"), 3);
  }
}

TEST_F(FtpDownloadTest, PassiveDataGoesToTheControlPeerWhateverAddressTheReplyNames) {
  ScriptedFtpServer::Options o;
  o.pasvAddress = "192.0.2.7";  // an address of the documentation range: nothing answers there
  const std::string body = testsupport::randomBytes(400000, 6);
  ScriptedFtpServer server(body, o);
  ASSERT_TRUE(run(param(server.url("/p.bin"), 2))) << recorder_.dump();
  EXPECT_TRUE(testsupport::readWhole(dir_.path() / "p.bin") == body);
  EXPECT_EQ(server.count("PORT"), 0);
  EXPECT_FALSE(recorder_.logged("数据通道连接失败"));
}

TEST_F(FtpDownloadTest, RefusedPortIsRetriedThenTheConnectionFails) {
  ScriptedFtpServer::Options o;
  o.pasvReply = "500 no passive";
  o.portAccepted = false;
  ScriptedFtpServer server(testsupport::randomBytes(1000, 7), o);
  ASSERT_FALSE(run(param(server.url("/x.bin"), 1)));
  EXPECT_EQ(recorder_.levelOf("设置主动模式失败"), 3);
  EXPECT_EQ(recorder_.levelOf("等待0秒后重试"), 0);  // the suite waits 50 ms between tries
  EXPECT_EQ(server.count("PORT"), 2);  // the first try and one retry
  EXPECT_EQ(server.count("RETR"), 0);
}

TEST_F(FtpDownloadTest, ActiveModeWaitsForTheServerNoLongerThanTheReceiveTimeout) {
  ScriptedFtpServer::Options o;
  o.pasvReply = "500 no passive";
  o.activeConnects = false;
  ScriptedFtpServer server(testsupport::randomBytes(1000, 10), o);
  TaskParam p = param(server.url("/x.bin"), 1);
  p.receiveTimeout = 300;
  const auto began = std::chrono::steady_clock::now();
  ASSERT_FALSE(run(p));
  // Two tries, each waiting its receive time-out, far below the time the
  // test allows a task.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(60));
  EXPECT_EQ(recorder_.levelOf("接收数据超时"), 3);
  EXPECT_EQ(recorder_.levelOf("数据传送失败"), 3);
  EXPECT_EQ(server.count("RETR"), 2);
}

TEST_F(FtpDownloadTest, TransferTypeFollowsTheExtensionList) {
  struct Case {
    const char* path;
    const char* type;
  };
  for (const Case& c : {Case{"/t.zip", "TYPE I"}, Case{"/t.txt", "TYPE A"}}) {
    SCOPED_TRACE(c.path);
    TaskRecorder recorder;
    ScriptedFtpServer server(testsupport::randomBytes(5000, 8), {});
    TaskParam p = param(server.url(c.path), 1);
    p.ftpTransferType = 3;
    ASSERT_TRUE(download_->startTask(testsupport::reportingTo(recorder, p)));
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(server.count(c.type), 1);
    EXPECT_EQ(recorder.levelOf(c.type), 2);
  }
}

TEST_F(FtpDownloadTest, BadLoginIsRetriedWithTheLoggedReasons) {
  ScriptedFtpServer::Options o;
  o.password = "right";
  ScriptedFtpServer server(testsupport::randomBytes(1000, 9), o);
  TaskParam p = param(server.url("/x.bin"), 1);
  p.ftpPassword = "wrong";
  ASSERT_FALSE(run(p));
  EXPECT_EQ(recorder_.levelOf("出现错误"), 3);
  EXPECT_EQ(recorder_.levelOf("登录失败"), 3);
  EXPECT_EQ(server.count("PASS wrong"), 2);
}

// A server that refuses "REST n" sends from byte 0: those bytes are never
// written at n. The connections that asked end; the file is whole (the
// first connection reads on) or the task fails, never shifted.
TEST_F(FtpDownloadTest, RefusedRestAtAPositionNeverWritesThere) {
  const std::string body = testsupport::randomBytes(2000003, 11);
  ScriptedFtpServer::Options o;
  o.restAtReply = "500 REST not understood";
  o.chunkDelayMs = 10;
  ScriptedFtpServer server(body, o);
  const bool complete = run(param(server.url("/r.bin"), 5));
  if (complete) {
    EXPECT_TRUE(testsupport::readWhole(dir_.path() / "r.bin") == body) << "reported complete";
  }
  int refused = 0;
  for (const std::string& c : server.commands()) {
    if (c.rfind("REST ", 0) != 0 || c == "REST 100" || c == "REST 0") continue;
    ++refused;
    EXPECT_TRUE(recorder_.logged("服务器不接受 " + c + ", 该连接结束")) << c << "\n" << recorder_.dump();
  }
  EXPECT_GE(refused, 1) << recorder_.dump();
  EXPECT_EQ(server.count("RETR"), 1) << "no retrieval after a refused REST";
}

// Decoded, a CR LF in the path or the login would end the command and send
// another; such an address is refused before anything is sent.
TEST_F(FtpDownloadTest, LineBreaksOrZeroBytesAfterDecodingMakeTheAddressInvalid) {
  ScriptedFtpServer server(testsupport::randomBytes(1000, 12), {});
  for (const std::string& url :
       {server.url("/a%0D%0ADELE%20x"), server.url("/a%0ADELE%20x"), server.url("/a%00.bin"),
        server.url("/a.bin", "anonymous%0D%0ADELE%20x:pw")}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(download_->startTask(param(url, 1)));
    EXPECT_FALSE(download_->hasTask());
  }
  EXPECT_TRUE(server.commands().empty()) << "nothing reached the server";
  EXPECT_EQ(server.count("DELE"), 0);
}

// In active mode anyone may connect to the port PORT named; only the
// server's own connection (from the control connection's peer address)
// carries the file.
TEST_F(FtpDownloadTest, ActiveModeTakesDataOnlyFromTheServer) {
  ScriptedFtpServer::Options o;
  o.pasvReply = "500 no passive";
  o.strangerFirst = true;
  const std::string body = testsupport::randomBytes(300000, 13);
  ScriptedFtpServer server(body, o);
  ASSERT_TRUE(run(param(server.url("/s.bin"), 1))) << recorder_.dump();
  EXPECT_TRUE(testsupport::readWhole(dir_.path() / "s.bin") == body);
  EXPECT_EQ(recorder_.levelOf("拒绝来自 [127.0.0.2] 的数据连接"), 3) << recorder_.dump();
}

// A reply that never ends, fast or slow, is given up at its line bound or
// when the receive time-out has passed for the whole of it, on every try.
TEST_F(FtpDownloadTest, AnEndlessReplyFailsWithinItsBoundsOnEveryTry) {
  struct Case {
    const char* name;
    int lineDelayMs;
  };
  for (const Case& c : {Case{"fast", 0}, Case{"one line every 100 ms", 100}}) {
    SCOPED_TRACE(c.name);
    TaskRecorder recorder;
    ScriptedFtpServer::Options o;
    o.greeting = {"220-welcome"};
    o.endlessGreeting = true;
    o.greetingLineDelayMs = c.lineDelayMs;
    ScriptedFtpServer server(testsupport::randomBytes(1000, 14), o);
    TaskParam p = param(server.url("/e.bin"), 1);
    p.connectTimeout = 1000;  // the greeting's time-out
    ASSERT_TRUE(download_->startTask(testsupport::reportingTo(recorder, p)));
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(recorder.endComplete, 0);
    EXPECT_EQ(recorder.levelOf("获得返回命令失败"), 3) << recorder.dump();
    EXPECT_EQ(recorder.levelOf("无法得到欢迎消息"), 3) << recorder.dump();
    EXPECT_TRUE(server.commands().empty()) << "no command after a greeting that never ended";
  }
}

}  // namespace
}  // namespace dl
