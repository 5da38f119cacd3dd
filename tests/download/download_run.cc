/*
 * Runs one download on the engine with a recorder attached and condenses what the recorder
 * captured into a DownloadRun, with the queries tests make on it. runDownload copies RunOptions
 * into the task parameters, starts the task, may stop it after a byte count, and waits for the end
 * event. Only then does it copy the recorder's logs, event kinds and end data, under the
 * recorder's mutex.
 */
#include "tests/download/download_run.h"

#include <algorithm>
#include <thread>

#include "downlib/task_param.h"
#include "platform/encoding.h"

namespace dltest {

bool DownloadRun::logged(std::string_view text, int level) const {
  // Both level and text must match exactly; the text is compared as stored, before any conversion.
  return std::any_of(log.begin(), log.end(), [&](const LogLine& l) { return l.level == level && l.text == text; });
}

bool DownloadRun::loggedFailure() const {
  // Level 3 counts as a failure; expectWholeOrFailed requires such a line whenever a run does not
  // end complete.
  return std::any_of(log.begin(), log.end(), [](const LogLine& l) { return l.level == 3; });
}

int DownloadRun::count(int kind) const { return static_cast<int>(std::count(events.begin(), events.end(), kind)); }

std::string DownloadRun::logText() const {
  std::string text;
  // Log text is converted from GBK so that failure messages print as UTF-8.
  for (const auto& l : log) text += std::to_string(l.level) + " " + platform::gbkToUtf8(l.text) + "\n";
  text += "events:";
  for (int kind : events) text += " " + std::to_string(kind);
  text += "; end value " + std::to_string(endValue) + ", total " + std::to_string(totalSize) + "\n";
  return text;
}

DownloadRun runDownload(const RunOptions& options) {
  DownloadRun run;
  testsupport::TaskRecorder recorder;
  dl::TaskParam param = testsupport::engineTask(options.url, options.directory, options.connections, recorder);
  param.speedLimit = options.speedLimit;
  param.connectTimeout = options.connectTimeoutMs;
  param.receiveTimeout = options.receiveTimeoutMs;
  // The send timeout reuses the receive timeout, since RunOptions has no field of its own for it.
  param.sendTimeout = options.receiveTimeoutMs;
  param.retryCount = options.retries;
  param.retryWaitMs = options.retryWaitMs;
  param.proxy = options.proxy;
  param.caCertificateFile = options.caCertificateFile;
  param.referer = options.referer;
  param.connectionPool = options.pool;
  param.resume = options.resume;

  const auto began = std::chrono::steady_clock::now();
  {
    dl::Download download;
    run.started = download.startTask(param);
    if (run.started && options.stopAfterBytes >= 0) {
      const auto stopBy = began + options.allowed;
      // Polling every 5 ms ends when the byte count is reached, when the task is gone, or when the
      // allowed time has passed. The task is stopped in each of these cases.
      while (download.receivedBytes() < options.stopAfterBytes && download.hasTask() &&
             std::chrono::steady_clock::now() < stopBy) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      download.stopTask();
    }
    // This wait again lasts options.allowed, counted from now rather than from began. A run that
    // was stopped may therefore take up to twice the allowed time.
    if (run.started) run.ended = recorder.waitForEnd(options.allowed);
    if (!run.ended) download.stopTask();
  }
  // A stopped task still reports its end; wait for it so that nothing
  // writes into the recorder once it is gone.
  if (run.started && !run.ended) recorder.waitForEnd(std::chrono::seconds(30));
  run.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);

  std::lock_guard lock(recorder.mutex);
  run.log = recorder.logs;
  // Bytes arrive in many small events; one is enough to know they came.
  for (int kind : recorder.kinds)
    if (kind != dl::kEventBytesReceived || run.count(kind) == 0) run.events.push_back(kind);
  run.totalSize = recorder.totalSize;
  // A run is complete only if the end came within the allowed time and its flag is 1. An end that
  // arrives during the 30-second wait leaves complete false.
  run.complete = run.ended && recorder.endComplete == 1;
  // Without an end event, endValue stays 0.
  if (recorder.ended) run.endValue = recorder.endValue;
  return run;
}

}  // namespace dltest
