#pragma once
// The record that describes one download, and the object that runs at most
// one download task.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "downlib/settings.h"

namespace dl {

using LogCallback = void (*)(int level, const char* text);
using EventCallback = void (*)(int event, int64_t value);

// Twenty members, in this order; every new record starts with these values.
struct TaskParam {
  int32_t operationFlags = 1;
  std::string url;
  std::string localPath;  // ending with a separator: a directory
  std::string ftpUser = "anonymous";
  std::string ftpPassword{kAnonymousFtpPassword};
  int32_t connectionCount = 1;
  int32_t speedLimit = 0;  // bytes per second, 0 = none
  int32_t connectTimeout = 20000;
  int32_t sendTimeout = 20000;
  int32_t receiveTimeout = 20000;
  int32_t stopWait = 1000;
  int32_t readBlockSize = 20480;
  int32_t uploadBlockSize = 1024;
  LogCallback logCallback = nullptr;
  EventCallback eventCallback = nullptr;
  std::string remoteName;
  int32_t ftpTransferType = 1;  // 1 binary, 2 text, 3 by extension
  std::string binaryExtensions = ".exe|.rar|.zip|.gif|.jpg|.mp3|.rm";
  std::string proxy;
  std::string referer;
};

class DownloadTask;

// Holds the handle of its current task, or none.
class Download {
 public:
  Download();
  ~Download();
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;

  bool hasTask() const { return task_ != nullptr; }
  // Bytes received since the last call; 0 without a task.
  int64_t takeRecentBytes();
  // All bytes received so far; 0 without a task.
  int64_t receivedBytes() const;
  // Stops the running task and waits for it; nothing without a task.
  void stopTask();

 private:
  std::unique_ptr<DownloadTask> task_;
};

}  // namespace dl
