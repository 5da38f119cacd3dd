// `muxbrisk-cli get`: downloads each URL with the engine, one after another,
// showing progress on a terminal and a line for each retry, and tells by its
// exit status whether every file is complete.
#include "cli/get.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>

#include "cli/command.h"
#include "cli/get_report.h"
#include "cli/get_status.h"
#include "core/shell_syntax.h"
#include "downlib/log_text.h"
#include "downlib/resume_record.h"
#include "downlib/task_param.h"
#include "platform/console.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/fs_path.h"
#include "platform/output_file.h"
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
  // The last retry line and when it was said: several connections that
  // fail alike say it once.
  std::string lastRetry;
  Clock::time_point lastRetryAt{};
  bool quiet = false;
  bool verbose = false;
  bool alreadyComplete = false;  // -c found the file whole: nothing fetched
  int64_t resumedFrom = 0;       // bytes an earlier run left, not fetched by this one
};

GetState* gState = nullptr;
std::atomic<bool> gInterrupted{false};

// The cause in English; an unknown one is told by the last error line of the
// log, as the engine wrote it.
std::string reasonOf(int cause, const std::string& lastErrorGbk) {
  // A file that cannot be created: the log line carries the system's reason.
  if (cause == dl::kCauseCannotCreateFile && !lastErrorGbk.empty()) return platform::gbkToUtf8(lastErrorGbk);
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
        std::string line = retryLine(value, gState->retryCount, gState->retryWaitMs,
                                     reasonOf(static_cast<int>(value2), gState->lastError));
        const auto now = Clock::now();
        if (line != gState->lastRetry || now - gState->lastRetryAt > std::chrono::milliseconds(gState->retryWaitMs)) {
          gState->lines.push_back(line);
          gState->lastRetry = std::move(line);
          gState->lastRetryAt = now;
        }
      }
      break;
    case dl::kEventResumed:
      gState->resumedFrom = value;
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
    case dl::kEventAlreadyComplete:
      gState->alreadyComplete = true;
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
  int status = kFailure;  // the exit status a failure gives
  int64_t bytes = 0;
  double seconds = 0;
};

// The URL as it may be shown: a password in it is masked, as the log masks
// the FTP PASS command.
std::string shownUrl(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const size_t hostFrom = scheme + 3;
  const size_t slash = url.find('/', hostFrom);
  const size_t at = url.substr(0, slash).rfind('@');
  if (at == std::string::npos || at < hostFrom) return url;
  const size_t colon = url.find(':', hostFrom);
  if (colon == std::string::npos || colon > at) return url;
  return url.substr(0, colon + 1) + "******" + url.substr(at);
}

// An argument as the platform's shell reads it back unchanged.
std::string shellWord(const std::string& utf8) {
  return platform::gbkToUtf8(core::quoteValue(platform::utf8ToGbk(utf8), core::nativeShell(),
                                              core::QuoteContext::none, false));
}

// The command that continues the download of `url` in `finalPath` (UTF-8,
// as shown): the options given, -c, the file and the URL (its password
// masked).
std::string continuingCommand(const GetRequest& request, const std::string& finalPath, const std::string& url) {
  std::string line = "muxbrisk-cli get";
  for (const std::string& a : request.repeated) line += " " + shellWord(a);
  line += " -c -o " + shellWord(finalPath) + " " + shellWord(shownUrl(url));
  if (url != shownUrl(url)) line += "   (with your password in place of ******)";
  return line;
}

