// A connection of a download task: its thread opens the transfer, reads its
// segment into the output file, goes on with further segments and retries
// what can be retried.
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "downlib/log_text.h"
#include "downlib/naming.h"
#include "downlib/progress_window.h"
#include "downlib/resume_record.h"
#include "downlib/settings.h"
#include "downlib/task.h"
#include "downlib/url.h"
#include "platform/files.h"
#include "platform/fs_path.h"
#include "platform/output_file.h"
#include "platform/socket.h"

namespace dl {

namespace {

// Bytes a connection collects before it writes them to the file.
constexpr size_t kWriteBufferSize = 16 * kReceiveUnit;

// The most folder entries looked at for a partial file of the address.
constexpr int kMaxRecordsLooked = 100000;

enum class End { normal, failure };

}  // namespace

class ConnectionRun : public ConnectionContext {
 public:
  ConnectionRun(DownloadTask& task, Connection& connection)
      : task_(task), connection_(connection), first_(connection.number == 0) {}

  void run();

  const TaskParam& params() const override { return task_.param_; }
  void log(int level, std::string text) override { task_.postLog(&connection_, level, std::move(text)); }
  void noteCause(int cause) override { cause_ = cause; }
  bool stopRequested() const override { return connection_.runState != kRunRunning || task_.stopping_; }
  void countReceived(int64_t bytes) override {
    task_.received_ += bytes;
    task_.recent_ += bytes;
  }
  int64_t totalSize() const override { return task_.total_; }
  void refuseCompletion(std::string why) override {
    log(3, std::move(why));
    task_.unsound_ = true;
  }

 private:
  End openFirstAndPlan();
  // The final path the task expects before any answer: its local path, or
  // in a folder the name at the end of the address; empty when there is
  // none.
  std::string expectedPath();
  // A partial file at the expected path: the record to continue from when
  // it has a whole one of this address and the size it names, and the path
  // whose partial file may be replaced (a partial file of this address, or
  // one without a record).
  struct PartialLookup {
    std::optional<ResumeRecord> record;
    std::string replaceable;
    std::string path;  // the final path of the partial file found
  };
  // Looks at the expected path, then, in a folder, at every record there:
  // a partial file of this address continues whatever name it got.
  PartialLookup findPartial();
  PartialLookup partialAt(const std::string& path);
  // A whole file at the expected path without a partial file beside it,
  // which -c continues from its size: its size, or nullopt.
  std::optional<int64_t> adoptableSize(const std::string& path);
  // The server sends the file of `path` from `size` on: the file becomes
  // the partial file of the download and goes on, or, when the server's
  // file has just that size, is reported whole.
  End adoptFile(const std::string& path, int64_t size, FirstOpen& opened);
  void refuseResume(ResumeRefusal why);
  // Goes on with the partial file of `record` from the first answer, whose
  // data starts at opened.dataFrom.
  End continuePartial(const ResumeRecord& record, FirstOpen& opened);
  std::string resumePath_;  // the final path of the partial file being continued
  int64_t segmentEnd();
  // Creates the partial file of a new download under a free name.
  End prepareFile(int64_t total, const FirstOpen& opened, const std::string& replaceable);
  // The size of the file, partial file or record that makes `path` a taken
  // name; nullopt when it is free. Only the final name counts at
  // `replaceable`.
  std::optional<int64_t> takenSize(const std::string& path, const std::string& replaceable);
  std::optional<std::string> resolveExistingFile(std::string path, int64_t total, const std::string& replaceable);
  End readSegments();
  bool flush();
  // Waits before a retry; false when the budget is spent or a stop came.
  bool waitForRetry();
  bool sleepSliced(int ms);
  // Keeps this connection to its share of the speed limit: after `got`
  // more bytes it sleeps until the bytes of the current one-second window
  // fit the share. False when a stop came while sleeping.
  bool pace(int got);
  // Takes the next segment after the current one is complete: one that the
  // open stream reaches (no new request), else the first idle one, else,
  // unless stopping, the tail half of the segment with the most bytes left.
  bool takeNextSegment(bool& streamContinues);
  // Takes the next segment (takeNextSegment), ends the stream when it does
  // not reach that one and reports the segment; false when there is none.
  bool goOnWithNextSegment();
  int64_t segmentPosition();
  // The bytes each receive time-out must bring while reading the current
  // segment (ProgressWindow).
  int64_t minimumPerWindow();
  // The stream went past the end its answer announced: nothing it wrote can
  // be trusted, so the task will not report a complete file.
  End distrustStream();
  void event(int kind, int64_t value, int64_t value2 = 0) { task_.postEvent(kind, &connection_, value, value2); }

