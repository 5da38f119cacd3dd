#pragma once
// The record that describes one download, and the object that runs at most
// one download task.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "downlib/settings.h"
#include "platform/digest.h"

namespace dl {

class ConnectionPool;
class DownloadTask;

// Event kinds handed to the event callback.
enum EventKind : int {
  kEventTotalSize = 3,        // value: total size
  kEventTaskEnded = 4,        // value: total size, or the bytes received when stopped
  kEventConnectionStarted = 5,
  kEventFirstSegment = 6,     // value: current position, value2: segment end
  kEventNextSegment = 7,      // value: current position, value2: segment end
  kEventConnectionEnded = 8,  // value: position reached
  kEventConnectionFailed = 9, // value: position reached, value2: the cause (log_text.h)
  kEventBytesReceived = 16,   // value: new bytes
  kEventFileExists = 18,      // value: size of the existing file, value2: total size
  // A task asked to resume: it continues its partial file (value: the bytes
  // already there), or starts over (value: the dl::ResumeRefusal that says
  // why).
  kEventResumed = 19,
  kEventResumeRefused = 20,
  // A connection waits retryWaitMs before trying again. value: the retry's
  // number for this connection (1 to retryCount), value2: the cause of the
  // failure it retries (log_text.h).
  kEventRetry = 21,
  // A task asked to resume found the file already whole on the disk (value:
  // its size): nothing is fetched and the task ends complete.
  kEventAlreadyComplete = 22,
  // Just before kEventRetry: the wait before it (value: milliseconds;
  // value2: what the server asked for with Retry-After, in milliseconds,
  // before any cap, or -1 when it asked nothing).
  kEventRetryWait = 23,
  // The whole file's digest is not the one the task was given: the file is
  // removed (value: 1), or could not be read to tell (value: 0), and the
  // task ends incomplete with kCauseChecksumMismatch.
  kEventChecksumFailed = 24,
};

// Answers to kEventFileExists.
inline constexpr int kFileExistsRename = 0;
inline constexpr int kFileExistsGiveUp = 1;
inline constexpr int kFileExistsRenamedByCaller = 2;

// Every callback gets the record's callerData first: the caller's own
// context, so that a caller running several tasks at once (the console
// program's -j, a test with two servers) needs no global state to tell them
// apart. Plain function pointers keep the record a plain value that is
// copied into the task as it stands.

// Called on the task's controller thread (kEventFileExists: on the asking
// connection thread, which waits for the answer); the controller's thread
// also runs the task's first connection. `connection` is an opaque
// handle, null for kEventTaskEnded. The return value matters only for
// kEventFileExists.
using EventCallback = int (*)(void* callerData, int kind, const void* connection, int64_t value, int64_t value2,
                              const DownloadTask* task);
// Called on the controller thread with a GBK timestamp and text; level 0
// progress, 1 requests sent, 2 text received, 3 errors and outcomes.
using LogCallback = void (*)(void* callerData, const void* connection, const char* timestamp, const char* text,
                             int level, const DownloadTask* task);

// Called on a connection's thread with bytes that have just reached the
// file at `position`. With one connection the positions follow each other
// from the start (a retry may repeat a few bytes); with several they come
// in any order.
using WrittenCallback = void (*)(void* callerData, int64_t position, std::string_view bytes);

// Changes the local path of `task`; for an event callback that answers
// kEventFileExists with kFileExistsRenamedByCaller (GBK path).
void setTaskLocalPath(const DownloadTask* task, const std::string& path);
// The local path of `task` as far as it is known (the file's full path once
// the first connection has chosen it); for the callbacks.
std::string taskLocalPath(const DownloadTask* task);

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