// Copies the file to standard output in pieces; false when it cannot be
// read.
bool copyToStandardOutput(const std::string& pathGbk) {
  std::ifstream in(platform::fsPath(pathGbk), std::ios::binary);
  if (!in) return false;
  std::string buffer(1 << 20, '\0');
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const std::streamsize n = in.gcount();
    if (n > 0) platform::writeConsole(platform::Stream::out, std::string_view(buffer.data(), static_cast<size_t>(n)));
  }
  return in.eof();
}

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
  param.endOnPermanentFailure = true;
  param.englishLog = true;
  // A partial file of the URL with its record is continued also without
  // -c, as aria2c continues one with its control file.
  param.continueFound = true;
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
    err("muxbrisk-cli get: cannot download " + shownUrl(url) + ": the downloader cannot start it\n");
    return result;
  }
  // Progress goes where curl and wget put it, on standard error, and only
  // when that is a terminal.
  const bool showProgress = !request.quiet && platform::isTerminal(platform::Stream::err);
  size_t progressShown = 0;  // the width of the progress line on the terminal, 0 when none
  auto lastShown = Clock::now();
  SpeedMeter meter;
  std::unique_lock<std::mutex> lock(state.mutex);
  bool stopped = false;
  for (;;) {
    state.ended.wait_for(lock, std::chrono::milliseconds(100));
    if (!state.lines.empty()) {
      std::string text;
      for (const std::string& line : state.lines) text += line + "\n";
      state.lines.clear();
      lock.unlock();
      if (progressShown > 0) err("\r" + std::string(progressShown, ' ') + "\r");
      progressShown = 0;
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
    if (showProgress && !stopped) {
      const int64_t total = state.total;
      const int64_t earlier = state.resumedFrom;
      lock.unlock();
      const int64_t received = download.receivedBytes();
      // The speed counts this run's bytes only, not what a continued
      // download had before.
      meter.add(std::chrono::duration<double>(now - started).count(), received - earlier);
      if (now - lastShown >= std::chrono::milliseconds(500)) {
        const int columns = platform::terminalColumns(platform::Stream::err);
        const std::string line = progressLine(received, total, meter.bytesPerSecond(), columns);
        // A shorter line than the last leaves nothing of it behind.
        const size_t width = line.size() - 1;
        const size_t room = columns > 1 ? static_cast<size_t>(columns - 1) : 0;
        const size_t blank = std::min(progressShown, room);
        err(line + std::string(blank > width ? blank - width : 0, ' '));
        progressShown = std::max(width, std::min(progressShown, room));
        lastShown = now;
      }
      lock.lock();
    }
  }
  result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  // This run's bytes only: the speed of a continued download is its own.
  result.bytes = state.endValue - (state.alreadyComplete ? 0 : state.resumedFrom);
  const std::string path = shownPath(state.path, impliedPrefix);
  const std::string reason = reasonOf(state.lastCause, state.lastError);
  const bool complete = state.complete;
  const bool alreadyComplete = state.alreadyComplete;
  const std::string localPath = state.path;
  result.status = getExitStatusOf(state.lastCause);
  lock.unlock();
  gState = nullptr;
  if (progressShown > 0) err("\r" + std::string(progressShown, ' ') + "\r");
  if (request.toStandardOutput) {
    // The temporary file goes whatever the end: standard output cannot be
    // continued.
    bool copied = false;
    if (complete) copied = copyToStandardOutput(localPath);
    platform::deleteFile(localPath);
    platform::deleteFile(dl::resumeRecordPathOfPartial(localPath));
    if (complete && copied) {
      result.outcome = Outcome::complete;
      if (!request.quiet) err(savedLine("standard output", result.bytes, result.seconds) + "\n");
    } else if (stopped) {
      result.outcome = Outcome::stopped;
      result.status = kInterrupted;
    } else {
      err("muxbrisk-cli get: cannot download " + shownUrl(url) + ": " +
          (complete ? std::string("cannot read the temporary file") : reason) + "\n");
      if (complete) result.status = getExitStatusOf(dl::kCauseCannotWriteFile);
    }
    return result;
  }
  const std::string suffix = dl::partialPath("");
  const bool partialLeft = localPath.ends_with(suffix) && platform::existingFileSize(localPath).has_value();
  const std::string finalPath = partialLeft ? localPath.substr(0, localPath.size() - suffix.size()) : localPath;
  if (complete && alreadyComplete) {
    result.outcome = Outcome::complete;
    if (!request.quiet) out(path + " is already complete (" + humanBytes(static_cast<double>(result.bytes)) +
                            "); nothing was fetched\n");
    result.bytes = 0;  // none fetched in this run
  } else if (complete) {
    result.outcome = Outcome::complete;
    std::string line = savedLine(path, result.bytes, result.seconds);
    // A continued file names its whole size as well as this run's bytes.
    if (state.resumedFrom > 0) {
      line.insert(line.find(" (", 6 + path.size() - 1) + 2,
                  humanBytes(static_cast<double>(state.endValue)) + " file, ");
    }
    if (!request.quiet) out(line + "\n");
  } else if (stopped) {
    result.outcome = Outcome::stopped;
    result.status = kInterrupted;
    err("muxbrisk-cli get: interrupted after " + std::to_string(result.bytes) + " bytes; the partial file stays at " +
        path + "\n");
    err("muxbrisk-cli get: to continue, run: " + continuingCommand(request, shownPath(finalPath, impliedPrefix), url) + "\n");
  } else {
    err("muxbrisk-cli get: cannot download " + shownUrl(url) + ": " + reason + "\n");
    if (partialLeft) {
      err("muxbrisk-cli get: the partial file stays at " + path + "; to continue, run: " +
          continuingCommand(request, shownPath(finalPath, impliedPrefix), url) + "\n");
    }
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
  int status = kSuccess;
  int64_t bytes = 0;
  for (const std::string& url : request->urls) {
    const Result r = downloadOne(*request, url);
    if (r.outcome == Outcome::stopped) return kInterrupted;
    if (r.outcome == Outcome::complete) {
      ++saved;
      bytes += r.bytes;
    } else {
      ++failed;
      status = r.status;
    }
    if (gInterrupted) return kInterrupted;
  }
  if (request->urls.size() > 1 && !request->quiet) {
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    out(summaryLine(saved, failed, bytes, seconds) + "\n");
  }
  return status;
}

}  // namespace cli