  DownloadTask& task_;
  Connection& connection_;
  const bool first_;
  std::unique_ptr<Transport> transport_;
  int retries_ = 0;
  int cause_ = kCauseUnknown;  // why the current attempt failed
  int segment_ = -1;
  bool haveStream_ = false;
  std::string pending_;  // body bytes that came with an answer
  std::string buffer_;   // received, not yet written
  int64_t bufferAt_ = 0; // file position of buffer_[0]
  int64_t reached_ = 0;  // position reached, for the end events
  bool streamAhead_ = false;  // the stream went past a segment that was split
  bool splitTaken_ = false;   // the current segment is a tail this connection split off
  std::chrono::steady_clock::time_point paceStart_ = std::chrono::steady_clock::now();
  int64_t paceBytes_ = 0;
};

void ConnectionRun::run() {
  event(kEventConnectionStarted, 0);
  buffer_.reserve(kWriteBufferSize);
  End end = End::failure;
  if (!task_.session_) {
    log(3, "不支持的协议");
    noteCause(kCauseUnsupportedProtocol);
  } else {
    transport_ = task_.session_->newTransport(*this);
    if (first_) {
      end = openFirstAndPlan();
    } else {
      segment_ = connection_.segment;
      end = End::normal;
      if (segment_ >= 0) {
        reached_ = segmentPosition();
        std::lock_guard<std::mutex> lock(task_.segmentsMutex_);
        event(kEventFirstSegment, task_.segments_[segment_].position(), task_.segments_[segment_].end());
      }
    }
    if (end == End::normal && segment_ >= 0) end = readSegments();
    if (!flush()) end = End::failure;
  }
  if (transport_) transport_->finish(end == End::normal);
  {
    std::lock_guard<std::mutex> lock(task_.segmentsMutex_);
    for (Segment& s : task_.segments_) {
      if (s.owner == connection_.number) {
        s.active = false;
        s.confirmed = false;
        s.owner = -1;
      }
    }
  }
  if (end == End::normal) {
    event(kEventConnectionEnded, reached_);
  } else {
    event(kEventConnectionFailed, reached_, cause_);
  }
  const int stillActive = --task_.active_;
  // The connections that remain share the limit.
  if (stillActive > 0 && params().speedLimit > 0) task_.speedShare_ = params().speedLimit / stillActive;
  if (stillActive == 0) {
    Command finishing;
    finishing.code = kCommandFinish;
    task_.post(std::move(finishing));
  }
  connection_.runState = kRunFinished;
}

int64_t ConnectionRun::segmentPosition() {
  std::lock_guard<std::mutex> lock(task_.segmentsMutex_);
  return task_.segments_[segment_].position();
}

End ConnectionRun::openFirstAndPlan() {
  // A task asked to resume looks for the partial file and record of the
  // name it expects; the first request then asks for the first missing byte.
  std::optional<ResumeRecord> record;
  std::string replaceable;  // a partial file of this task's address, replaced when starting over
  std::string adopting;     // a whole file that -c continues from its size
  int64_t adoptedSize = 0;
  if (params().resume || params().continueFound) {
    const PartialLookup found = findPartial();
    record = found.record;
    resumePath_ = found.path;
    // Without -c only a partial file with its record is taken.
    if (params().resume || record) replaceable = found.replaceable;
    if (!record && params().resume && found.replaceable.empty()) {
      const std::string path = expectedPath();
      if (const std::optional<int64_t> size = adoptableSize(path)) {
        adopting = path;
        adoptedSize = *size;
      }
    }
    if (!record && adopting.empty() && params().resume) refuseResume(ResumeRefusal::noRecord);
  }
  const int64_t askedFrom = record ? firstMissingPosition(*record) : -1;
  FirstOpen opened;
  for (;;) {
    opened = FirstOpen();
    if (record) {
      opened.resumeFrom = askedFrom;
      opened.resumeEnd = firstMissingEnd(*record);
      opened.resumeTotal = record->total;
      opened.resumeValidator = record->validator;
    } else if (!adopting.empty()) {
      // Any version of the file: a file without a record names none.
      opened.resumeFrom = adoptedSize;
    }
    const OpenResult r = transport_->openFirst(opened);
    if (r == OpenResult::ok && !adopting.empty()) {
      if (opened.dataFrom == adoptedSize && opened.totalSize >= adoptedSize) {
        return adoptFile(adopting, adoptedSize, opened);
      }
      // The file stays as it is: the server cannot add to it.
      log(3, opened.totalSize >= 0 && opened.totalSize < adoptedSize ? "本地文件比服务器上的文件大, 不能续传"
                                                                      : "服务器不能从文件的末尾继续, 文件保持原样");
      noteCause(opened.totalSize >= 0 && opened.totalSize < adoptedSize ? kCauseFileChanged : kCauseNoResume);
      return End::failure;
    }
    if (r == OpenResult::ok && record) {
      const std::optional<ResumeRefusal> refusal =
          judgeResume(*record, askedFrom, opened.totalSize, opened.validator, opened.dataFrom);
      if (!refusal) return continuePartial(*record, opened);
      refuseResume(*refusal);
      record.reset();
      // Data from elsewhere than the start cannot begin a new file.
      if (opened.dataFrom != 0) {
        transport_->finish(false);
        continue;
      }
    }
    if (r == OpenResult::ok) break;
    transport_->finish(false);
    if (r == OpenResult::fail) return End::failure;
    if (!waitForRetry()) return stopRequested() ? End::normal : End::failure;
  }
  if (opened.totalSize < 0) {
    log(3, "无法获得文件大小");
    noteCause(kCauseNoSize);
    return End::failure;
  }
  const int64_t total = opened.totalSize;
  const int count = opened.wholeInBody ? 1 : task_.session_->plannedConnections(total, params().connectionCount);
  if (count > 1 && opened.validator.empty()) log(3, std::string(kNoticeNoValidator));
  {
    std::lock_guard<std::mutex> lock(task_.segmentsMutex_);
    task_.segments_ = task_.session_->planSegments(total, count);
    Segment& own = task_.segments_[0];
    own.active = true;
    own.confirmed = true;
    own.owner = connection_.number;
    task_.validator_ = opened.validator;
  }
  if (prepareFile(total, opened, replaceable) == End::failure) return End::failure;
  task_.total_ = total;
  segment_ = 0;
  event(kEventFirstSegment, 0, task_.segments_[0].end());
  event(kEventTotalSize, total);
  for (size_t i = 1; i < task_.segments_.size(); ++i) {
    Command start;
    start.code = kCommandStartConnection;
    task_.post(std::move(start));
  }
  pending_ = std::move(opened.body);
  haveStream_ = true;
  return End::normal;
}

std::string ConnectionRun::expectedPath() {
  std::string path = params().localPath;
  if (!isDirectoryPath(path)) return path;
  const std::optional<std::string> name = nameFromTarget(task_.url_.path);
  return name ? path + *name : std::string();
}

ConnectionRun::PartialLookup ConnectionRun::findPartial() {
  const std::string path = expectedPath();
  if (!path.empty()) {
    PartialLookup found = partialAt(path);
    if (found.record || !found.replaceable.empty()) return found;
  }
  if (!isDirectoryPath(params().localPath)) return {};
  // The records of the folder: a partial file of this address may have
  // taken another name (name(1).ext, the server's Content-Disposition name).
  const std::string suffix = resumeRecordPath("");
  std::error_code error;
  std::filesystem::directory_iterator entries(platform::fsPath(params().localPath), error);
  int looked = 0;
  for (; !error && entries != std::filesystem::directory_iterator() && looked < kMaxRecordsLooked;
       entries.increment(error), ++looked) {
    const std::string name = platform::gbkPath(entries->path().filename());
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
    PartialLookup found = partialAt(params().localPath + name.substr(0, name.size() - suffix.size()));
    if (found.record) return found;
  }
  return {};
}

std::optional<int64_t> ConnectionRun::adoptableSize(const std::string& path) {
  if (path.empty() || platform::existingFileSize(partialPath(path)) || platform::existingFileSize(resumeRecordPath(path)))
    return std::nullopt;
  // Only the user's own file, as for a partial file.
  const std::optional<int64_t> size = platform::existingFileSize(path);
  if (!size || *size <= 0 || !platform::isOwnPrivateFile(path)) return std::nullopt;
  return size;
}

End ConnectionRun::adoptFile(const std::string& path, int64_t size, FirstOpen& opened) {
  if (opened.totalSize == size) {
    log(0, format("文件已经完整, 不用下载: %s", path.c_str()));
    event(kEventAlreadyComplete, size);
    std::lock_guard<std::mutex> lock(task_.segmentsMutex_);
    task_.localPath_ = path;
    task_.total_ = size;
    task_.renamed_ = true;
    return End::normal;
  }
  // The file becomes the partial file of a download of the server's size
  // whose first bytes are there.
  std::string error;
  const std::string partial = partialPath(path);
  if (!platform::moveFile(path, partial, false, error)) {
    log(3, format("不能续传文件%s: %s", path.c_str(), error.c_str()));
    noteCause(kCauseCannotWriteFile);
    return End::failure;
  }
  std::error_code resized;
  std::filesystem::resize_file(platform::fsPath(partial), static_cast<uintmax_t>(opened.totalSize), resized);
  if (resized) {
    std::filesystem::resize_file(platform::fsPath(partial), static_cast<uintmax_t>(size), resized);
    platform::moveFile(partial, path, false, error);
    log(3, format("不能续传文件%s", path.c_str()));
    noteCause(kCauseCannotWriteFile);
    return End::failure;
  }
  ResumeRecord record;
  record.url = addressWithoutLogin(params().url);
  record.total = opened.totalSize;
  record.validator = opened.validator;
  record.pieces = {{0, opened.totalSize, size}};
  resumePath_ = path;
  return continuePartial(record, opened);
}

ConnectionRun::PartialLookup ConnectionRun::partialAt(const std::string& path) {
  PartialLookup found;
  if (path.empty() || !platform::existingFileSize(partialPath(path))) return found;
  // A partial file that someone else may have put there or changed
  // (another user's, in a shared folder) is no download of this user's: it
  // is left alone and another name taken. Such a record is not read, and
  // this user's partial file beside it starts over.
  const std::string recordPath = resumeRecordPath(path);
  if (!platform::isOwnPrivateFile(partialPath(path))) return found;
  const std::optional<std::string> text =
      platform::isOwnPrivateFile(recordPath) ? platform::readFile(recordPath) : std::nullopt;
  std::optional<ResumeRecord> record = text ? parseResumeRecord(*text) : std::nullopt;
  // A partial file with a record of another address is another download's.
  // Records keep no login, though one written before may.
  if (record && addressWithoutLogin(record->url) != addressWithoutLogin(params().url)) return found;
  found.replaceable = path;
  found.path = path;
  if (record && platform::existingFileSize(partialPath(path)) == record->total) found.record = std::move(record);
  return found;
}

void ConnectionRun::refuseResume(ResumeRefusal why) {
  log(3, format("不能续传, 重新下载: %s", std::string(resumeRefusalText(static_cast<int64_t>(why))).c_str()));
  event(kEventResumeRefused, static_cast<int64_t>(why));
}

End ConnectionRun::continuePartial(const ResumeRecord& record, FirstOpen& opened) {
  const std::string path = resumePath_;
  auto file = platform::OutputFile::openExisting(partialPath(path), record.total);
  if (!file) {
    log(3, "打开未完成的文件错误");
    return End::failure;
  }
  int64_t present;
  {
    std::lock_guard<std::mutex> lock(task_.segmentsMutex_);
    task_.segments_ = segmentsOfRecord(record);
    // The segment where the answer's data begins; when the record had every
    // byte, the last byte was asked for again and is taken back here.
    for (size_t i = 0; i < task_.segments_.size(); ++i) {
      Segment& s = task_.segments_[i];
      if (opened.dataFrom < s.start || opened.dataFrom >= s.end()) continue;
      s.done = s.written = opened.dataFrom - s.start;
      s.active = true;
      s.confirmed = true;
      s.owner = connection_.number;
      segment_ = static_cast<int>(i);
      break;
    }
    task_.validator_ = opened.validator;
    task_.localPath_ = partialPath(path);
    task_.finalPath_ = path;
    task_.file_ = std::move(file);
    present = bytesDone(task_.segments_);
  }
  if (segment_ < 0) return End::failure;
  log(0, format("继续下载未完成的文件, 已有%lld字节", static_cast<long long>(present)));
  if (record.validator.empty()) log(3, std::string(kNoticeNoValidator));
  task_.received_ += present;
  task_.total_ = record.total;
  event(kEventResumed, present);
  event(kEventFirstSegment, opened.dataFrom, segmentEnd());
  event(kEventTotalSize, record.total);
  const int count = task_.session_->plannedConnections(record.total, params().connectionCount);
  for (int i = 1; i < count; ++i) {
    Command start;
    start.code = kCommandStartConnection;
    task_.post(std::move(start));
  }
  pending_ = std::move(opened.body);
  haveStream_ = true;
  return End::normal;
}

int64_t ConnectionRun::segmentEnd() {
  std::lock_guard<std::mutex> lock(task_.segmentsMutex_);
  return task_.segments_[segment_].end();
}

End ConnectionRun::prepareFile(int64_t total, const FirstOpen& opened, const std::string& replaceable) {
  std::string path;
  {
    std::lock_guard<std::mutex> lock(task_.segmentsMutex_);
    path = task_.localPath_;
  }
  if (isDirectoryPath(path)) {
    if (opened.fileName) {
      path += *opened.fileName;
    } else if (opened.targetName) {
      path += *opened.targetName;
    }
  }
  {
    std::lock_guard<std::mutex> lock(task_.segmentsMutex_);
    task_.localPath_ = path;
  }
  const std::optional<std::string> chosen = resolveExistingFile(path, total, replaceable);
  if (!chosen) return End::failure;
  // Starting over: the partial file of this address that could not be
  // continued is replaced.
  if (*chosen == replaceable) {
    platform::deleteFile(partialPath(replaceable));
    platform::deleteFile(resumeRecordPath(replaceable));
  }
  std::string reason;
  auto file = platform::OutputFile::create(partialPath(*chosen), total, false, &reason);
  if (!file) {
    log(3, format("创建文件%s错误: %s", partialPath(*chosen).c_str(), reason.c_str()));
    noteCause(kCauseCannotCreateFile);
    return End::failure;
  }
  std::lock_guard<std::mutex> lock(task_.segmentsMutex_);
  task_.localPath_ = partialPath(*chosen);
  task_.finalPath_ = *chosen;
  task_.file_ = std::move(file);
  return End::normal;
}

std::optional<int64_t> ConnectionRun::takenSize(const std::string& path, const std::string& replaceable) {
  if (const std::optional<int64_t> size = platform::existingFileSize(path)) return size;
  if (path == replaceable) return std::nullopt;
  if (const std::optional<int64_t> size = platform::existingFileSize(partialPath(path))) return size;
  return platform::existingFileSize(resumeRecordPath(path));
}

std::optional<std::string> ConnectionRun::resolveExistingFile(std::string path, int64_t total,
                                                              const std::string& replaceable) {
  if (params().replaceExisting && !isDirectoryPath(params().localPath)) {
    // The caller's own name is kept: the file there is replaced when the
    // download is complete. A partial file and record of that name start
    // over when they are the user's own; another's are left alone.
    for (const std::string& leftover : {partialPath(path), resumeRecordPath(path)}) {
      if (!platform::existingFileSize(leftover)) continue;
      if (!platform::isOwnPrivateFile(leftover) || !platform::deleteFile(leftover)) {
        log(3, format("不能替换未完成的文件%s", leftover.c_str()));
        noteCause(kCauseNameTaken);
        return std::nullopt;
      }
    }
    return path;
  }
  const std::optional<int64_t> existing = takenSize(path, replaceable);
  if (!existing) return path;
  const int answer = params().eventCallback
                         ? params().eventCallback(kEventFileExists, &connection_, *existing, total, &task_)
                         : kFileExistsRename;
  if (answer == kFileExistsGiveUp) {
    log(0, "发现同名文件, 用户选择放弃下载");
    return std::nullopt;
  }
  if (answer == kFileExistsRenamedByCaller) {
    std::lock_guard<std::mutex> lock(task_.segmentsMutex_);
    path = task_.localPath_;
    log(0, format("发现同名文件, 用户更名为%s", path.c_str()));
    return path;
  }
  if (answer != kFileExistsRename) return std::nullopt;
  for (int i = 0; i < kMaxAutoRenames; ++i) {
    const std::optional<std::string> next = nextAutomaticName(path);
    if (!next) {
      noteCause(kCauseNameTaken);
      return std::nullopt;
    }
    path = *next;
    if (!takenSize(path, replaceable)) {
      log(0, format("发现同名文件, 系统自动更名为%s", path.c_str()));
      return path;
    }
  }
  log(3, "发现同名文件，超过系统自动更名次数");
  noteCause(kCauseNameTaken);
  return std::nullopt;
}

bool ConnectionRun::flush() {
  size_t from = 0;
  while (from < buffer_.size()) {
    size_t count;
    {
      // A new connection may have split this segment meanwhile, so only the
      // bytes up to its end are this segment's. They are counted as done
      // before they are written, under the same lock, so that no split can
      // hand them out again.
      std::lock_guard<std::mutex> lock(task_.segmentsMutex_);
      std::vector<Segment>& table = task_.segments_;
      const int64_t room = std::max<int64_t>(0, table[segment_].end() - bufferAt_);
      count = static_cast<size_t>(std::min<int64_t>(room, static_cast<int64_t>(buffer_.size() - from)));
      if (count == 0) {
        // The rest belongs to the segment split off at this position: read
        // on into it when its connection has no answer yet, else drop it.
        const int next = segmentContinuingAt(table, bufferAt_);
        if (next < 0) {
          const int64_t dropped = static_cast<int64_t>(buffer_.size() - from);
          task_.received_ -= dropped;
          task_.recent_ -= dropped;
          pending_.clear();
          streamAhead_ = true;
          break;
        }
        table[segment_].active = false;
        table[segment_].owner = -1;
        table[next].active = true;
        table[next].confirmed = true;
        table[next].owner = connection_.number;
        segment_ = next;
        splitTaken_ = false;
        event(kEventNextSegment, table[next].position(), table[next].end());
        continue;
      }
      table[segment_].done += static_cast<int64_t>(count);
    }
    if (!task_.file_ || !task_.file_->writeAt(bufferAt_, std::string_view(buffer_).substr(from, count))) {
      task_.writeFailed_ = true;
      log(3, "写入文件错误");
      noteCause(kCauseCannotWriteFile);
      buffer_.clear();
      return false;
    }
    {
      // Only now may the record name these bytes.
      std::lock_guard<std::mutex> lock(task_.segmentsMutex_);
      task_.segments_[segment_].written += static_cast<int64_t>(count);
    }
    if (params().writtenCallback) {
      params().writtenCallback(params().callerData, bufferAt_, std::string_view(buffer_).substr(from, count));
    }
    bufferAt_ += static_cast<int64_t>(count);
    from += count;
  }
  buffer_.clear();
  return true;
}

bool ConnectionRun::sleepSliced(int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (stopRequested()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms - waited < 10 ? ms - waited : 10));
  }
  return !stopRequested();
}

