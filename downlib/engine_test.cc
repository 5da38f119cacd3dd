// The engine end to end against a small loopback server.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "downlib/task_param.h"
#include "tests/support/engine_harness.h"
#include "tests/support/range_file_server.h"
#include "tests/support/scripted_http_server.h"

namespace dl {
namespace {

namespace fs = std::filesystem;

using testsupport::RangeFileServer;
using testsupport::readWhole;
using testsupport::TaskRecorder;

std::string randomBytes(size_t size) { return testsupport::randomBytes(size, static_cast<unsigned>(size)); }

class EngineTest : public testsupport::EngineSuite {
 protected:
  EngineTest() : EngineSuite("engine") {}

  TaskParam param(const std::string& url, int connections) {
    TaskParam p = testsupport::engineTask(url, dir_.path(), connections, recorder_);
    p.retryCount = 2;
    p.retryWaitMs = 50;
    return p;
  }
};

TEST_F(EngineTest, CompletesWithOneAndWithFiveConnections) {
  const std::string body = randomBytes(1000003);
  for (int connections : {1, 5}) {
    SCOPED_TRACE(connections);
    TaskRecorder recorder;
    RangeFileServer server(body);
    const std::string name = "file" + std::to_string(connections) + ".bin";
    ASSERT_TRUE(download_->startTask(testsupport::reportingTo(recorder,
        param(server.url("/dir/" + name), connections))));
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(recorder.endComplete, 1) << recorder.dump();
    EXPECT_EQ(recorder.endValue, static_cast<int64_t>(body.size()));
    EXPECT_EQ(recorder.totalSize, static_cast<int64_t>(body.size()));
    EXPECT_TRUE(readWhole(dir_.path() / name) == body);
    EXPECT_FALSE(download_->hasTask());
    {
      // Every received-bytes event came before the end: one connection
      // reports the file once; more may also report bytes a stream read
      // past its piece and dropped.
      std::lock_guard<std::mutex> lock(recorder.mutex);
      if (connections == 1) {
        EXPECT_EQ(recorder.bytesReported, static_cast<int64_t>(body.size()));
      }
      EXPECT_GE(recorder.bytesReported, static_cast<int64_t>(body.size()));
    }
    // The first request asks for the whole file over one connection, for
    // the first piece over several. Every later request asks from inside
    // the file: a closed range inside it, on a connection that may stay
    // open, until the server's "Connection: close" answers have been seen;
    // from then on to its end, closing after the answer.
    const std::vector<std::string> requests = server.requests();
    ASSERT_FALSE(requests.empty());
    if (connections == 1) {
      EXPECT_EQ(requests[0].find("Range:"), std::string::npos);
    } else {
      EXPECT_NE(requests[0].find("\r\nRange: bytes=0-65535\r\n"), std::string::npos) << requests[0];
    }
    int closedRanges = 0;
    for (size_t i = 1; i < requests.size(); ++i) {
      SCOPED_TRACE(requests[i]);
      const size_t at = requests[i].find("\r\nRange: bytes=");
      ASSERT_NE(at, std::string::npos);
      const size_t lineEnd = requests[i].find("\r\n", at + 2);
      const std::string range = requests[i].substr(at + 15, lineEnd - at - 15);
      const long long from = std::stoll(range);
      EXPECT_GT(from, 0);
      EXPECT_LT(from, static_cast<long long>(body.size()));
      const std::string last = range.substr(range.find('-') + 1);
      const bool closesAfter = requests[i].find("\r\nConnection: close\r\n") != std::string::npos;
      if (last.empty()) {
        EXPECT_TRUE(closesAfter);
      } else {
        ++closedRanges;
        EXPECT_FALSE(closesAfter);
        EXPECT_GE(std::stoll(last), from);
        EXPECT_LT(std::stoll(last), static_cast<long long>(body.size()));
      }
    }
    EXPECT_LE(closedRanges, connections - 1) << "only before the first answer said Connection: close";
    if (connections == 1) {
      EXPECT_EQ(requests.size(), 1u);
    }
  }
}

// Two tasks at once in one process, each on a server of its own and with a
// recorder of its own: every event, log line and byte reaches the caller of
// its own task only.
TEST_F(EngineTest, TasksRunningAtOnceReportToTheirOwnCallers) {
  struct Side {
    std::string name;
    std::string body;
    std::unique_ptr<RangeFileServer> server;
    TaskRecorder recorder;
    Download download;
    // How this side's log names its server: "连接 [127.0.0.1:PORT]成功".
    std::string address() const { return "127.0.0.1:" + std::to_string(server->port()) + "]"; }
  };
  Side sides[2];
  sides[0].name = "first-task.bin";
  sides[0].body = testsupport::randomBytes(600011, 1);
  sides[1].name = "second-task.bin";
  sides[1].body = testsupport::randomBytes(400009, 2);
  for (Side& s : sides) {
    // Slow enough that the two overlap.
    s.server = std::make_unique<RangeFileServer>(s.body, RangeFileServer::Options{"", 2});
    TaskParam p = param(s.server->url("/" + s.name), 3);
    s.recorder.listenToBytes(p);
    ASSERT_TRUE(s.download.startTask(p));
  }
  EXPECT_TRUE(sides[0].download.hasTask() && sides[1].download.hasTask()) << "the tasks did not run at once";
  for (Side& s : sides) ASSERT_TRUE(s.recorder.waitForEnd());
  for (int i = 0; i < 2; ++i) {
    const Side& own = sides[i];
    const Side& other = sides[1 - i];
    SCOPED_TRACE(own.name);
    TaskRecorder& r = sides[i].recorder;
    EXPECT_EQ(r.endComplete, 1) << r.dump();
    EXPECT_EQ(r.count(kEventTaskEnded), 1);
    EXPECT_EQ(r.count(kEventTotalSize), 1);
    EXPECT_EQ(r.totalSize, static_cast<int64_t>(own.body.size()));
    EXPECT_EQ(r.endValue, static_cast<int64_t>(own.body.size()));
    EXPECT_TRUE(r.written == own.body) << "the bytes handed to this caller are not its file's";
    EXPECT_TRUE(readWhole(dir_.path() / own.name) == own.body);
    EXPECT_TRUE(r.logged(own.address())) << r.dump();
    EXPECT_TRUE(r.logged(own.name)) << r.dump();
    EXPECT_FALSE(r.logged(other.address())) << r.dump();
    EXPECT_FALSE(r.logged(other.name)) << r.dump();
  }
  EXPECT_TRUE(recorder_.kinds.empty() && recorder_.logs.empty()) << "the suite's own recorder heard a task";
}

TEST_F(EngineTest, StopDetachesAtOnceAndLeavesThePartialFile) {
  const std::string body = randomBytes(8 << 20);
  RangeFileServer server(body, {"", 10});
  ASSERT_TRUE(download_->startTask(param(server.url("/slow.bin"), 2)));
  for (int i = 0; i < 2000 && download_->receivedBytes() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GT(download_->receivedBytes(), 0);
  download_->stopTask();
  EXPECT_FALSE(download_->hasTask());
  EXPECT_EQ(download_->receivedBytes(), 0);
  EXPECT_EQ(download_->takeRecentBytes(), 0);
  download_.reset();  // the task no longer needs its Download object
  ASSERT_TRUE(recorder_.waitForEnd());
  EXPECT_EQ(recorder_.endComplete, 0);
  EXPECT_GT(recorder_.endValue, 0);
  EXPECT_LT(recorder_.endValue, static_cast<int64_t>(body.size()));
  // The partial file keeps its own name beside its record; nothing of full
  // size stands under the final name.
  EXPECT_EQ(fs::file_size(dir_.path() / "slow.bin.part"), body.size());
  EXPECT_TRUE(fs::exists(dir_.path() / "slow.bin.part.muxbrisk"));
  EXPECT_FALSE(fs::exists(dir_.path() / "slow.bin"));
}

// runTask works on its caller's thread: a file over one connection is
// fetched, written and reported there (no thread of the task's own); with
// several connections the later ones have threads, but every log line and
// event still reaches the caller on its own thread, between the task's
// steps, and the caller's turn stops the task.
TEST_F(EngineTest, ARunTaskWorksOnItsCallersThreadAndItsTurnStopsIt) {
  const std::thread::id caller = std::this_thread::get_id();
  {
    const std::string body = randomBytes(300007);
    RangeFileServer server(body);
    TaskRecorder recorder;
    TaskParam p = param(server.url("/here.bin"), 1);
    recorder.listenToBytes(p);
    int turns = 0;
    ASSERT_TRUE(download_->runTask(p, [&] {
      ++turns;
      return false;
    }));
    EXPECT_TRUE(recorder.ended) << "runTask returned before the task's end";
    EXPECT_EQ(recorder.endComplete, 1) << recorder.dump();
    EXPECT_TRUE(readWhole(dir_.path() / "here.bin") == body);
    EXPECT_EQ(recorder.callbackThreads, std::set<std::thread::id>{caller});
    EXPECT_EQ(recorder.writingThreads, std::set<std::thread::id>{caller});
    EXPECT_FALSE(download_->hasTask());
  }
  {
    const std::string body = randomBytes(8 << 20);
    RangeFileServer server(body, {"", 10});
    TaskRecorder recorder;
    TaskParam p = param(server.url("/stopped.bin"), 3);
    recorder.listenToBytes(p);
    int turns = 0;
    int64_t seenWhileRunning = 0;
    ASSERT_TRUE(download_->runTask(p, [&] {
      ++turns;
      seenWhileRunning = download_->receivedBytes();
      // Stopped once the later connections have written too.
      std::lock_guard<std::mutex> lock(recorder.mutex);
      return recorder.writingThreads.size() >= 2;
    }));
    EXPECT_GE(turns, 2);
    EXPECT_GT(seenWhileRunning, 0) << "the turn did not see the bytes coming";
    EXPECT_TRUE(recorder.ended);
    EXPECT_EQ(recorder.endComplete, 0) << recorder.dump();
    EXPECT_LT(recorder.endValue, static_cast<int64_t>(body.size()));
    EXPECT_EQ(recorder.callbackThreads, std::set<std::thread::id>{caller});
    EXPECT_TRUE(recorder.writingThreads.count(caller) == 1 && recorder.writingThreads.size() >= 2);
    EXPECT_TRUE(fs::exists(dir_.path() / "stopped.bin.part.muxbrisk"));
    EXPECT_FALSE(fs::exists(dir_.path() / "stopped.bin"));
    EXPECT_FALSE(download_->hasTask());
  }
}

TEST_F(EngineTest, AServerThatIgnoresRangesStillGivesTheWholeFile) {
  const std::string body = randomBytes(700001);
  RangeFileServer server(body, {"", 0, true});
  ASSERT_TRUE(download_->startTask(param(server.url("/whole.bin"), 4)));
  ASSERT_TRUE(recorder_.waitForEnd());
  EXPECT_EQ(recorder_.endComplete, 1) << recorder_.dump();
  EXPECT_TRUE(readWhole(dir_.path() / "whole.bin") == body);
}

// A busy server's Retry-After, in seconds or as a date, sets the wait
// before the retry, within the task's cap; other failures wait longer at
// each retry, give or take a quarter. A fixed wait stays fixed.
TEST_F(EngineTest, RetriesWaitAsTheServerAsksOrLongerEachTimeWithinTheCap) {
  const std::string body = randomBytes(50000);
  // An HTTP date `ahead` seconds from now.
  const auto dateIn = [](int64_t ahead) {
    const std::time_t at = std::time(nullptr) + static_cast<std::time_t>(ahead);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", std::gmtime(&at));
    return std::string(text);
  };
  const std::string inTwoHours = dateIn(7200), anHourAgo = dateIn(-3600);
  const testsupport::Route busy = [&](const testsupport::Request& r) {
    const auto answer = [](const std::string& status, const std::string& lines) {
      testsupport::Reply reply;
      reply.head = "HTTP/1.1 " + status + "\r\n" + lines + "Content-Length: 0\r\nConnection: close\r\n\r\n";
      return reply;
    };
    switch (r.indexOnRoute) {
      case 0: return answer("503 Service Unavailable", "Retry-After: 3600\r\n");
      case 1: return answer("429 Too Many Requests", "retry-after: " + inTwoHours + "\r\n");
      case 2: return answer("500 Internal Server Error", "");
      case 3: return answer("503 Service Unavailable", "Retry-After: " + anHourAgo + "\r\n");
      default: return testsupport::serveSource(r, body);
    }
  };
  testsupport::ScriptedHttpServer server;
  server.on("/growing.bin", busy);
  server.on("/fixed.bin", busy);
  const struct {
    const char* what;
    bool grows;
    // Each retry's wait, its bounds, and what the server asked (-1: nothing;
    // a date is allowed a few seconds of the test's own time).
    struct Wait {
      int64_t least, most, asked;
    } waits[4];
  } cases[] = {
      {"growing", true, {{40, 40, 3600000}, {40, 40, 7200000}, {24, 40, -1}, {0, 0, 0}}},
      {"fixed", false, {{20, 20, -1}, {20, 20, -1}, {20, 20, -1}, {20, 20, -1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TaskRecorder recorder;
    const std::string name = std::string(c.what) + ".bin";
    TaskParam p = testsupport::reportingTo(recorder, param(server.url("/" + name), 1));
    p.endOnPermanentFailure = true;
    p.retryCount = 5;
    p.retryWaitGrows = c.grows;
    p.retryWaitMs = c.grows ? 8 : 20;
    p.retryMaxWaitMs = 40;
    ASSERT_TRUE(download_->startTask(p));
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(recorder.endComplete, 1) << recorder.dump();
    EXPECT_TRUE(readWhole(dir_.path() / name) == body);
    std::lock_guard<std::mutex> lock(recorder.mutex);
    ASSERT_EQ(recorder.retryWaits.size(), 4u) << recorder.dump();
    for (size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const auto [wait, asked] = recorder.retryWaits[i];
      EXPECT_GE(wait, c.waits[i].least);
      EXPECT_LE(wait, c.waits[i].most);
      if (c.waits[i].asked <= 0) {
        EXPECT_EQ(asked, c.waits[i].asked);
      } else {
        EXPECT_NEAR(static_cast<double>(asked), static_cast<double>(c.waits[i].asked), 5000.0);
      }
    }
  }
}

TEST_F(EngineTest, ThroughAProxyEveryRequestCarriesTheWholeUrlAndItsRange) {
  const std::string body = randomBytes(600000);
  RangeFileServer proxy(body);
  TaskParam p = param("http://files.invalid/dir/p.bin", 3);
  p.proxy = "127.0.0.1:" + std::to_string(proxy.port());
  ASSERT_TRUE(download_->startTask(p));
  ASSERT_TRUE(recorder_.waitForEnd());
  EXPECT_EQ(recorder_.endComplete, 1) << recorder_.dump();
  EXPECT_TRUE(readWhole(dir_.path() / "p.bin") == body);
  const std::vector<std::string> requests = proxy.requests();
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].rfind("GET http://files.invalid/dir/p.bin HTTP/1.1\r\nHost: files.invalid\r\n", 0), 0u);
    EXPECT_EQ(requests[i].find("\r\nRange: bytes=") != std::string::npos, i > 0);
  }
}

struct ExistingCase {
  int answer;
  bool complete;
  const char* created;  // the file the download wrote, or nullptr
  const char* logText;
};

TEST_F(EngineTest, AnExistingFileIsRenamedOrGivenUpByTheAnswer) {
  const std::string body = randomBytes(50000);
  const ExistingCase cases[] = {
      {kFileExistsRename, true, "f(1).bin", "发现同名文件, 系统自动更名为"},
      {kFileExistsGiveUp, false, nullptr, "发现同名文件, 用户选择放弃下载"},
  };
  for (const ExistingCase& c : cases) {
    SCOPED_TRACE(c.answer);
    TaskRecorder recorder;
    recorder.fileExistsAnswer = c.answer;
    dir_.clear();
    std::ofstream(dir_.path() / "f.bin") << "old";
    RangeFileServer server(body);
    ASSERT_TRUE(download_->startTask(testsupport::reportingTo(recorder, param(server.url("/f.bin"), 1))));
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(recorder.endComplete, c.complete ? 1 : 0);
    EXPECT_TRUE(recorder.logged(c.logText));
    EXPECT_EQ(std::count(recorder.kinds.begin(), recorder.kinds.end(), kEventFileExists), 1);
    EXPECT_EQ(readWhole(dir_.path() / "f.bin"), "old");
    if (c.created) {
      EXPECT_TRUE(readWhole(dir_.path() / c.created) == body);
    } else {
      EXPECT_FALSE(fs::exists(dir_.path() / "f(1).bin"));
    }
  }
}

TEST_F(EngineTest, ADispositionNameIsKeptInsideTheDirectory) {
  const std::string body = randomBytes(3000);
  RangeFileServer server(body, {"Content-Disposition: attachment; filename=\"../../escape.bin\"\r\n", 0});
  ASSERT_TRUE(download_->startTask(param(server.url("/get?id=1"), 1)));
  ASSERT_TRUE(recorder_.waitForEnd());
  EXPECT_EQ(recorder_.endComplete, 1);
  EXPECT_TRUE(readWhole(dir_.path() / "escape.bin") == body);
  EXPECT_FALSE(fs::exists(dir_.path().parent_path() / "escape.bin"));
}

TEST_F(EngineTest, StartRefusesABusyObjectAndUnknownAddresses) {
  const std::string body = randomBytes(1 << 20);
  RangeFileServer server(body, {"", 5});
  EXPECT_FALSE(download_->startTask(param("gopher://127.0.0.1/x", 1)));
  EXPECT_FALSE(download_->startTask(param("http://127.0.0.1", 1)));
  ASSERT_TRUE(download_->startTask(param(server.url("/busy.bin"), 1)));
  EXPECT_FALSE(download_->startTask(param(server.url("/other.bin"), 1)));
  download_->stopTask();
  ASSERT_TRUE(recorder_.waitForEnd());
  EXPECT_FALSE(fs::exists(dir_.path() / "other.bin"));
}

TEST_F(EngineTest, RtspIsRecognisedAndFailsWithALogLine) {
  ASSERT_TRUE(download_->startTask(param("rtsp://127.0.0.1/live.rm", 1)));
  ASSERT_TRUE(recorder_.waitForEnd());
  EXPECT_EQ(recorder_.endComplete, 0);
  EXPECT_TRUE(recorder_.logged("不支持的协议"));
}

}  // namespace
}  // namespace dl
