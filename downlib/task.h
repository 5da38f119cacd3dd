#pragma once
// One download task: its controller thread with the command queue, its
// connections, its segment table and its output file.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "downlib/segments.h"
#include "downlib/settings.h"
#include "downlib/task_param.h"
#include "downlib/transport.h"
#include "downlib/url.h"
#include "platform/output_file.h"

namespace dl {

// Commands of the controller's queue.
enum CommandCode : int {
  kCommandEndLoop = 1,
  kCommandStartConnection = 4,
  kCommandLog = 9,
  kCommandFinish = 18,
  kCommandEvent = 21,
};

// A connection's run state.
enum RunState : int {
  kRunFinished = -1,
  kRunAskedToStop = 0,
  kRunRunning = 1,
};

struct Connection {
  int number = 0;
  std::atomic<int> runState{kRunRunning};
  int segment = -1;              // chosen by the controller before the thread starts
  std::thread thread;
};

struct Command {
  int code = 0;
  int kind = 0;                        // event kind
  const Connection* connection = nullptr;
  int64_t value = 0, value2 = 0;
  int level = 0;                       // log line
  std::string timestamp, text;
};

class DownloadTask {
 public:
  DownloadTask(const TaskParam& param, const UrlParts& url);
  ~DownloadTask();

  // Starts the controller thread; false when it cannot be created.
  bool start(Download* owner, const std::shared_ptr<DownloadTask>& self);

  // Bytes a split took back after they were counted may make the counter
  // dip below zero for a moment; the caller never sees that.
  int64_t takeRecentBytes() { return std::max<int64_t>(0, recent_.exchange(0)); }
  int64_t receivedBytes() const { return received_.load(); }
  // Asks everything to stop, waits up to stopWait for the connections,
  // queues the finish and forgets the owner.
  void stop();
  // Changes the local path; meant for the file-exists event.
  void setLocalPath(const std::string& path);
  std::string localPath();
  void* callerData() const { return param_.callerData; }

 private:
  friend class ConnectionRun;

  void controllerLoop();
  void startConnection(bool first);
  void finish();
  void endTask();
  // Writes the record beside the partial file (a snapshot of what has
  // reached the file), at most once a second unless `now`.
  void saveRecord(bool now);
  // After the last connection: a whole file takes its final name (the next
  // free one when that appeared meanwhile) and its record goes; any other
  // end leaves the partial file and a last record.
  void settleFile();

  // Queues a command; `wake` wakes the controller for it at once, else it
  // is taken on the controller's next turn (at most its 100 ms wait later).
  void post(Command command, bool wake = true);
  void postEvent(int kind, const Connection* c, int64_t value, int64_t value2);
  void postLog(const Connection* c, int level, std::string text);

  TaskParam param_;
  UrlParts url_;
  std::unique_ptr<ProtocolSession> session_;
  int operation_ = 0;

  std::atomic<bool> stopping_{false};
  std::atomic<bool> writeFailed_{false};  // bytes counted as done never reached the file
  std::atomic<bool> unsound_{false};      // a transport refused completion (holes, untrusted bytes)
  std::atomic<int64_t> total_{-1};
  std::atomic<int64_t> received_{0};
  std::atomic<int64_t> recent_{0};
  std::atomic<int> active_{0};
  std::atomic<int32_t> speedShare_{0};
  // The fewest bytes a segment must have left for a finished connection to
  // split it. It grows when a split's answer comes after the stream it was
  // split from has read the bytes it asked for (ConnectionRun::readSegments).
  std::atomic<int64_t> minimumSplit_{2 * kReceiveUnit};

  std::mutex segmentsMutex_;
  std::vector<Segment> segments_;
  std::string localPath_;  // the partial file once it exists; the final name once complete
  std::unique_ptr<platform::OutputFile> file_;
  std::string finalPath_;  // the name the partial file takes when complete; empty before
  std::string validator_;  // the server's, in the record's form
  bool settled_ = false;   // controller thread: the partial file is renamed or has its last record
  bool renamed_ = false;   // the whole file has its final name
  std::chrono::steady_clock::time_point recordSaved_{};

  std::mutex queueMutex_;
  std::condition_variable queueReady_;
  std::deque<Command> queue_;
  bool queueOpen_ = true;

  std::mutex connectionsMutex_;
  std::vector<std::unique_ptr<Connection>> connections_;

  Download* owner_ = nullptr;  // guarded by the engine's owner lock
  std::shared_ptr<DownloadTask> self_;  // held while the controller runs
};

// The lock that guards the link between a Download and its task.
std::mutex& ownerLock();

}  // namespace dl