bool ConnectionRun::pace(int got) {
  using namespace std::chrono;
  paceBytes_ += got;
  const int64_t share = std::max<int64_t>(1, task_.speedShare_.load());
  const int64_t dueMs = paceBytes_ * 1000 / share;
  const int64_t spentMs = duration_cast<milliseconds>(steady_clock::now() - paceStart_).count();
  if (spentMs < dueMs && !sleepSliced(static_cast<int>(std::min<int64_t>(dueMs - spentMs, 3600000)))) return false;
  if (duration_cast<milliseconds>(steady_clock::now() - paceStart_).count() >= 1000) {
    paceStart_ = steady_clock::now();
    paceBytes_ = 0;
  }
  return true;
}

bool ConnectionRun::waitForRetry() {
  if (retries_ >= params().retryCount || stopRequested()) return false;
  ++retries_;
  log(0, format("等待%d秒后重试", params().retryWaitMs / 1000));
  event(kEventRetry, retries_, cause_);
  cause_ = kCauseUnknown;  // the next attempt notes its own
  return sleepSliced(params().retryWaitMs);
}

bool ConnectionRun::takeNextSegment(bool& streamContinues) {
  std::lock_guard<std::mutex> lock(task_.segmentsMutex_);
  const NextSegment next =
      dl::takeNextSegment(task_.segments_, segment_, connection_.number, haveStream_,
                          !stopRequested() && task_.session_->splitsAnywhere(), task_.minimumSplit_.load());
  if (next.index < 0) return false;
  splitTaken_ = next.split;
  streamContinues = next.streamContinues;
  segment_ = next.index;
  return true;
}

