/*
 * Provides the shared pieces of the engine suites: a per-test temporary folder, a recorder that
 * the engine's plain function callbacks fill through the task's callerData pointer, and helpers
 * that build tasks and test data. engineTask and reportingTo attach a TaskParam to a recorder
 * through listenTo. The engine then calls recordEvent, recordLog and, after listenToBytes,
 * recordWritten on its own threads, each under the recorder's mutex. waitForEnd blocks on the
 * condition variable that the task-ended event signals, and the query methods then read the same
 * fields under the same mutex.
 */
#include "tests/support/engine_harness.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <thread>

#include "platform/encoding.h"
#include "platform/environment.h"
#include "platform/path.h"

namespace testsupport {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(std::string_view prefix) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // Suite and test names are joined, and the replace below turns the '/' of parameterized names
  // into '-' so the result stays one folder level.
  std::string name = test ? std::string(test->test_suite_name()) + "-" + test->name() : "outside-a-test";
  std::replace(name.begin(), name.end(), '/', '-');
  // A number from std::random_device is appended, giving names like muxbrisk-dl-Suite-Case-12345,
  // so two folders with one prefix in one test are unlikely to collide.
  path_ = fs::temp_directory_path() /
          ("muxbrisk-" + std::string(prefix) + "-" + name + "-" + std::to_string(std::random_device{}()));
  fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::fileNames() const {
  std::vector<std::string> names;
  // Only regular files are listed, so empty subfolders never show, and generic_string writes '/'
  // separators on every platform.
  for (const auto& e : fs::recursive_directory_iterator(path_))
    if (e.is_regular_file()) names.push_back(e.path().lexically_relative(path_).generic_string());
  // Sorting removes any dependence on the directory iterator's order.
  std::sort(names.begin(), names.end());
  return names;
}

void ScratchFolder::clear() const {
  // Unlike the destructor, this uses the throwing overloads, so a failure surfaces in the test;
  // the folder is then recreated empty.
  fs::remove_all(path_);
  fs::create_directories(path_);
}

namespace {

// The void* is the recorder that listenTo stored; every field is written under its mutex because
// callbacks arrive on engine threads while the test reads.
int recordEvent(void* recorder, int kind, const void*, int64_t value, int64_t value2, const dl::DownloadTask*) {
  TaskRecorder* const r = static_cast<TaskRecorder*>(recorder);
  std::lock_guard<std::mutex> lock(r->mutex);
  r->kinds.push_back(kind);
  // The file-exists event is kept out of callbackThreads; every other event and every log line add
  // their thread.
  if (kind != dl::kEventFileExists) r->callbackThreads.insert(std::this_thread::get_id());
  if (kind == dl::kEventTotalSize) r->totalSize = value;
  if (kind == dl::kEventResumed) r->resumedBytes = value;
  if (kind == dl::kEventResumeRefused) r->resumeRefusal = value;
  if (kind == dl::kEventRetryWait) r->retryWaits.push_back({value, value2});
  if (kind == dl::kEventBytesReceived) r->bytesReported += value;
  // Only the file-exists event returns something other than 0: the preset answer becomes the
  // callback's result.
  if (kind == dl::kEventFileExists) return r->fileExistsAnswer;
  if (kind == dl::kEventTaskEnded) {
    r->ended = true;
    r->endValue = value;
    r->endComplete = value2;
    // waitForEnd's predicate rechecks ended, so a notification sent before the wait starts is not
    // lost.
    r->changed.notify_all();
  }
  return 0;
}

void recordLog(void* recorder, const void*, const char*, const char* text, int level, const dl::DownloadTask*) {
  TaskRecorder* const r = static_cast<TaskRecorder*>(recorder);
  std::lock_guard<std::mutex> lock(r->mutex);
  r->logs.push_back({level, text});
  r->callbackThreads.insert(std::this_thread::get_id());
}

// Rebuilds the file in memory by position, so pieces written in any order land in place: 4 bytes
// at 10 into an empty string resize it to 14, leaving bytes 0..9 as '\0' until written.
void recordWritten(void* recorder, int64_t position, std::string_view bytes) {
  TaskRecorder* const r = static_cast<TaskRecorder*>(recorder);
  std::lock_guard<std::mutex> lock(r->mutex);
  r->writingThreads.insert(std::this_thread::get_id());
  const size_t at = static_cast<size_t>(position);
  if (r->written.size() < at + bytes.size()) r->written.resize(at + bytes.size());
  r->written.replace(at, bytes.size(), bytes);
}

}  // namespace

void TaskRecorder::listenTo(dl::TaskParam& p) {
  p.callerData = this;
  p.eventCallback = recordEvent;
  p.logCallback = recordLog;
}

void TaskRecorder::listenToBytes(dl::TaskParam& p) {
  listenTo(p);
  p.writtenCallback = recordWritten;
}

bool TaskRecorder::waitForEnd(std::chrono::seconds limit) {
  std::unique_lock<std::mutex> lock(mutex);
  // Returns true at once if ended was set before this call, and false only when the limit passes
  // with ended still false.
  return changed.wait_for(lock, limit, [this] { return ended; });
}

int TaskRecorder::levelOf(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex);
  for (const Line& l : logs) {
    // A substring match over lines in arrival order, so the first matching line's level is
    // returned.
    if (l.text.find(text) != std::string::npos) return l.level;
  }
  return -1;
}

