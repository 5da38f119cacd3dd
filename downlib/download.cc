// The Download object's commands and the task's controller thread.
#include <chrono>

#include "downlib/ftp_commands.h"
#include "downlib/log_text.h"
#include "downlib/schemes.h"
#include "downlib/settings.h"
#include "downlib/task.h"
#include "platform/clock.h"

namespace dl {

namespace {

std::string withoutLineBreaks(std::string text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return text;
}

TaskParam cleanedCopy(const TaskParam& p) {
  TaskParam c = p;
  for (std::string* s : {&c.url, &c.localPath, &c.ftpUser, &c.ftpPassword, &c.remoteName,
                         &c.binaryExtensions, &c.proxy, &c.referer}) {
    *s = withoutLineBreaks(*s);
  }
  for (auto& [name, value] : c.headers) {
    name = withoutLineBreaks(name);
    value = withoutLineBreaks(value);
  }
  c.operationFlags += 0x1000;
  return c;
}

constexpr int kOperationDownload = 0x10;
constexpr int kOperationNoThreads = 0x30;

// A runTask caller's turn comes at the task's first step or wait after
// this time has passed since the last one.
constexpr auto kTurnInterval = std::chrono::milliseconds(100);

}  // namespace

std::mutex& ownerLock() {
  static std::mutex lock;
  return lock;
}

// ---- Download --------------------------------------------------------------

Download::Download() = default;
Download::~Download() { stopTask(); }

std::shared_ptr<DownloadTask> Download::takeTask(const TaskParam& param) {
  if (hasTask()) return nullptr;
  const TaskParam copy = cleanedCopy(param);
  const std::optional<UrlParts> url = recognizeUrl(copy.url);
  if (!url) return nullptr;
  if (url->protocol == Protocol::ftp && !ftpAddressIsSafe(copy, *url)) return nullptr;
  auto task = std::make_shared<DownloadTask>(copy, *url);
  std::lock_guard<std::mutex> lock(ownerLock());
  task_ = task;
  return task;
}

bool Download::startTask(const TaskParam& param) {
  const std::shared_ptr<DownloadTask> task = takeTask(param);
  if (!task) return false;
  if (!task->start(&task_, task)) {
    std::lock_guard<std::mutex> lock(ownerLock());
    task_.reset();
    return false;
  }
  return true;
}

bool Download::runTask(const TaskParam& param, const std::function<bool()>& turn) {
  const std::shared_ptr<DownloadTask> task = takeTask(param);
  if (!task) return false;
  task->runHere(&task_, turn);
  return true;
}

bool Download::hasTask() const {
  std::lock_guard<std::mutex> lock(ownerLock());
  return task_ != nullptr;
}

int64_t Download::takeRecentBytes() {
  std::lock_guard<std::mutex> lock(ownerLock());
  return task_ ? task_->takeRecentBytes() : 0;
}

int64_t Download::receivedBytes() const {
  std::lock_guard<std::mutex> lock(ownerLock());
  return task_ ? task_->receivedBytes() : 0;
}

void Download::stopTask() {
  std::shared_ptr<DownloadTask> task;
  {
    std::lock_guard<std::mutex> lock(ownerLock());
    task = task_;
  }
  if (task) task->stop();  // detaches it from this object
}

void setTaskLocalPath(const DownloadTask* task, const std::string& path) {
  const_cast<DownloadTask*>(task)->setLocalPath(path);
}

std::string taskLocalPath(const DownloadTask* task) { return const_cast<DownloadTask*>(task)->localPath(); }

// ---- the task --------------------------------------------------------------

DownloadTask::DownloadTask(const TaskParam& param, const UrlParts& url)
    : param_(param), url_(url), session_(makeProtocolSession(param, url)), file_(param_, url_.path) {
  operation_ = (param_.operationFlags >> 8) & 0xFF;
  speedShare_ = param_.speedLimit;
}

DownloadTask::~DownloadTask() {
  for (auto& c : connections_) {
    if (c->thread.joinable()) c->thread.join();
  }
}

bool DownloadTask::start(std::shared_ptr<DownloadTask>* ownerSlot, const std::shared_ptr<DownloadTask>& self) {
  {
    std::lock_guard<std::mutex> lock(ownerLock());
    ownerSlot_ = ownerSlot;
  }
  // Such a task never starts a thread and idles until it is stopped.
  if (operation_ == kOperationNoThreads) return true;
  self_ = self;
  if (operation_ == kOperationDownload) {
    Command first;
    first.code = kCommandStartConnection;
    first.value = param_.connectionCount;
    post(std::move(first));
  }
  try {
    std::thread([this] { controllerLoop(); }).detach();
  } catch (const std::system_error&) {
    self_.reset();
    return false;
  }
  return true;
}

void DownloadTask::runHere(std::shared_ptr<DownloadTask>* ownerSlot, const std::function<bool()>& turn) {
  {
    std::lock_guard<std::mutex> lock(ownerLock());
    ownerSlot_ = ownerSlot;
  }
  turn_ = turn;
  lastTurn_ = std::chrono::steady_clock::now();
  if (operation_ == kOperationDownload) {
    Command first;
    first.code = kCommandStartConnection;
    first.value = param_.connectionCount;
    post(std::move(first));
  }
  controllerLoop();
}

void DownloadTask::setLocalPath(const std::string& path) { file_.setLocalPath(withoutLineBreaks(path)); }

void DownloadTask::post(Command command, bool wake) {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (!queueOpen_) return;
    queue_.push_back(std::move(command));
  }
  if (wake) queueReady_.notify_one();
}

