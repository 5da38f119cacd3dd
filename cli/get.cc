// `muxbrisk-cli get`: downloads each URL with the engine, one after another,
// showing progress on a terminal and a line for each retry, and tells by its
// exit status whether every file is complete.
#include "cli/get.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>

#include "cli/command.h"
#include "cli/get_report.h"
#include "downlib/log_text.h"
#include "downlib/resume_record.h"
#include "downlib/task_param.h"
#include "platform/console.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/path.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

// What the task's callbacks report to the waiting command.
struct GetState {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  bool complete = false;
  int64_t total = -1;
  int64_t endValue = 0;
  std::string path;        // GBK
  std::string lastError;   // GBK, the last level-3 line
  int lastCause = dl::kCauseUnknown;  // of the last failed connection
  std::deque<std::string> lines;      // for standard error, UTF-8
  int32_t retryCount = 0;
  int32_t retryWaitMs = 0;
  bool quiet = false;
  bool verbose = false;
};

GetState* gState = nullptr;
std::atomic<bool> gInterrupted{false};

// The cause in English; an unknown one is told by the last error line of the
// log, as the engine wrote it.
std::string reasonOf(int cause, const std::string& lastErrorGbk) {
  if (cause != dl::kCauseUnknown) return dl::causeText(cause);
  if (!lastErrorGbk.empty()) return platform::gbkToUtf8(lastErrorGbk);
  return "the file is incomplete";
}

int onEvent(int kind, const void*, int64_t value, int64_t value2, const dl::DownloadTask* task) {
  std::lock_guard<std::mutex> lock(gState->mutex);
  switch (kind) {
    case dl::kEventTotalSize:
      gState->total = value;
      gState->path = dl::taskLocalPath(task);
      break;
    case dl::kEventRetry:
      if (!gState->quiet) {
        gState->lines.push_back(retryLine(value, gState->retryCount, gState->retryWaitMs,
                                          reasonOf(static_cast<int>(value2), gState->lastError)));
      }
      break;
    case dl::kEventResumed:
      if (!gState->quiet) {
        gState->lines.push_back("continuing " + platform::gbkToUtf8(dl::taskLocalPath(task)) + " from " +
                                std::to_string(value) + " bytes");
      }
      break;
    case dl::kEventResumeRefused:
      if (!gState->quiet) {
        gState->lines.push_back("muxbrisk-cli get: cannot continue: " + std::string(dl::resumeRefusalText(value)) +
                                "; starting over");
      }
      break;
    case dl::kEventConnectionFailed:
      if (value2 != dl::kCauseUnknown) gState->lastCause = static_cast<int>(value2);
      break;
    case dl::kEventTaskEnded:
      gState->done = true;
      gState->complete = value2 == 1;
      gState->endValue = value;
      gState->path = dl::taskLocalPath(task);
      gState->ended.notify_all();
      break;
    default:
      break;
  }
  return dl::kFileExistsRename;  // an existing file is kept: the download gets a new name
}

void onLog(const void*, const char* timestamp, const char* text, int level, const dl::DownloadTask*) {
  std::lock_guard<std::mutex> lock(gState->mutex);
  // A notice (a step down to plain http, parts that could mix versions) is
  // said without -v, and is no error that a failure is told by.
  const bool notice = level == 3 && std::find(std::begin(dl::kNotices), std::end(dl::kNotices), text) != std::end(dl::kNotices);
  if (level == 3 && !notice) gState->lastError = text;
  if (gState->verbose) {
    gState->lines.push_back("[" + std::to_string(level) + "] " + platform::gbkToUtf8(timestamp) + " " +
                            platform::gbkToUtf8(text));
  } else if (notice) {
    gState->lines.push_back("muxbrisk-cli get: warning: " + std::string(text));
  }
}

void onInterrupt() { gInterrupted = true; }

enum class Outcome { complete, failed, stopped };

struct Result {
  Outcome outcome = Outcome::failed;
  int64_t bytes = 0;
  double seconds = 0;
};

// The path as the user will recognise it: without the current directory
// when the command chose that directory itself.
std::string shownPath(const std::string& pathGbk, const std::string& impliedPrefix) {
  if (!impliedPrefix.empty() && pathGbk.starts_with(impliedPrefix))
    return platform::gbkToUtf8(pathGbk.substr(impliedPrefix.size()));
  return platform::gbkToUtf8(pathGbk);
}