int TaskRecorder::countExact(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex);
  return static_cast<int>(std::count_if(logs.begin(), logs.end(), [&](const Line& l) { return l.text == text; }));
}

int TaskRecorder::count(int kind) {
  std::lock_guard<std::mutex> lock(mutex);
  return static_cast<int>(std::count(kinds.begin(), kinds.end(), kind));
}

std::string TaskRecorder::dump() {
  std::lock_guard<std::mutex> lock(mutex);
  std::string text = "events:";
  for (int k : kinds) {
    // Bytes-received events are skipped so the list shows only the other kinds.
    if (k != dl::kEventBytesReceived) text += " " + std::to_string(k);
  }
  // Log text is stored as GBK and converted to UTF-8 for the failure message.
  for (const Line& l : logs) text += "\n" + std::to_string(l.level) + " " + platform::gbkToUtf8(l.text);
  return text;
}

dl::TaskParam engineTask(const std::string& url, const fs::path& folder, int connections, TaskRecorder& recorder) {
  // The engine takes GBK paths.
  const std::u8string utf8 = folder.u8string();
  dl::TaskParam p;
  p.url = url;
  // The char8_t bytes are copied into a std::string for the converter, and a path separator is
  // appended after the folder.
  p.localPath = platform::utf8ToGbk(std::string(utf8.begin(), utf8.end())) + platform::kPathSeparator;
  p.connectionCount = connections;
  recorder.listenTo(p);
  return p;
}

// Takes p by value and returns the copy with the recorder's callbacks set.
dl::TaskParam reportingTo(TaskRecorder& recorder, dl::TaskParam p) {
  recorder.listenTo(p);
  return p;
}

bool environmentNamesTellCase() {
  // Sets the probe under an upper-case name and reads it under the lower-case one: finding "set"
  // means both names are one variable, so the result is false.
  platform::setEnvironment("MUXBRISK_CASE_PROBE", "set");
  const bool tellCase = platform::environmentValue("muxbrisk_case_probe").value_or("") != "set";
  // Sets the probe back to an empty string.
  platform::setEnvironment("MUXBRISK_CASE_PROBE", "");
  return tellCase;
}

std::string randomBytes(size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  // The low 8 bits of each output are kept; std::mt19937's sequence is fixed by the standard, so a
  // seed gives the same bytes on every platform.
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Binary mode keeps newline translation from altering bytes; a file that cannot be opened gives
  // an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