void DownloadTask::postEvent(int kind, const Connection* c, int64_t value, int64_t value2) {
  Command e;
  e.code = kCommandEvent;
  e.kind = kind;
  e.connection = c;
  e.value = value;
  e.value2 = value2;
  // Nothing waits for an event of a connection: the caller only hears of
  // it. Waking the controller for each would cost two thread switches, as
  // many per small file as its transfer itself, so events wait for the
  // controller's next turn: a command that needs it (a start, the finish)
  // or its next wait slice. They keep their order.
  post(std::move(e), false);
}

void DownloadTask::postLog(const Connection* c, int level, std::string text) {
  Command line;
  line.code = kCommandLog;
  line.connection = c;
  line.level = level;
  const platform::LocalTime now = platform::localTimeNow();
  line.timestamp = param_.englishLog ? formatIsoTimestamp(now) : formatTimestamp(now);
  line.text = param_.englishLog ? englishLogText(text) : std::move(text);
  // A log line is only told, like an event: it waits for the controller's
  // next turn.
  post(std::move(line), false);
}

void DownloadTask::askToStop() {
  stopping_ = true;
  std::lock_guard<std::mutex> lock(connectionsMutex_);
  for (auto& c : connections_) {
    int running = kRunRunning;
    c->runState.compare_exchange_strong(running, kRunAskedToStop);
  }
}

