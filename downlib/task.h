#pragma once
// One download task: its controller thread with the command queue, its
// connections, its segment table and its output file. The controller's
// thread (the caller's own, for runTask) also runs the first connection;
// every later connection has a thread of its own.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "downlib/segments.h"
#include "downlib/settings.h"
#include "downlib/task_file.h"
#include "downlib/task_param.h"
#include "downlib/transport.h"
#include "downlib/url.h"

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
  std::thread thread;            // none for the first, which runs on the controller's thread
  bool onController = false;     // the first: its stop checks give the controller its turn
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
  // `ownerSlot` is the owning Download's handle of this task, which the
  // task clears when it stops or ends (under the owner lock).
  bool start(std::shared_ptr<DownloadTask>* ownerSlot, const std::shared_ptr<DownloadTask>& self);
  // Runs the controller on this thread until the task ends, calling `turn`
  // between its steps, every 100 to 200 ms; `turn` returning true asks
  // the task to stop.
  void runHere(std::shared_ptr<DownloadTask>* ownerSlot, const std::function<bool()>& turn);

  // Bytes a split took back after they were counted may make the counter
  // dip below zero for a moment; the caller never sees that.
  int64_t takeRecentBytes() { return std::max<int64_t>(0, recent_.exchange(0)); }
  int64_t receivedBytes() const { return received_.load(); }
  // Asks everything to stop, waits up to stopWait for the connections,
  // queues the finish and forgets the owner.
  void stop();
  // Changes the local path; meant for the file-exists event.
  void setLocalPath(const std::string& path);
  std::string localPath() const { return file_.localPath(); }

  // ---- What its connections use (connection.cc), from their threads ----

  const TaskParam& param() const { return param_; }
  // nullptr for a protocol without a transport.
  ProtocolSession* session() const { return session_.get(); }
  SegmentTable& segments() { return segments_; }
  TaskFile& file() { return file_; }
  bool stopping() const { return stopping_; }
  // The file's size; -1 until the first answer has told it.
  int64_t total() const { return total_; }
  void setTotal(int64_t total) { total_ = total; }
  // Bytes received, or (negative) received bytes no segment took.
  void countReceived(int64_t bytes) {
    received_ += bytes;
    recent_ += bytes;
  }
  // Bytes a continued download finds in its partial file.
  void countPresent(int64_t bytes) { received_ += bytes; }
  // Bytes counted as done never reached the file.
  void noteWriteFailed() { writeFailed_ = true; }
  // A transport refused completion (holes, untrusted bytes).
  void noteUnsound() { unsound_ = true; }
  // Each connection's share of the speed limit, bytes a second.
  int64_t speedShare() const { return speedShare_; }
  // Asks the controller to start `count` more connections.
  void requestConnections(int count);
  // A connection's thread is done with the task: the others share the
  // speed limit, and the last one's end finishes the task.
  void connectionEnded();
  void postEvent(int kind, const Connection* c, int64_t value, int64_t value2);
  void postLog(const Connection* c, int level, std::string text);
  // The first connection runs on the controller's thread: between its
  // waits (each stop check) it gives the controller its turn, which hands
  // on the log lines and events, starts the connections asked for and
  // calls the caller's turn. The finish waits until it has returned.
  void serveBetweenSteps();

 private:
  void controllerLoop();
  // Carries out one command; false for the end of the loop.
  bool carryOut(const Command& command);
  // Sets the stop flags without waiting for anything.
  void askToStop();
  // Calls the caller's turn when it is due; a first true asks the stop.
  void giveTurn();
  void startConnection(bool first);
  void finish();
  void endTask();
  // After the last connection: the file takes its final name when it is
  // whole, else keeps its partial file and a last record.
  void settleFile();

  // Queues a command; `wake` wakes the controller for it at once, else it
  // is taken on the controller's next turn (at most its 100 ms wait later).
  void post(Command command, bool wake = true);

  TaskParam param_;
  UrlParts url_;
  std::unique_ptr<ProtocolSession> session_;
  int operation_ = 0;

  std::atomic<bool> stopping_{false};
  std::atomic<bool> writeFailed_{false};
  std::atomic<bool> unsound_{false};
  std::atomic<int64_t> total_{-1};
  std::atomic<int64_t> received_{0};
  std::atomic<int64_t> recent_{0};
  std::atomic<int> active_{0};
  std::atomic<int32_t> speedShare_{0};

  SegmentTable segments_;
  TaskFile file_;

  std::mutex queueMutex_;
  std::condition_variable queueReady_;
  std::deque<Command> queue_;
  bool queueOpen_ = true;

  std::mutex connectionsMutex_;
  std::vector<std::unique_ptr<Connection>> connections_;

  // runHere's caller: called on the controller's thread, at most every
  // kTurnInterval; empty for a task started in the background.
  std::function<bool()> turn_;
  std::chrono::steady_clock::time_point lastTurn_{};
  std::atomic<std::thread::id> controllerThread_{};

  std::shared_ptr<DownloadTask>* ownerSlot_ = nullptr;  // guarded by the engine's owner lock
  std::shared_ptr<DownloadTask> self_;  // held while the controller runs
};

// A connection's run (on its own thread, or the first on the controller's):
// opens the transfer (the first connection: learns
// the file and plans the segments), reads its segments into the file,
// goes on with further segments and retries what can be retried; at its
// end reports to the task (connectionEnded).
void runConnection(DownloadTask& task, Connection& connection);

// The lock that guards the link between a Download and its task.
std::mutex& ownerLock();

}  // namespace dl
