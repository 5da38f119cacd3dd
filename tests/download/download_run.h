#pragma once
// Runs one download on the engine to its end and records what it reported:
// log lines, event kinds and the end (kEventTaskEnded with its completeness
// flag), through the engine harness's recorder.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "downlib/connection_pool.h"
#include "tests/support/engine_harness.h"

namespace dltest {

struct RunOptions {
  std::string url;
  std::filesystem::path directory;  // the download goes into it
  int connections = 1;
  int speedLimit = 0;
  // Short waits, so that a fault case takes seconds, not minutes.
  int retries = 2;
  int retryWaitMs = 100;
  int connectTimeoutMs = 3000;
  int receiveTimeoutMs = 3000;
  std::string proxy;
  std::string caCertificateFile;  // PEM roots trusted for https besides the system's
  std::string referer;
  std::chrono::seconds allowed{60};  // the run is stopped after this
  // Kept connections shared with other runs given the same pool; none: the
  // task keeps its own.
  std::shared_ptr<dl::ConnectionPool> pool;
  // Stops the task once it has received this many bytes, leaving a partial
  // file and its record; -1: runs to its end.
  int64_t stopAfterBytes = -1;
  bool resume = false;  // continue the partial file of the address
};

using LogLine = testsupport::TaskRecorder::Line;

struct DownloadRun {
  bool started = false;   // startTask said yes
  bool ended = false;     // kEventTaskEnded arrived in the time allowed
  bool complete = false;  // kEventTaskEnded said the file is whole
  int64_t endValue = 0;   // kEventTaskEnded's value
  int64_t totalSize = -1; // kEventTotalSize's value, when it came
  std::vector<LogLine> log;
  std::vector<int> events;  // kinds, in order
  std::chrono::milliseconds took{0};

  bool logged(std::string_view text, int level) const;  // a line with exactly this text and level
  bool loggedFailure() const;                          // any level-3 line
  int count(int kind) const;
  std::string logText() const;  // the whole log, UTF-8, for failure messages
};

DownloadRun runDownload(const RunOptions& options);

// A fresh empty directory for one test, named after it and removed with it.
using TestDirectory = testsupport::ScratchFolder;
using testsupport::readWhole;

}  // namespace dltest
