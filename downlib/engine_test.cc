// The engine end to end against a small loopback server.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "downlib/task_param.h"
#include "downlib/test_range_server.h"
#include "platform/encoding.h"
#include "platform/path.h"

namespace dl {
namespace {

namespace fs = std::filesystem;

// What the callbacks of one task saw.
struct Recorder {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> kinds;
  std::vector<std::string> logs;
  int64_t totalReported = -1;
  bool ended = false;
  int64_t endValue = -1;
  int64_t endComplete = -1;
  int fileExistsAnswer = kFileExistsRename;

  bool waitForEnd() {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(120), [this] { return ended; });
  }
  // The log and the event kinds, for a failure message.
  std::string dump() {
    std::lock_guard<std::mutex> lock(mutex);
    std::string text = "events:";
    for (int k : kinds) {
      if (k != kEventBytesReceived) text += " " + std::to_string(k);
    }
    for (const std::string& line : logs) text += "\n" + platform::gbkToUtf8(line);
    return text;
  }
  bool logged(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const std::string& line : logs) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

Recorder* gRecorder = nullptr;

int onEvent(int kind, const void*, int64_t value, int64_t value2, const DownloadTask*) {
  std::lock_guard<std::mutex> lock(gRecorder->mutex);
  gRecorder->kinds.push_back(kind);
  if (kind == kEventTotalSize) gRecorder->totalReported = value;
  if (kind == kEventFileExists) return gRecorder->fileExistsAnswer;
  if (kind == kEventTaskEnded) {
    gRecorder->ended = true;
    gRecorder->endValue = value;
    gRecorder->endComplete = value2;
    gRecorder->changed.notify_all();
  }
  return 0;
}

void onLog(const void*, const char*, const char* text, int, const DownloadTask*) {
  std::lock_guard<std::mutex> lock(gRecorder->mutex);
  gRecorder->logs.push_back(text);
}

std::string randomBytes(size_t size) {
  std::mt19937 generator(static_cast<unsigned>(size));
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gRecorder = &recorder_;
    dir_ = fs::temp_directory_path() /
           ("muxbrisk-engine-" + std::to_string(std::random_device()()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    download_.reset();
    gRecorder = nullptr;
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  TaskParam param(const std::string& url, int connections) {
    TaskParam p;
    p.url = url;
    p.localPath = dir_.string() + platform::kPathSeparator;
    p.connectionCount = connections;
    p.eventCallback = onEvent;
    p.logCallback = onLog;
    p.retryCount = 2;
    p.retryWaitMs = 50;
    return p;
  }

  Recorder recorder_;
  fs::path dir_;
  std::unique_ptr<Download> download_ = std::make_unique<Download>();
};

TEST_F(EngineTest, CompletesWithOneAndWithFiveConnections) {
  const std::string body = randomBytes(1000003);
  for (int connections : {1, 5}) {
    SCOPED_TRACE(connections);
    Recorder recorder;
    gRecorder = &recorder;
    testing::TestRangeServer server(body);
    const std::string name = "file" + std::to_string(connections) + ".bin";
    ASSERT_TRUE(download_->startTask(param(server.url("/dir/" + name), connections)));
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(recorder.endComplete, 1) << recorder.dump();
    EXPECT_EQ(recorder.endValue, static_cast<int64_t>(body.size()));
    EXPECT_EQ(recorder.totalReported, static_cast<int64_t>(body.size()));
    EXPECT_TRUE(readWhole(dir_ / name) == body);
    EXPECT_FALSE(download_->hasTask());
    // Every later request asks from inside the file to its end.
    const std::vector<std::string> requests = server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].find("Range:"), std::string::npos);
    for (size_t i = 1; i < requests.size(); ++i) {
      const size_t at = requests[i].find("\r\nRange: bytes=");
      ASSERT_NE(at, std::string::npos);
      const long long from = std::stoll(requests[i].substr(at + 15));
      EXPECT_GT(from, 0);
      EXPECT_LT(from, static_cast<long long>(body.size()));
      EXPECT_NE(requests[i].find("-\r\n", at), std::string::npos);
    }
    if (connections == 1) {
      EXPECT_EQ(requests.size(), 1u);
    }
  }
}

TEST_F(EngineTest, StopDetachesAtOnceAndLeavesThePartialFile) {
  const std::string body = randomBytes(8 << 20);
  testing::TestRangeServer server(body, {"", 10});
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
  EXPECT_EQ(fs::file_size(dir_ / "slow.bin"), body.size());
}

TEST_F(EngineTest, AServerThatIgnoresRangesStillGivesTheWholeFile) {
  const std::string body = randomBytes(700001);
  testing::TestRangeServer server(body, {"", 0, true});
  ASSERT_TRUE(download_->startTask(param(server.url("/whole.bin"), 4)));
  ASSERT_TRUE(recorder_.waitForEnd());
  EXPECT_EQ(recorder_.endComplete, 1) << recorder_.dump();
  EXPECT_TRUE(readWhole(dir_ / "whole.bin") == body);
}

TEST_F(EngineTest, ThroughAProxyEveryRequestCarriesTheWholeUrlAndItsRange) {
  const std::string body = randomBytes(600000);
  testing::TestRangeServer proxy(body);
  TaskParam p = param("http://files.invalid/dir/p.bin", 3);
  p.proxy = "127.0.0.1:" + std::to_string(proxy.port());
  ASSERT_TRUE(download_->startTask(p));
  ASSERT_TRUE(recorder_.waitForEnd());
  EXPECT_EQ(recorder_.endComplete, 1) << recorder_.dump();
  EXPECT_TRUE(readWhole(dir_ / "p.bin") == body);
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
    Recorder recorder;
    recorder.fileExistsAnswer = c.answer;
    gRecorder = &recorder;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "f.bin") << "old";
    testing::TestRangeServer server(body);
    ASSERT_TRUE(download_->startTask(param(server.url("/f.bin"), 1)));
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(recorder.endComplete, c.complete ? 1 : 0);
    EXPECT_TRUE(recorder.logged(c.logText));
    EXPECT_EQ(std::count(recorder.kinds.begin(), recorder.kinds.end(), kEventFileExists), 1);
    EXPECT_EQ(readWhole(dir_ / "f.bin"), "old");
    if (c.created) {
      EXPECT_TRUE(readWhole(dir_ / c.created) == body);
    } else {
      EXPECT_FALSE(fs::exists(dir_ / "f(1).bin"));
    }
  }
}

