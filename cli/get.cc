// `muxbrisk-cli get`: downloads each URL with the engine, one after another
// or -j at once, showing progress on a terminal and a line for each retry,
// and tells by its exit status whether every file is complete or why not.
#include "cli/get.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "cli/command.h"
#include "cli/get_report.h"
#include "cli/get_status.h"
#include "cli/interrupt.h"
#include "cli/netrc.h"
#include "core/shell_syntax.h"
#include "downlib/connection_pool.h"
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

// What the task's callbacks report to the command, on the thread that runs
// the task.
struct GetState {
  std::mutex mutex;
  bool complete = false;
  int64_t total = -1;
  int64_t endValue = 0;
  std::string path;        // GBK
  std::string lastError;   // GBK, the last level-3 line
  int lastCause = dl::kCauseUnknown;  // of the last failed connection
  std::deque<std::string> lines;      // for standard error, UTF-8
  int32_t retryCount = 0;
  // The wait before the retry that is said next, and what the server asked
  // for (ms; -1 for nothing).
  int64_t retryWaitMs = 0;
  int64_t serverWaitMs = -1;
  // The last retry line and when it was said: several connections that
  // fail alike say it once.
  std::string lastRetry;
  Clock::time_point lastRetryAt{};
  bool quiet = false;
  bool verbose = false;
  bool alreadyComplete = false;  // -c found the file whole: nothing fetched
  int64_t resumedFrom = 0;       // bytes an earlier run left, not fetched by this one
  std::string impliedPrefix;     // GBK: the folder paths are shown without (shownPath)
  // -o -: the next position standard output takes; bytes that come after a
  // gap wait in the file until the download is complete.
  std::atomic<int64_t> streamed{0};
};

// Standard error on a terminal, shared by the downloads that run at once:
// a line said there first clears the progress line, which comes back with
// the next progress.
class Terminal {
 public:
  void say(platform::Stream stream, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    clearLocked();
    if (stream == platform::Stream::out) {
      out(text);
    } else {
      err(text);
    }
  }
  // `line` starts with "\r"; a shorter line than the last leaves nothing of
  // it behind.
  void progress(const std::string& line, int columns) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t width = line.size() - 1;
    const size_t room = columns > 1 ? static_cast<size_t>(columns - 1) : 0;
    const size_t blank = std::min(shown_, room);
    err(line + std::string(blank > width ? blank - width : 0, ' '));
    shown_ = std::max(width, std::min(shown_, room));
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    clearLocked();
  }

 private:
  void clearLocked() {
    if (shown_ > 0) err("\r" + std::string(shown_, ' ') + "\r");
    shown_ = 0;
  }
  std::mutex mutex_;
  size_t shown_ = 0;  // the width of the progress line on the terminal, 0 when none
};

// What the downloads of one run share: the request, the terminal they
// write to, the bytes they have received so far, and the stop asked for.
struct GetRun {
  const GetRequest& request;
  Terminal terminal;
  std::atomic<int64_t> bytes{0};
  const std::atomic<bool>& interrupted;
};

// The cause in English; an unknown one is told by the last error line of the
// log, as the engine wrote it.
std::string reasonOf(int cause, const std::string& lastErrorGbk) {
  // The log line carries the system's own reason for these: a file that
  // cannot be created, a certificate refused, a handshake that failed.
  const bool saidInTheLog = cause == dl::kCauseCannotCreateFile || cause == dl::kCauseCertificateRefused ||
                            cause == dl::kCauseTlsFailed || cause == dl::kCauseChecksumMismatch;
  if (saidInTheLog && !lastErrorGbk.empty()) return platform::gbkToUtf8(lastErrorGbk);
  if (cause != dl::kCauseUnknown) return dl::causeText(cause);
  if (!lastErrorGbk.empty()) return platform::gbkToUtf8(lastErrorGbk);
  return "the file is incomplete";
}

// The path as the user will recognise it: without the current directory
// when the command chose that directory itself.
std::string shownPath(const std::string& pathGbk, const std::string& impliedPrefix) {
  if (!impliedPrefix.empty() && pathGbk.starts_with(impliedPrefix))
    return platform::gbkToUtf8(pathGbk.substr(impliedPrefix.size()));
  return platform::gbkToUtf8(pathGbk);
}