void DownloadTask::stop() {
  askToStop();
  // A callback on the controller's thread cannot wait for the first
  // connection, which runs below it on the same thread.
  const bool onController = controllerThread_.load() == std::this_thread::get_id();
  for (int i = 0; i < param_.stopWait / 20 && active_ > 0 && !onController; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Command finishing;
  finishing.code = kCommandFinish;
  post(std::move(finishing));
  std::lock_guard<std::mutex> lock(ownerLock());
  if (ownerSlot_ != nullptr) ownerSlot_->reset();
  ownerSlot_ = nullptr;
}

void DownloadTask::controllerLoop() {
  controllerThread_ = std::this_thread::get_id();
  for (;;) {
    Command command;
    {
      std::unique_lock<std::mutex> lock(queueMutex_);
      if (queue_.empty()) queueReady_.wait_for(lock, kTurnInterval);
      if (!queue_.empty()) {
        command = std::move(queue_.front());
        queue_.pop_front();
      }
    }
    if (command.code != 0) {
      if (!carryOut(command)) return;
      file_.saveRecord(segments_, false);
    }
    giveTurn();
  }
}

void DownloadTask::serveBetweenSteps() {
  for (;;) {
    Command command;
    {
      std::lock_guard<std::mutex> lock(queueMutex_);
      // The finish (and the end after it) wait for the loop.
      if (queue_.empty() || queue_.front().code == kCommandFinish || queue_.front().code == kCommandEndLoop) break;
      command = std::move(queue_.front());
      queue_.pop_front();
    }
    carryOut(command);
    file_.saveRecord(segments_, false);
  }
  giveTurn();
}

bool DownloadTask::carryOut(const Command& command) {
  switch (command.code) {
    case kCommandStartConnection:
      if (!stopping_) startConnection(connections_.empty());
      break;
    case kCommandLog:
      if (param_.logCallback) {
        param_.logCallback(param_.callerData, command.connection, command.timestamp.c_str(), command.text.c_str(),
                           command.level, this);
      }
      break;
    case kCommandEvent:
      if (param_.eventCallback) {
        param_.eventCallback(param_.callerData, command.kind, command.connection, command.value, command.value2,
                             this);
      }
      break;
    case kCommandFinish:
      // Another connection is still working: its own end finishes the task.
      if (!stopping_ && active_ > 0) break;
      finish();
      break;
    case kCommandEndLoop:
      endTask();
      return false;
    default:
      break;
  }
  return true;
}

void DownloadTask::giveTurn() {
  if (!turn_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastTurn_ < kTurnInterval) return;
  lastTurn_ = now;
  if (turn_() && !stopping_) {
    askToStop();
    Command finishing;
    finishing.code = kCommandFinish;
    post(std::move(finishing));
  }
}

void DownloadTask::settleFile() {
  const std::vector<Segment> table = segments_.snapshot();
  const bool whole = !stopping_ && !writeFailed_ && !unsound_ && total_ >= 0 && !table.empty() &&
                     allComplete(table) && bytesDone(table) == total_ && received_ == total_;
  file_.settle(whole, segments_, [this](int level, std::string text) { postLog(nullptr, level, std::move(text)); });
  const TaskFile::ChecksumVerdict checksum = file_.checksumVerdict();
  if (checksum == TaskFile::ChecksumVerdict::mismatched || checksum == TaskFile::ChecksumVerdict::unread) {
    postEvent(kEventChecksumFailed, nullptr, checksum == TaskFile::ChecksumVerdict::mismatched ? 1 : 0, 0);
  }
}

void DownloadTask::finish() {
  {
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    for (auto& c : connections_) {
      int running = kRunRunning;
      c->runState.compare_exchange_strong(running, kRunAskedToStop);
    }
  }
  // Connections see the stop within one wait slice; their last events and
  // log lines are queued before the end of the loop.
  for (auto& c : connections_) {
    if (c->thread.joinable()) c->thread.join();
  }
  file_.close();
  settleFile();
  Command end;
  end.code = kCommandEndLoop;
  post(std::move(end));
  std::lock_guard<std::mutex> lock(queueMutex_);
  queueOpen_ = false;
}

void DownloadTask::startConnection(bool first) {
  auto connection = std::make_unique<Connection>();
  connection->number = static_cast<int>(connections_.size());
  if (!first) {
    connection->segment = segments_.claim(connection->number, [this](std::vector<Segment>& table, int owner) {
      return session_->chooseSegment(table, owner);
    });
    if (connection->segment < 0) return;
  }
  ++active_;
  if (param_.speedLimit > 0) speedShare_ = param_.speedLimit / active_;
  Connection* c = connection.get();
  {
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    connections_.push_back(std::move(connection));
  }
  if (first) {
    // Here, on the controller's thread: a small file then needs no thread
    // of its own, and its end no hand-off (serveBetweenSteps).
    c->onController = true;
    runConnection(*this, *c);
    return;
  }
  try {
    c->thread = std::thread([this, c] { runConnection(*this, *c); });
  } catch (const std::system_error&) {
    --active_;
  }
}

void DownloadTask::requestConnections(int count) {
  for (int i = 0; i < count; ++i) {
    Command start;
    start.code = kCommandStartConnection;
    post(std::move(start));
  }
}

void DownloadTask::connectionEnded() {
  const int stillActive = --active_;
  // The connections that remain share the limit.
  if (stillActive > 0 && param_.speedLimit > 0) speedShare_ = param_.speedLimit / stillActive;
  if (stillActive == 0) {
    Command finishing;
    finishing.code = kCommandFinish;
    post(std::move(finishing));
  }
}

void DownloadTask::endTask() {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queueOpen_ = false;
    queue_.clear();
  }
  int64_t value = total_;
  if (stopping_) {
    value = bytesDone(segments_.snapshot());
    received_ = value;
  }
  // An empty file is complete once its one empty segment is planned; a
  // complete file has been given its final name.
  const bool complete = file_.renamed();
  {
    std::lock_guard<std::mutex> lock(ownerLock());
    if (ownerSlot_ != nullptr) ownerSlot_->reset();
    ownerSlot_ = nullptr;
  }
  if (param_.eventCallback) {
    param_.eventCallback(param_.callerData, kEventTaskEnded, nullptr, value, complete ? 1 : 0, this);
  }
  // The last reference may be this one: nothing of the task is used after.
  std::shared_ptr<DownloadTask> keep = std::move(self_);
  for (auto& c : connections_) {
    if (c->thread.joinable()) c->thread.join();
  }
  connections_.clear();
}

}  // namespace dl