TEST_F(EngineTest, ADispositionNameIsKeptInsideTheDirectory) {
  const std::string body = randomBytes(3000);
  testing::TestRangeServer server(body, {"Content-Disposition: attachment; filename=\"../../escape.bin\"\r\n", 0});
  ASSERT_TRUE(download_->startTask(param(server.url("/get?id=1"), 1)));
  ASSERT_TRUE(recorder_.waitForEnd());
  EXPECT_EQ(recorder_.endComplete, 1);
  EXPECT_TRUE(readWhole(dir_ / "escape.bin") == body);
  EXPECT_FALSE(fs::exists(dir_.parent_path() / "escape.bin"));
}

TEST_F(EngineTest, StartRefusesABusyObjectAndUnknownAddresses) {
  const std::string body = randomBytes(1 << 20);
  testing::TestRangeServer server(body, {"", 5});
  EXPECT_FALSE(download_->startTask(param("gopher://127.0.0.1/x", 1)));
  EXPECT_FALSE(download_->startTask(param("http://127.0.0.1", 1)));
  ASSERT_TRUE(download_->startTask(param(server.url("/busy.bin"), 1)));
  EXPECT_FALSE(download_->startTask(param(server.url("/other.bin"), 1)));
  download_->stopTask();
  ASSERT_TRUE(recorder_.waitForEnd());
  EXPECT_FALSE(fs::exists(dir_ / "other.bin"));
}

TEST_F(EngineTest, RtspIsRecognisedAndFailsWithALogLine) {
  ASSERT_TRUE(download_->startTask(param("rtsp://127.0.0.1/live.rm", 1)));
  ASSERT_TRUE(recorder_.waitForEnd());
  EXPECT_EQ(recorder_.endComplete, 0);
  EXPECT_TRUE(recorder_.logged("不支持的协议"));
}

}  // namespace
}  // namespace dl
