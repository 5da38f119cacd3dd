/*
 * Collects what one download task's event and log callbacks report, so that a test can wait for
 * the end and inspect it, with helpers for random test bodies and reading files back. The
 * callbacks are static and write into the recorder that current() points to, so a test sets that
 * pointer before the task starts. Each member is read and written under mutex, and changed is
 * signalled when the task ends.
 */
#pragma once
// What the callbacks of one download task saw, for the FTP and MMS suites:
// the event kinds, the log lines with their levels, the end.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "downlib/task_param.h"
#include "platform/encoding.h"

namespace dl::testing {

struct TaskRecorder {
  struct Line {
    int level;
    std::string text;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> kinds;
  std::vector<Line> logs;
  bool ended = false;
  // Both stay -1 until kEventTaskEnded brings its value and value2.
  int64_t endValue = -1;
  int64_t endComplete = -1;

  // One process-wide slot, so only one task at a time can be recorded.
  static TaskRecorder*& current() {
    static TaskRecorder* recorder = nullptr;
    return recorder;
  }
  static int onEvent(int kind, const void*, int64_t value, int64_t value2, const DownloadTask*) {
    TaskRecorder* r = current();
    std::lock_guard<std::mutex> lock(r->mutex);
    r->kinds.push_back(kind);
    // Only the end wakes waiters; every other kind is just appended.
    if (kind == kEventTaskEnded) {
      r->ended = true;
      r->endValue = value;
      r->endComplete = value2;
      r->changed.notify_all();
    }
    // For kEventFileExists, 0 is kFileExistsRename.
    return 0;
  }
  static void onLog(const void*, const char*, const char* text, int level, const DownloadTask*) {
    TaskRecorder* r = current();
    std::lock_guard<std::mutex> lock(r->mutex);
    r->logs.push_back({level, text});
  }

  bool waitForEnd(int seconds = 120) {
    std::unique_lock<std::mutex> lock(mutex);
    // False when the end has not come within `seconds`.
    return changed.wait_for(lock, std::chrono::seconds(seconds), [this] { return ended; });
  }
  // The first line that contains `text` (GBK): its level, -1 when none.
  int levelOf(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const Line& l : logs) {
      if (l.text.find(text) != std::string::npos) return l.level;
    }
    return -1;
  }
  bool logged(const std::string& text) { return levelOf(text) >= 0; }
  // How many lines are exactly `text`.
  int countExact(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    int n = 0;
    for (const Line& l : logs) n += l.text == text ? 1 : 0;
    return n;
  }
  std::string dump() {
    std::lock_guard<std::mutex> lock(mutex);
    std::string text = "events:";
    for (int k : kinds) {
      // Byte-count events are left out, since there can be many of them.
      if (k != kEventBytesReceived) text += " " + std::to_string(k);
    }
    // Texts are converted from GBK to UTF-8 so that they read correctly when printed.
    for (const Line& l : logs) text += "\n" + std::to_string(l.level) + " " + platform::gbkToUtf8(l.text);
    return text;
  }
};

inline std::string randomBytes(size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  // The same seed always gives the same bytes, so a body can be rebuilt to compare with a
  // downloaded file.
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

inline std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace dl::testing
