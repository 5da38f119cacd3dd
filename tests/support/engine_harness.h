#pragma once
// The download engine's test harness, shared by the engine, FTP, MMS, fault
// and `get` suites: a scratch folder per test, a task builder, and the
// recorder of what one task's callbacks saw (the event kinds, the log lines
// with their levels, the end).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "downlib/task_param.h"
#include "downlib/transport.h"

namespace testsupport {

// A fresh empty folder in the temporary folder, named after the running
// test ("muxbrisk-PREFIX-SUITE-TEST-NUMBER"), removed with everything in it
// when the object goes.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view prefix = "dl");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The regular files inside, by path relative to the folder, sorted.
  std::vector<std::string> fileNames() const;
  // Removes everything inside.
  void clear() const;

 private:
  std::filesystem::path path_;
};

// What the callbacks of one download task saw: the task's callerData is its
// recorder, so tasks that run at once each record their own.
struct TaskRecorder {
  struct Line {
    int level;
    std::string text;  // GBK, as the engine gives it
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> kinds;  // dl::EventKind values, in order
  std::vector<Line> logs;
  int64_t totalSize = -1;  // kEventTotalSize's value, when it came
  bool ended = false;      // kEventTaskEnded came
  int64_t endValue = -1;   // kEventTaskEnded's value and completeness flag
  int64_t endComplete = -1;
  int fileExistsAnswer = dl::kFileExistsRename;  // the answer to kEventFileExists
  int64_t resumedBytes = -1;  // kEventResumed's value, when it came
  int64_t resumeRefusal = 0;  // kEventResumeRefused's value, when it came
  // Each kEventRetryWait: the wait and what the server asked for (ms).
  std::vector<std::pair<int64_t, int64_t>> retryWaits;
  std::string written;        // the bytes that reached the file, at their positions (listenToBytes)
  int64_t bytesReported = 0;  // the values of kEventBytesReceived, summed
  // The threads the log and event callbacks came on (kEventFileExists
  // aside), and those the written callback came on.
  std::set<std::thread::id> callbackThreads, writingThreads;

  // Makes `p`'s callbacks report to this recorder.
  void listenTo(dl::TaskParam& p);
  // As listenTo, and the bytes that reach the file are kept in `written`.
  void listenToBytes(dl::TaskParam& p);

  // Waits for kEventTaskEnded; false when it did not come within `limit`.
  bool waitForEnd(std::chrono::seconds limit = std::chrono::seconds(120));
  // The first line that contains `text` (GBK): its level, -1 when none.
  int levelOf(const std::string& text);
  bool logged(const std::string& text) { return levelOf(text) >= 0; }
  // How many lines are exactly `text`.
  int countExact(const std::string& text);
  int count(int kind);
  // The event kinds (without kEventBytesReceived) and the log, UTF-8, for a
  // failure message.
  std::string dump();
};

// A task for `url` into `folder` over `connections` connections, reporting
// to `recorder`. Retries and time-outs are the suite's.
dl::TaskParam engineTask(const std::string& url, const std::filesystem::path& folder, int connections,
                         TaskRecorder& recorder);

// `p` reporting to `recorder`: for a case that keeps a recorder of its own.
dl::TaskParam reportingTo(TaskRecorder& recorder, dl::TaskParam p);

// A gtest fixture for the engine's suites: the recorder of the suite's
// tasks, a scratch folder and a Download.
class EngineSuite : public ::testing::Test {
 protected:
  explicit EngineSuite(std::string_view prefix) : dir_(prefix) {}
  void TearDown() override { download_.reset(); }
  // Runs one task that reports to recorder_ to its end; true when it
  // completed.
  bool run(const dl::TaskParam& p) {
    EXPECT_EQ(p.callerData, &recorder_);
    EXPECT_TRUE(download_->startTask(p));
    EXPECT_TRUE(recorder_.waitForEnd());
    return recorder_.endComplete == 1;
  }

  TaskRecorder recorder_;
  ScratchFolder dir_;
  std::unique_ptr<dl::Download> download_ = std::make_unique<dl::Download>();
};

// The services a transport step needs, recorded: for a step run without a
// task (a connect, a proxy's tunnel).
class RecordingContext : public dl::ConnectionContext {
 public:
  RecordingContext() {
    param_.connectTimeout = 5000;
    param_.receiveTimeout = 5000;
    param_.sendTimeout = 5000;
  }
  const dl::TaskParam& params() const override { return param_; }
  void log(int level, std::string text) override { logs.push_back(std::to_string(level) + " " + text); }
  void noteCause(int cause) override { causes.push_back(cause); }
  bool stopRequested() const override { return false; }
  void countReceived(int64_t) override {}
  int64_t totalSize() const override { return -1; }
  void refuseCompletion(std::string) override {}
  std::vector<std::string> logs;  // "LEVEL text", GBK
  std::vector<int> causes;

 private:
  dl::TaskParam param_;
};

// Whether this system's environment tells variable names apart by case.
// Windows does not: there HTTP_PROXY and http_proxy are one variable, for
// curl as for the engine.
bool environmentNamesTellCase();

// Bytes from a seeded generator: the same seed gives the same bytes.
std::string randomBytes(size_t size, unsigned seed);
// A file's bytes; empty when it cannot be read.
std::string readWhole(const std::filesystem::path& path);

}  // namespace testsupport