  // Not one of the twenty: the engine's retry settings, which the window
  // program leaves at the product's values and the console program and the
  // suites may change per task.
  int32_t retryCount = kDefaultRetryCount;
  int32_t retryWaitMs = kDefaultRetryWaitMs;
  // Not one of the twenty: each retry of a connection waits twice as long
  // as the one before it, from retryWaitMs, give or take a quarter at
  // random, and a 429 or 503 with Retry-After waits what the server asks;
  // either at most retryMaxWaitMs (retry_wait.h). False: every retry waits
  // retryWaitMs, as the window's always have.
  bool retryWaitGrows = false;
  int32_t retryMaxWaitMs = 120000;
  // Not one of the twenty: the caller's own HTTP header lines, name and
  // value, in order (http_request.h): a line the engine writes of that name
  // (in any case) takes its value, or is left out when the value is empty;
  // any other is added. Sent on every request of the task, redirects
  // included, but an Authorization or Cookie line only to the scheme, host
  // and port of the task's address. Lines that say how the engine asks
  // (kEngineOnlyHeaders) are not sent. Texts without CR and LF.
  std::vector<std::pair<std::string, std::string>> headers;
  // Not one of the twenty: the digest the whole file must have, in
  // hexadecimal (either case), checked before the file takes its final
  // name. A file that does not match is removed with its record (nothing
  // stays under either name), said in the log with both digests, and the
  // task ends incomplete after kEventChecksumFailed. No kind: no check.
  std::optional<platform::DigestKind> checksumKind;
  std::string checksumHex;
  // Not one of the twenty: a PEM file of certificates trusted for https://
  // besides the system's roots; empty for the system's roots only.
  std::string caCertificateFile;
  // Not one of the twenty: continue the unfinished download of the same
  // address from its partial file when the server still has the same file.
  // A download is written to NAME.part beside a record of its progress
  // (resume_record.h) and takes its name when complete; without `resume` an
  // existing NAME.part counts as a taken name.
  bool resume = false;
  // Not one of the twenty: continue a partial file of this address with its
  // record whenever one is found, as aria2c does with its control file, and
  // say nothing when none is. With `resume` as well, a file of the expected
  // name without a record (one that curl, wget or a browser left) is
  // continued from its size when the server can send from there (curl
  // -C -), and a file that is already whole is reported so and left alone.
  bool continueFound = false;
  // Not one of the twenty: a file at the local path (a name the caller
  // chose, not a folder) is replaced when the download is complete, as
  // curl -o and wget -O do, instead of the download taking a new name; a
  // partial file and record of that name that the user owns start over.
  bool replaceExisting = false;
  // Not one of the twenty: failures that no retry mends end the task at
  // once (a host name that does not resolve, an HTTP 4xx other than 408
  // and 429, an FTP login the server refuses), and an HTTP 408, 429 or 5xx
  // is retried as curl --retry does. The window keeps retrying as it
  // always has.
  bool endOnPermanentFailure = false;
  // Not one of the twenty: log lines in English with ISO timestamps
  // ("2026-12-13 05:07:09"), for a reader of English (the console program);
  // the window keeps the engine's Chinese texts and dates.
  bool englishLog = false;
  // Not one of the twenty: the environment's proxy variables are not read
  // (curl's --proxy ''), so that an empty `proxy` means no proxy at all.
  bool ignoreProxyEnvironment = false;
  // Not one of the twenty: the caller's own pointer, handed to each of its
  // callbacks first; never touched by the engine.
  void* callerData = nullptr;
  // Not one of the twenty: told of the bytes as they reach the file (the
  // console program's standard output); null for none.
  WrittenCallback writtenCallback = nullptr;
  // Not one of the twenty: where the task leaves the HTTP connections it
  // could keep, and looks for one to the same server before it opens a
  // new one; a caller that downloads several addresses gives each task the
  // same pool (connection_pool.h). Null: the task keeps its own, closed at
  // its end.
  std::shared_ptr<ConnectionPool> connectionPool;
};

// Holds the handle of its current task, or none. Its commands are called
// from one thread (the owner's); the task clears the handle from its own
// thread when it ends.
class Download {
 public:
  Download();
  ~Download();  // stops a running task
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;

  // Starts a download in the background. False when the object already has
  // a task, the URL is not recognised or the task cannot be created.
  bool startTask(const TaskParam& param);
  // Runs a download on the calling thread to its end: the task's controller
  // and its first connection work here, so that a small file costs no
  // thread and no hand-off between threads; later connections have threads
  // of their own. `turn` is called on this thread between the task's steps,
  // every 100 to 200 ms (later while the first connection waits for a host
  // name to resolve); when it returns true the task is asked to stop,
  // and ends as a stopped one. The callbacks come on this thread too
  // (kEventFileExists from a later connection: on its thread). False, with
  // no callback called, where startTask would refuse.
  bool runTask(const TaskParam& param, const std::function<bool()>& turn);
  bool hasTask() const;
  // Bytes received since the last call; 0 without a task.
  int64_t takeRecentBytes();
  // All bytes received so far; 0 without a task.
  int64_t receivedBytes() const;
  // Asks the running task to stop, waits up to its stopWait for the
  // connections and detaches it: the task finishes on its own threads,
  // reports kEventTaskEnded and never touches this object again. Nothing
  // without a task.
  void stopTask();

 private:
  // A task for `param`, now this object's; null where startTask refuses.
  std::shared_ptr<DownloadTask> takeTask(const TaskParam& param);

  // Guarded by the engine's owner lock; the task clears it when it ends.
  std::shared_ptr<DownloadTask> task_;
};

}  // namespace dl
