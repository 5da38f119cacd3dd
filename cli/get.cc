// `muxbrisk-cli get`: downloads one URL with the engine, showing progress on
// a terminal, and tells by its exit status whether the file is complete.
#include "cli/get.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "cli/command.h"
#include "downlib/resume_record.h"
#include "downlib/task_param.h"
#include "platform/console.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/path.h"

namespace cli {

const std::string_view kGetUsage =
    "Usage: muxbrisk-cli get [-n CONNECTIONS] [-o DIR] [-c] [-l BYTES_PER_SECOND]\n"
    "                        [--proxy HOST:PORT] [--ca-certificate FILE] [--retries N]\n"
    "                        [--retry-wait MS] [-v] URL\n"
    "\n"
    "Downloads URL (http://, https://, ftp://, mms:// or mmst://) into DIR over several\n"
    "connections. An FTP login goes into the URL: ftp://USER:PASSWORD@HOST/PATH.\n"
    "\n"
    "  -n, --connections N   parallel connections (default 5)\n"
    "  -o, --output DIR      directory of the file (default: the current directory)\n"
    "  -c, --continue        continue NAME.part left by a stopped or failed download\n"
    "                        of the same URL, if the server's file is still the same\n"
    "  -l, --limit BYTES     total speed limit in bytes per second (default: none)\n"
    "      --proxy HOST:PORT HTTP proxy\n"
    "      --ca-certificate FILE  PEM certificates trusted for https besides the system's\n"
    "      --retries N       retries per connection (default 999)\n"
    "      --retry-wait MS   wait between retries in milliseconds (default 5000)\n"
    "  -v, --verbose         log lines with their levels on standard error\n"
    "\n"
    "The file is written as NAME.part beside a small record (NAME.part.muxbrisk)\n"
    "and takes its name when complete. An existing file or NAME.part of the same\n"
    "name is kept: without -c the download gets a new name (name(1).ext, ...).\n"
    "Ctrl+C stops and leaves NAME.part for -c.\n"
    "Exit status: 0 when the file is complete, 1 on failure, 2 on bad usage,\n"
    "130 when stopped by Ctrl+C.\n";

namespace {

constexpr Option kGetOptions[] = {
    {"connections", 'n', true}, {"output", 'o', true},      {"limit", 'l', true},
    {"proxy", '\0', true},      {"retries", '\0', true},    {"retry-wait", '\0', true},
    {"verbose", 'v', false},    {"ca-certificate", '\0', true}, {"continue", 'c', false},
};

// What the task's callbacks report to the waiting command.
struct GetState {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  bool complete = false;
  int64_t total = -1;
  int64_t endValue = 0;
  std::string path;       // GBK
  std::string lastError;  // GBK, the last level-3 line
  bool verbose = false;
};

GetState* gState = nullptr;
std::atomic<bool> gInterrupted{false};

int onEvent(int kind, const void*, int64_t value, int64_t value2, const dl::DownloadTask* task) {
  std::lock_guard<std::mutex> lock(gState->mutex);
  if (kind == dl::kEventTotalSize) {
    gState->total = value;
    gState->path = dl::taskLocalPath(task);
  } else if (kind == dl::kEventResumed) {
    err("continuing " + platform::gbkToUtf8(dl::taskLocalPath(task)) + " from " + std::to_string(value) +
        " bytes\n");
  } else if (kind == dl::kEventResumeRefused) {
    err("muxbrisk-cli get: cannot continue: " + std::string(dl::resumeRefusalText(value)) + "; starting over\n");
  } else if (kind == dl::kEventTaskEnded) {
    gState->done = true;
    gState->complete = value2 == 1;
    gState->endValue = value;
    gState->path = dl::taskLocalPath(task);
    gState->ended.notify_all();
  }
  return 0;  // an existing file: rename automatically
}

void onLog(const void*, const char* timestamp, const char* text, int level, const dl::DownloadTask*) {
  {
    std::lock_guard<std::mutex> lock(gState->mutex);
    if (level == 3) gState->lastError = text;
    if (!gState->verbose) return;
  }
  err("[" + std::to_string(level) + "] " + platform::gbkToUtf8(timestamp) + " " + platform::gbkToUtf8(text) +
      "\n");
}

void onInterrupt() { gInterrupted = true; }

std::string humanBytes(double bytes) {
  const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  while (bytes >= 1024 && unit < 4) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
  return text;
}

std::string progressLine(int64_t received, int64_t total, double speed) {
  char text[160];
  if (total > 0) {
    const double percent = 100.0 * static_cast<double>(received) / static_cast<double>(total);
    std::string left = "--:--";
    if (speed > 0) {
      const long long seconds = static_cast<long long>(static_cast<double>(total - received) / speed);
      char t[32];
      std::snprintf(t, sizeof t, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
      left = t;
    }
    std::snprintf(text, sizeof text, "\r%5.1f%%  %s/s  %s of %s  %s left   ", percent, humanBytes(speed).c_str(),
                  humanBytes(static_cast<double>(received)).c_str(), humanBytes(static_cast<double>(total)).c_str(),
                  left.c_str());
  } else {
    std::snprintf(text, sizeof text, "\r%s/s  %s   ", humanBytes(speed).c_str(),
                  humanBytes(static_cast<double>(received)).c_str());
  }
  return text;
}

}  // namespace

int runGet(const std::vector<std::string>& args) {
  std::string error;
  const std::optional<ParsedArgs> parsed = parseArgs(args, kGetOptions, error);
  if (!parsed) return usageError("get", error);
  if (parsed->operands.size() != 1) return usageError("get", "expects exactly one URL");

  dl::TaskParam param;
  param.url = platform::utf8ToGbk(parsed->operands[0]);
  param.connectionCount = 5;
  if (auto v = parsed->value("connections")) {
    const auto n = parseNumber(*v, 1, 64);
    if (!n) return usageError("get", "CONNECTIONS must be a number from 1 to 64");
    param.connectionCount = static_cast<int32_t>(*n);
  }
  if (auto v = parsed->value("limit")) {
    const auto n = parseNumber(*v, 0, 2147483647);
    if (!n) return usageError("get", "BYTES_PER_SECOND must be a number from 0 to 2147483647");
    param.speedLimit = static_cast<int32_t>(*n);
  }
  if (auto v = parsed->value("retries")) {
    const auto n = parseNumber(*v, 0, 1000000);
    if (!n) return usageError("get", "--retries needs a number from 0 to 1000000");
    param.retryCount = static_cast<int32_t>(*n);
  }
  if (auto v = parsed->value("retry-wait")) {
    const auto n = parseNumber(*v, 0, 86400000);
    if (!n) return usageError("get", "--retry-wait needs milliseconds from 0 to 86400000");
    param.retryWaitMs = static_cast<int32_t>(*n);
  }
  if (auto v = parsed->value("proxy")) {
    if (v->empty()) return usageError("get", "--proxy needs HOST:PORT");
    param.proxy = platform::utf8ToGbk(*v);
  }
  if (auto v = parsed->value("ca-certificate")) {
    if (v->empty()) return usageError("get", "--ca-certificate needs a PEM file");
    param.caCertificateFile = platform::utf8ToGbk(*v);
  }
  std::string directory = parsed->has("output") ? platform::utf8ToGbk(*parsed->value("output"))
                                                 : platform::currentDirectory();
  if (directory.empty()) return usageError("get", "no output directory");
  if (directory.back() != platform::kPathSeparator && directory.back() != '/') directory += platform::kPathSeparator;
  param.localPath = directory;
  param.resume = parsed->has("continue");

  GetState state;
  state.verbose = parsed->has("verbose");
  gState = &state;
  gInterrupted = false;
  param.eventCallback = onEvent;
  param.logCallback = onLog;
  platform::onInterrupt(onInterrupt);

  dl::Download download;
  if (!download.startTask(param)) {
    gState = nullptr;
    return usageError("get", "not a URL the downloader knows: " + parsed->operands[0]);
  }
  const bool showProgress = platform::isTerminal(platform::Stream::out);
  auto lastShown = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(state.mutex);
  bool stopped = false;
  while (!state.done) {
    state.ended.wait_for(lock, std::chrono::milliseconds(100));
    if (state.done) break;
    if (gInterrupted && !stopped) {
      stopped = true;
      lock.unlock();
      download.stopTask();
      lock.lock();
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - lastShown).count();
    if (showProgress && !stopped && seconds >= 0.5) {
      const int64_t total = state.total;
      lock.unlock();
      const double speed = static_cast<double>(download.takeRecentBytes()) / seconds;
      out(progressLine(download.receivedBytes(), total, speed));
      lock.lock();
      lastShown = now;
    }
  }
  if (showProgress) out("\r" + std::string(78, ' ') + "\r");
  const std::string path = platform::gbkToUtf8(state.path);
  const bool complete = state.complete;
  const std::string reason = platform::gbkToUtf8(state.lastError);
  const int64_t bytes = state.endValue;
  lock.unlock();
  gState = nullptr;
  if (complete) {
    out("Saved " + path + " (" + std::to_string(bytes) + " bytes)\n");
    return kSuccess;
  }
  if (stopped) {
    err("muxbrisk-cli get: stopped after " + std::to_string(bytes) + " bytes; the partial file stays at " + path +
        "\n");
    err("muxbrisk-cli get: to continue, run the same command with -c\n");
    return kInterrupted;
  } else {
    err("muxbrisk-cli get: download failed: " + (reason.empty() ? std::string("the file is incomplete") : reason) +
        "\n");
  }
  return kFailure;
}

}  // namespace cli