End ConnectionRun::readSegments() {
  std::vector<char> receiveBuffer(kReceiveUnit);
  for (;;) {
    if (!haveStream_) {
      pending_.clear();
      int64_t position;
      int64_t asked;
      bool moveOn;
      {
        std::lock_guard<std::mutex> lock(task_.segmentsMutex_);
        const Segment& s = task_.segments_[segment_];
        // Taken over meanwhile by a stream that reached it, or completed.
        moveOn = s.owner != connection_.number || s.complete();
        position = s.position();
        asked = s.remaining();
      }
      if (moveOn) {
        if (!goOnWithNextSegment()) return End::normal;
        continue;
      }
      const OpenResult r = transport_->openRange(position, position + asked, pending_);
      if (r == OpenResult::fail) return End::failure;
      if (r == OpenResult::retry) {
        transport_->finish(false);
        if (stopRequested()) return End::normal;
        if (!waitForRetry()) return stopRequested() ? End::normal : End::failure;
        continue;
      }
      bool takenOver;
      {
        std::lock_guard<std::mutex> lock(task_.segmentsMutex_);
        Segment& s = task_.segments_[segment_];
        takenOver = s.owner != connection_.number;  // another stream reached it first
        if (!takenOver) s.confirmed = true;
      }
      if (takenOver && splitTaken_) {
        // The stream this tail was split from read the `asked` bytes while
        // this request waited for its answer: on this link an answer takes
        // that long, so splitting a segment with less than twice as much
        // left would only make another request that a stream overtakes.
        // Near the end of a download over a long round trip, this ends a
        // cascade of such requests. (A connection's first segment overtaken
        // says less: its thread may just have started late.)
        int64_t least = task_.minimumSplit_.load();
        while (least < 2 * asked && !task_.minimumSplit_.compare_exchange_weak(least, 2 * asked)) {
        }
      }
      if (takenOver) {
        transport_->finish(true);
        if (!goOnWithNextSegment()) return End::normal;
        continue;
      }
      haveStream_ = true;
    }
    // Read the segment to its end, which a split may move closer.
    {
      std::lock_guard<std::mutex> lock(task_.segmentsMutex_);
      bufferAt_ = task_.segments_[segment_].position();
    }
    streamAhead_ = false;
    ProgressWindow window(params().receiveTimeout, minimumPerWindow());
    for (;;) {
      int64_t end;
      {
        std::lock_guard<std::mutex> lock(task_.segmentsMutex_);
        end = task_.segments_[segment_].end();
      }
      const int64_t position = bufferAt_ + static_cast<int64_t>(buffer_.size());
      if (position >= end) break;
      if (stopRequested()) return End::normal;
      const size_t room = kWriteBufferSize - buffer_.size();
      int64_t want = params().speedLimit > 0 ? task_.speedShare_.load()
                                             : (params().readBlockSize > 0 ? params().readBlockSize : kReceiveUnit);
      want = std::min<int64_t>({want, static_cast<int64_t>(room), end - position, kReceiveUnit});
      if (want < 1) want = 1;
      int got;
      if (!pending_.empty()) {
        got = static_cast<int>(std::min<int64_t>(want, static_cast<int64_t>(pending_.size())));
        buffer_.append(pending_, 0, static_cast<size_t>(got));
        pending_.erase(0, static_cast<size_t>(got));
      } else {
        got = transport_->receive(receiveBuffer.data(), static_cast<int>(want));
        if (got == platform::kSocketStopped) return End::normal;
        // A drip that keeps the socket from ever timing out counts as a
        // time-out all the same.
        if (got > 0 && !window.add(got)) got = platform::kSocketReceiveTimedOut;
        if (got == platform::kSocketClosedByPeer && transport_->bytesPastEnd()) return distrustStream();
        if (got <= 0) {
          // The peer closed or the connection broke before the segment's
          // end: keep what came and ask again from where it stopped.
          log(3, std::string(errorText(got)));
          noteCause(got);
          if (!flush()) return End::failure;
          transport_->finish(false);
          haveStream_ = false;
          if (!waitForRetry()) return stopRequested() ? End::normal : End::failure;
          break;
        }
        buffer_.append(receiveBuffer.data(), static_cast<size_t>(got));
      }
      reached_ = position + got;
      countReceived(got);
      event(kEventBytesReceived, got);
      if (buffer_.size() >= kWriteBufferSize || reached_ >= end) {
        if (!flush()) return End::failure;
      }
      if (params().speedLimit > 0 && !pace(got)) {
        if (!flush()) return End::failure;
        return End::normal;
      }
    }
    if (!flush()) return End::failure;
    if (haveStream_ && !streamAhead_ && bufferAt_ >= task_.total_ && transport_->bytesPastEnd()) {
      return distrustStream();
    }
    if (streamAhead_) {
      transport_->finish(true);
      haveStream_ = false;
    }
    if (haveStream_ && transport_->answerDone()) {
      // A closed range read whole: the stream reaches no further segment,
      // and its connection stays with the transport for the next request.
      if (bufferAt_ < task_.total_ && transport_->bytesPastEnd()) return distrustStream();
      haveStream_ = false;
    }
    bool unfinished;
    {
      // The last flush may have carried the stream on into the next segment.
      std::lock_guard<std::mutex> lock(task_.segmentsMutex_);
      unfinished = !task_.segments_[segment_].complete();
    }
    if (unfinished) continue;  // read on, or ask again from where it stopped
    if (!goOnWithNextSegment()) return End::normal;
  }
}

