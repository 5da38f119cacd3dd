#include "tests/download/download_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <random>

#include "downlib/task_param.h"
#include "platform/encoding.h"
#include "platform/path.h"

namespace dltest {
namespace {

// The callbacks carry no pointer of ours: one run at a time records here.
std::mutex recordMutex;
std::condition_variable recordEnded;
DownloadRun* recording = nullptr;

void onLog(const void*, const char*, const char* text, int level, const dl::DownloadTask*) {
  std::lock_guard lock(recordMutex);
  if (recording) recording->log.push_back({level, text});
}

int onEvent(int kind, const void*, int64_t value, int64_t value2, const dl::DownloadTask*) {
  std::lock_guard lock(recordMutex);
  if (!recording) return 0;
  // Bytes arrive in many small events; one is enough to know they came.
  if (kind != dl::kEventBytesReceived || recording->count(kind) == 0) recording->events.push_back(kind);
  if (kind == dl::kEventTotalSize) recording->totalSize = value;
  if (kind == dl::kEventTaskEnded) {
    recording->ended = true;
    recording->complete = value2 == 1;
    recording->endValue = value;
    recordEnded.notify_all();
  }
  return 0;
}

std::string gbkPath(const std::filesystem::path& p) {
  const std::u8string u = p.u8string();
  return platform::utf8ToGbk(std::string(u.begin(), u.end()));
}

}  // namespace

bool DownloadRun::logged(std::string_view text, int level) const {
  return std::any_of(log.begin(), log.end(), [&](const LogLine& l) { return l.level == level && l.text == text; });
}

bool DownloadRun::loggedFailure() const {
  return std::any_of(log.begin(), log.end(), [](const LogLine& l) { return l.level == 3; });
}

int DownloadRun::count(int kind) const { return static_cast<int>(std::count(events.begin(), events.end(), kind)); }

std::string DownloadRun::logText() const {
  std::string text;
  for (const auto& l : log) text += std::to_string(l.level) + " " + platform::gbkToUtf8(l.text) + "\n";
  text += "events:";
  for (int kind : events) text += " " + std::to_string(kind);
  text += "; end value " + std::to_string(endValue) + ", total " + std::to_string(totalSize) + "\n";
  return text;
}

DownloadRun runDownload(const RunOptions& options) {
  DownloadRun run;
  dl::TaskParam param;
  param.url = options.url;
  param.localPath = gbkPath(options.directory) + platform::kPathSeparator;
  param.connectionCount = options.connections;
  param.speedLimit = options.speedLimit;
  param.connectTimeout = options.connectTimeoutMs;
  param.receiveTimeout = options.receiveTimeoutMs;
  param.sendTimeout = options.receiveTimeoutMs;
  param.retryCount = options.retries;
  param.retryWaitMs = options.retryWaitMs;
  param.proxy = options.proxy;
  param.logCallback = onLog;
  param.eventCallback = onEvent;

  const auto began = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(recordMutex);
    recording = &run;
  }
  {
    dl::Download download;
    run.started = download.startTask(param);
    if (run.started) {
      std::unique_lock lock(recordMutex);
      recordEnded.wait_for(lock, options.allowed, [&] { return run.ended; });
    }
    if (!run.ended) download.stopTask();
  }
  if (run.started && !run.ended) {
    // A stopped task still reports its end; wait for it so that nothing
    // writes into this run once it is returned.
    std::unique_lock lock(recordMutex);
    recordEnded.wait_for(lock, std::chrono::seconds(30), [&] { return run.ended; });
    run.ended = false;
    run.complete = false;
  }
  {
    std::lock_guard lock(recordMutex);
    recording = nullptr;
  }
  run.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
  return run;
}

TestDirectory::TestDirectory() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "-" + test->name();
  std::replace(name.begin(), name.end(), '/', '-');
  path_ = std::filesystem::temp_directory_path() /
          ("muxbrisk-dl-" + name + "-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(path_);
}

TestDirectory::~TestDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TestDirectory::fileNames() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(path_))
    if (e.is_regular_file()) names.push_back(e.path().lexically_relative(path_).generic_string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace dltest