int onEvent(void* callerData, int kind, const void*, int64_t value, int64_t value2, const dl::DownloadTask* task) {
  GetState* const state = static_cast<GetState*>(callerData);
  std::lock_guard<std::mutex> lock(state->mutex);
  switch (kind) {
    case dl::kEventTotalSize:
      state->total = value;
      state->path = dl::taskLocalPath(task);
      break;
    case dl::kEventRetryWait:
      state->retryWaitMs = value;
      state->serverWaitMs = value2;
      break;
    case dl::kEventRetry:
      if (!state->quiet) {
        std::string line = retryLine(value, state->retryCount, state->retryWaitMs, state->serverWaitMs,
                                     reasonOf(static_cast<int>(value2), state->lastError));
        const auto now = Clock::now();
        // Connections that fail alike wait a little differently: the same
        // retry for the same cause is said once.
        std::string key = std::to_string(value) + " " + std::to_string(value2) + " " + state->lastError;
        if (key != state->lastRetry || now - state->lastRetryAt > std::chrono::milliseconds(state->retryWaitMs)) {
          state->lines.push_back(line);
          state->lastRetry = std::move(key);
          state->lastRetryAt = now;
        }
      }
      break;
    case dl::kEventResumed:
      state->resumedFrom = value;
      if (!state->quiet) {
        state->lines.push_back("continuing " + shownPath(dl::taskLocalPath(task), state->impliedPrefix) + " from " +
                                std::to_string(value) + " bytes");
      }
      break;
    case dl::kEventResumeRefused:
      if (!state->quiet) {
        state->lines.push_back("muxbrisk-cli get: cannot continue: " + std::string(dl::resumeRefusalText(value)) +
                                "; starting over");
      }
      break;
    case dl::kEventChecksumFailed:
      state->lastCause = dl::kCauseChecksumMismatch;
      break;
    case dl::kEventAlreadyComplete:
      state->alreadyComplete = true;
      break;
    case dl::kEventConnectionFailed:
      if (value2 != dl::kCauseUnknown) state->lastCause = static_cast<int>(value2);
      break;
    case dl::kEventTaskEnded:
      state->complete = value2 == 1;
      state->endValue = value;
      state->path = dl::taskLocalPath(task);
      break;
    default:
      break;
  }
  return dl::kFileExistsRename;  // an existing file is kept: the download gets a new name
}

void onLog(void* callerData, const void*, const char* timestamp, const char* text, int level,
           const dl::DownloadTask*) {
  GetState* const state = static_cast<GetState*>(callerData);
  std::lock_guard<std::mutex> lock(state->mutex);
  // A notice (a step down to plain http, parts that could mix versions) is
  // said without -v, and is no error that a failure is told by.
  const bool notice = level == 3 && std::find(std::begin(dl::kNotices), std::end(dl::kNotices), text) != std::end(dl::kNotices);
  if (level == 3 && !notice) state->lastError = text;
  if (state->verbose) {
    state->lines.push_back("[" + std::to_string(level) + "] " + platform::gbkToUtf8(timestamp) + " " +
                            platform::gbkToUtf8(text));
  } else if (notice) {
    state->lines.push_back("muxbrisk-cli get: warning: " + std::string(text));
  }
}

// -o -: the bytes that follow those already on standard output go there as
// they reach the file (one connection: in order).
void onWritten(void* callerData, int64_t position, std::string_view bytes) {
  GetState* const state = static_cast<GetState*>(callerData);
  const int64_t next = state->streamed;
  const int64_t end = position + static_cast<int64_t>(bytes.size());
  if (position > next || end <= next) return;
  platform::writeConsole(platform::Stream::out, bytes.substr(static_cast<size_t>(next - position)));
  state->streamed = end;
}

// Closes the idle connections of a pool when it goes out of scope.
class ClosesAtEnd {
 public:
  explicit ClosesAtEnd(dl::ConnectionPool& pool) : pool_(pool) {}
  ~ClosesAtEnd() { pool_.clear(); }
  ClosesAtEnd(const ClosesAtEnd&) = delete;
  ClosesAtEnd& operator=(const ClosesAtEnd&) = delete;