int64_t ConnectionRun::minimumPerWindow() {
  int64_t minimum = kMinimumBytesPerWindow;
  {
    std::lock_guard<std::mutex> lock(task_.segmentsMutex_);
    minimum = std::min(minimum, task_.segments_[segment_].remaining());
  }
  // A speed limit may allow less than that: half of what it allows.
  if (params().speedLimit > 0)
    minimum = std::min<int64_t>(minimum,
                                static_cast<int64_t>(task_.speedShare_.load()) * params().receiveTimeout / 2000);
  return std::max<int64_t>(1, minimum);
}

End ConnectionRun::distrustStream() {
  refuseCompletion("服务器发送的数据超出它声明的结尾, 不能信任这次回应写入的数据");
  noteCause(kCauseBytesPastEnd);
  transport_->finish(false);
  haveStream_ = false;
  return End::failure;
}

bool ConnectionRun::goOnWithNextSegment() {
  bool streamContinues = false;
  if (!takeNextSegment(streamContinues)) return false;
  if (!streamContinues && haveStream_) {
    transport_->finish(true);
    haveStream_ = false;
  }
  std::lock_guard<std::mutex> lock(task_.segmentsMutex_);
  event(kEventNextSegment, task_.segments_[segment_].position(), task_.segments_[segment_].end());
  return true;
}

void DownloadTask::startConnection(bool first) {
  auto connection = std::make_unique<Connection>();
  connection->number = static_cast<int>(connections_.size());
  if (!first) {
    std::lock_guard<std::mutex> lock(segmentsMutex_);
    if (segments_.empty()) return;
    connection->segment = session_->chooseSegment(segments_, connection->number);
    if (connection->segment < 0) return;
  }
  ++active_;
  if (param_.speedLimit > 0) speedShare_ = param_.speedLimit / active_;
  Connection* c = connection.get();
  {
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    connections_.push_back(std::move(connection));
  }
  try {
    c->thread = std::thread([this, c] {
      ConnectionRun run(*this, *c);
      run.run();
    });
  } catch (const std::system_error&) {
    --active_;
  }
}

}  // namespace dl