// Downloads one URL to its end, a stop, or a failure, and says how it went.
Result downloadOne(const GetRequest& request, const std::string& url) {
  dl::TaskParam param = request.param;
  param.url = platform::utf8ToGbk(url);
  std::string impliedPrefix;
  if (!request.outputFile.empty()) {
    param.localPath = request.outputFile;
  } else if (!request.directory.empty()) {
    param.localPath = request.directory;
  } else {
    impliedPrefix = platform::currentDirectory();
    if (impliedPrefix.empty()) impliedPrefix = ".";
    if (impliedPrefix.back() != platform::kPathSeparator) impliedPrefix += platform::kPathSeparator;
    param.localPath = impliedPrefix;
  }

  GetState state;
  state.quiet = request.quiet;
  state.verbose = request.verbose;
  state.retryCount = param.retryCount;
  state.retryWaitMs = param.retryWaitMs;
  gState = &state;
  param.eventCallback = onEvent;
  param.logCallback = onLog;

  Result result;
  const auto started = Clock::now();
  dl::Download download;
  if (!download.startTask(param)) {
    gState = nullptr;
    err("muxbrisk-cli get: cannot download " + url + ": the downloader cannot start it\n");
    return result;
  }
  const bool showProgress = !request.quiet && platform::isTerminal(platform::Stream::out);
  bool progressShown = false;
  auto lastShown = Clock::now();
  std::unique_lock<std::mutex> lock(state.mutex);
  bool stopped = false;
  for (;;) {
    state.ended.wait_for(lock, std::chrono::milliseconds(100));
    if (!state.lines.empty()) {
      std::string text;
      for (const std::string& line : state.lines) text += line + "\n";
      state.lines.clear();
      lock.unlock();
      if (progressShown) out("\r" + std::string(78, ' ') + "\r");
      progressShown = false;
      err(text);
      lock.lock();
    }
    if (state.done) break;
    if (gInterrupted && !stopped) {
      stopped = true;
      lock.unlock();
      download.stopTask();
      lock.lock();
      continue;
    }
    const auto now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - lastShown).count();
    if (showProgress && !stopped && seconds >= 0.5) {
      const int64_t total = state.total;
      lock.unlock();
      const double speed = static_cast<double>(download.takeRecentBytes()) / seconds;
      out(progressLine(download.receivedBytes(), total, speed));
      progressShown = true;
      lock.lock();
      lastShown = now;
    }
  }
  result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  result.bytes = state.endValue;
  const std::string path = shownPath(state.path, impliedPrefix);
  const std::string reason = reasonOf(state.lastCause, state.lastError);
  const bool complete = state.complete;
  lock.unlock();
  gState = nullptr;
  if (progressShown) out("\r" + std::string(78, ' ') + "\r");
  if (complete) {
    result.outcome = Outcome::complete;
    if (!request.quiet) out(savedLine(path, result.bytes, result.seconds) + "\n");
  } else if (stopped) {
    result.outcome = Outcome::stopped;
    err("muxbrisk-cli get: stopped after " + std::to_string(result.bytes) + " bytes; the partial file stays at " +
        path + "\n");
    err("muxbrisk-cli get: to continue, run the same command with -c\n");
  } else {
    err("muxbrisk-cli get: cannot download " + url + ": " + reason + "\n");
  }
  return result;
}

}  // namespace

int runGet(const std::vector<std::string>& args) {
  std::string error;
  const std::optional<GetRequest> request = readGetRequest(args, error);
  if (!request) return usageError("get", error);

  gInterrupted = false;
  platform::onInterrupt(onInterrupt);
  const auto started = Clock::now();
  int saved = 0, failed = 0;
  int64_t bytes = 0;
  for (const std::string& url : request->urls) {
    const Result r = downloadOne(*request, url);
    if (r.outcome == Outcome::stopped) return kInterrupted;
    if (r.outcome == Outcome::complete) {
      ++saved;
      bytes += r.bytes;
    } else {
      ++failed;
    }
    if (gInterrupted) return kInterrupted;
  }
  if (request->urls.size() > 1 && !request->quiet) {
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    out(summaryLine(saved, failed, bytes, seconds) + "\n");
  }
  return failed == 0 ? kSuccess : kFailure;
}

}  // namespace cli