 private:
  dl::ConnectionPool& pool_;
};

enum class Outcome { complete, failed, stopped };

struct Result {
  Outcome outcome = Outcome::failed;
  int status = kFailure;  // the exit status a failure gives
  int64_t bytes = 0;
  double seconds = 0;
};

// An argument as the platform's shell reads it back unchanged.
std::string shellWord(const std::string& utf8) {
  return platform::gbkToUtf8(core::quoteValue(platform::utf8ToGbk(utf8), core::nativeShell(),
                                              core::QuoteContext::none, false));
}

// The command that continues the download of `url` in `finalPath` (UTF-8,
// as shown): the options given, -c, the file and the URL (its password
// masked).
std::string continuingCommand(const GetRequest& request, const std::string& finalPath, const std::string& url,
                              const std::optional<GetChecksum>& checksum) {
  std::string line = "muxbrisk-cli get";
  for (const std::string& a : request.repeated) {
    if (a.starts_with("--checksum")) continue;
    line += " " + shellWord(a);
  }
  // The URL's own checksum, whether --checksum or its line in a list gave it.
  if (checksum) line += " --checksum " + shellWord(std::string(platform::digestName(checksum->kind)) + "=" + checksum->hex);
  line += " -c -o " + shellWord(finalPath) + " " + shellWord(shownUrl(url));
  if (url != shownUrl(url)) line += "   (with your password in place of ******)";
  return line;
}

// Copies the file from `from` on to standard output in pieces; false when it
// cannot be read.
bool copyToStandardOutput(const std::string& pathGbk, int64_t from) {
  std::ifstream in(platform::fsPath(pathGbk), std::ios::binary);
  if (!in || !in.seekg(from)) return false;
  std::string buffer(1 << 20, '\0');
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const std::streamsize n = in.gcount();
    if (n > 0) platform::writeConsole(platform::Stream::out, std::string_view(buffer.data(), static_cast<size_t>(n)));
  }
  return in.eof();
}


// Downloads one URL to its end, a stop, or a failure, and says how it went.
// With `ownProgress` it shows its progress line; it adds the bytes it
// receives to the run's.
Result downloadOnce(GetRun& run, const std::string& url, const std::optional<GetChecksum>& checksum,
                    bool ownProgress) {
  const GetRequest& request = run.request;
  Terminal& terminal = run.terminal;
  dl::TaskParam param = request.param;
  // A login from .netrc goes to the task only: what is shown and the
  // command that continues keep the URL as the user gave it.
  param.url = platform::utf8ToGbk(request.netrc ? withNetrcLogin(url, *request.netrc) : url);
  if (checksum) {
    param.checksumKind = checksum->kind;
    param.checksumHex = checksum->hex;
  }
  param.endOnPermanentFailure = true;
  param.englishLog = true;
  // A partial file of the URL with its record is continued also without
  // -c, as aria2c continues one with its control file.
  // Standard output starts afresh every time.
  param.continueFound = !request.toStandardOutput;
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
  state.impliedPrefix = impliedPrefix;
  param.callerData = &state;
  if (request.toStandardOutput) param.writtenCallback = onWritten;
  param.eventCallback = onEvent;
  param.logCallback = onLog;

  Result result;
  const auto started = Clock::now();
  // Progress goes where curl and wget put it, on standard error, and only
  // when that is a terminal.
  const bool showProgress = ownProgress && !request.quiet && platform::isTerminal(platform::Stream::err);
  auto lastShown = Clock::now();
  int64_t counted = 0;  // of this run's bytes, those added to run.bytes
  SpeedMeter meter;
  bool stopped = false;
  dl::Download download;
  // The lines the callbacks queued go to standard error.
  const auto sayLines = [&] {
    std::string text;
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      for (const std::string& line : state.lines) text += line + "\n";
      state.lines.clear();
    }
    if (!text.empty()) terminal.say(platform::Stream::err, text);
  };
  // The task runs on this thread and gives it a turn between its steps:
  // the lines said meanwhile, the progress, and a Ctrl+C, which stops it.
  const auto turn = [&] {
    sayLines();
    if (stopped) return false;
    if (run.interrupted) {
      stopped = true;
      return true;
    }
    int64_t total, earlier;
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      total = state.total;
      earlier = state.resumedFrom;
    }
    const auto now = Clock::now();
    const int64_t received = download.receivedBytes();
    // The speed counts this run's bytes only, not what a continued
    // download had before.
    const int64_t own = std::max<int64_t>(0, received - earlier);
    if (own > counted) {
      run.bytes += own - counted;
      counted = own;
    }
    meter.add(std::chrono::duration<double>(now - started).count(), received - earlier);
    if (showProgress && now - lastShown >= std::chrono::milliseconds(500)) {
      const int columns = platform::terminalColumns(platform::Stream::err);
      terminal.progress(progressLine(received, total, meter.bytesPerSecond(), columns), columns);
      lastShown = now;
    }
    return false;
  };
  if (!download.runTask(param, turn)) {
    terminal.say(platform::Stream::err,
                 "muxbrisk-cli get: cannot download " + shownUrl(url) + ": the downloader cannot start it\n");
    return result;
  }
  sayLines();
  std::unique_lock<std::mutex> lock(state.mutex);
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
  if (showProgress) terminal.clear();
  if (request.toStandardOutput) {
    // The temporary file goes whatever the end: standard output cannot be
    // continued.
    bool copied = false;
    // What standard output has not had yet (none, when every byte came in
    // order).
    if (complete) copied = copyToStandardOutput(localPath, state.streamed);
    platform::deleteFile(localPath);
    platform::deleteFile(dl::resumeRecordPathOfPartial(localPath));
    if (complete && copied) {
      result.outcome = Outcome::complete;
      if (!request.quiet) terminal.say(platform::Stream::err, savedLine("standard output", result.bytes, result.seconds) + "\n");
    } else if (stopped) {
      result.outcome = Outcome::stopped;
      result.status = kInterrupted;
    } else {
      terminal.say(platform::Stream::err, "muxbrisk-cli get: cannot download " + shownUrl(url) + ": " +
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
    if (!request.quiet) terminal.say(platform::Stream::out, path + " is already complete (" + humanBytes(static_cast<double>(result.bytes)) +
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
    if (!request.quiet) terminal.say(platform::Stream::out, line + "\n");
  } else if (stopped && !partialLeft) {
    // Stopped before the file was made (no answer yet): there is nothing
    // to continue, and the same command starts over.
    result.outcome = Outcome::stopped;
    result.status = kInterrupted;
    terminal.say(platform::Stream::err, "muxbrisk-cli get: interrupted before the download of " + shownUrl(url) +
                                            " began; nothing was saved\n");
  } else if (stopped) {
    result.outcome = Outcome::stopped;
    result.status = kInterrupted;
    terminal.say(platform::Stream::err, "muxbrisk-cli get: interrupted after " + std::to_string(result.bytes) + " bytes; the partial file stays at " +
        path + "\n");
    terminal.say(platform::Stream::err, "muxbrisk-cli get: to continue, run: " + continuingCommand(request, shownPath(finalPath, impliedPrefix), url, checksum) + "\n");
  } else {
    terminal.say(platform::Stream::err, "muxbrisk-cli get: cannot download " + shownUrl(url) + ": " + reason + "\n");
    if (partialLeft) {
      terminal.say(platform::Stream::err, "muxbrisk-cli get: the partial file stays at " + path + "; to continue, run: " +
          continuingCommand(request, shownPath(finalPath, impliedPrefix), url, checksum) + "\n");
    }
  }
  return result;
}

// Downloads one URL (downloadOnce); a file whose checksum did not match is
// fetched once more from its start, as the server may have changed it
// meanwhile.
Result downloadOne(GetRun& run, size_t index, bool ownProgress) {
  const std::string& url = run.request.urls[index];
  const std::optional<GetChecksum>& checksum = run.request.checksums[index];
  Result result = downloadOnce(run, url, checksum, ownProgress);
  if (result.outcome == Outcome::failed && checksum && result.status == getExitStatusOf(dl::kCauseChecksumMismatch) &&
      !run.interrupted) {
    run.terminal.say(platform::Stream::err, "muxbrisk-cli get: fetching " + shownUrl(url) +
                                                " once more from its start, as the server may have changed it\n");
    result = downloadOnce(run, url, checksum, ownProgress);
  }
  return result;
}

}  // namespace

// The most connections a `get` keeps open between its downloads.
constexpr int64_t kMostIdleConnections = 64;

int runGet(const std::vector<std::string>& args) {
  std::string error;
  std::optional<GetRequest> request = readGetRequest(args, error);
  if (!request) return usageError("get", error);
  // The URLs share the connections they keep, as one curl with several
  // URLs does: the next URL on a server goes over a connection an earlier
  // one left open. At most as many wait as the downloads at once can use;
  // they close with the pool when the last download is done.
  const int64_t mostInUse = int64_t{request->jobs} * std::max<int32_t>(1, request->param.connectionCount);
  request->param.connectionPool =
      std::make_shared<dl::ConnectionPool>(static_cast<size_t>(std::min<int64_t>(mostInUse, kMostIdleConnections)));
  // The last task's controller may still be winding down when its end has
  // been told, holding the pool: the kept connections close on this thread
  // when the run returns, not on that one while the program's exit takes
  // the TLS library down.
  const ClosesAtEnd closesKept(*request->param.connectionPool);

  GetRun run{*request, {}, {0}, stopOnCtrlC()};
  for (const std::string& line : request->skipped) err("muxbrisk-cli get: " + line + "\n");
  const auto started = Clock::now();
  const size_t count = request->urls.size();
  const size_t jobs = std::min(count, static_cast<size_t>(request->jobs));
  std::vector<Result> results(count);
  if (jobs <= 1) {
    for (size_t i = 0; i < count; ++i) {
      results[i] = downloadOne(run, i, true);
      if (results[i].outcome == Outcome::stopped || run.interrupted) return kInterrupted;
    }
  } else {
    // Several at once (aria2c's -j): each worker takes the next URL; the
    // progress line sums them.
    std::atomic<size_t> next{0};
    size_t finished = 0;  // guarded by finishedMutex
    std::mutex finishedMutex;
    std::condition_variable allFinished;
    std::vector<std::thread> workers;
    for (size_t w = 0; w < jobs; ++w) {
      workers.emplace_back([&] {
        for (size_t i = next++; i < count && !run.interrupted; i = next++) {
          results[i] = downloadOne(run, i, false);
          std::lock_guard<std::mutex> lock(finishedMutex);
          if (++finished == count) allFinished.notify_one();
        }
      });
    }
    const bool showProgress = !request->quiet && platform::isTerminal(platform::Stream::err);
    SpeedMeter meter;
    auto lastShown = Clock::now();
    std::unique_lock<std::mutex> lock(finishedMutex);
    while (finished < count && !run.interrupted) {
      // The progress and a stop are looked at every slice; the last
      // download's end is not waited for beyond itself.
      allFinished.wait_for(lock, std::chrono::milliseconds(100), [&] { return finished == count; });
      const size_t finishedNow = finished;
      lock.unlock();
      const auto now = Clock::now();
      meter.add(std::chrono::duration<double>(now - started).count(), run.bytes);
      if (showProgress && now - lastShown >= std::chrono::milliseconds(500) && !run.interrupted) {
        lastShown = now;
        const int columns = platform::terminalColumns(platform::Stream::err);
        run.terminal.progress(severalLine(finishedNow, count, run.bytes, meter.bytesPerSecond(), columns), columns);
      }
      lock.lock();
    }
    lock.unlock();
    for (std::thread& w : workers) w.join();
    run.terminal.clear();
    if (run.interrupted) return kInterrupted;
  }
  int saved = 0, failed = 0;
  int status = kSuccess;
  int64_t bytes = 0;
  for (const Result& r : results) {
    if (r.outcome == Outcome::complete) {
      ++saved;
      bytes += r.bytes;
    } else {
      ++failed;
      status = r.status;
    }
  }
  if (count > 1 && !request->quiet) {
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    out(summaryLine(saved, failed, bytes, seconds) + "\n");
  }
  return status;
}

}  // namespace cli
