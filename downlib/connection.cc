// A connection of a download task (the first on the task's controller
// thread, every later one on its own): it opens the transfer, reads its
// segment into the output file, goes on with further segments and retries
// what can be retried. The task's file decides names and resume
// (task_file.h); the segment table hands out the pieces (segments.h).
#include <algorithm>
#include <chrono>

#include "downlib/log_text.h"
#include "downlib/retry_wait.h"
#include "downlib/progress_window.h"
#include "downlib/settings.h"
#include "downlib/task.h"
#include "platform/socket.h"

namespace dl {

namespace {

// Bytes a connection collects before it writes them to the file.
constexpr size_t kWriteBufferSize = 16 * kReceiveUnit;

enum class End { normal, failure };

class ConnectionRun : public ConnectionContext, public FileReporter {
 public:
  ConnectionRun(DownloadTask& task, Connection& connection)
      : task_(task), segments_(task.segments()), file_(task.file()), connection_(connection),
        first_(connection.number == 0) {}

  void run();

  // ConnectionContext, for the transport.
  const TaskParam& params() const override { return task_.param(); }
  void log(int level, std::string text) override { task_.postLog(&connection_, level, std::move(text)); }
  void noteCause(int cause) override { cause_ = cause; }
  void noteServerWait(int64_t ms) override { serverWaitMs_ = ms; }
  bool stopRequested() const override {
    // Every wait checks for a stop at least every few milliseconds: the
    // moment for the controller's turn when this runs on its thread.
    if (connection_.onController) task_.serveBetweenSteps();
    return connection_.runState != kRunRunning || task_.stopping();
  }
  void countReceived(int64_t bytes) override { task_.countReceived(bytes); }
  int64_t totalSize() const override { return task_.total(); }
  void refuseCompletion(std::string why) override {
    log(3, std::move(why));
    task_.noteUnsound();
  }

  // FileReporter, for the task's file.
  void event(int kind, int64_t value, int64_t value2 = 0) override {
    task_.postEvent(kind, &connection_, value, value2);
  }
  int askFileExists(int64_t existingSize, int64_t total) override {
    return params().eventCallback ? params().eventCallback(params().callerData, kEventFileExists, &connection_, existingSize, total, &task_)
                                  : kFileExistsRename;
  }

 private:
  // The first request: what the task's file continues or creates, and the
  // segment table of the file.
  End openFirstAndPlan();
  // The first answer goes on with the partial file the task's file
  // continues; its data starts at opened.dataFrom.
  End continuePartial(FirstOpen& opened);
  // The first answer starts a new file: the table is planned and the file
  // created.
  End startNewFile(FirstOpen& opened);
  // The first connection's stream reads on from the answer's body.
  void keepFirstStream(FirstOpen& opened);
  // An answer for segment_ has come: records how far it reaches, and asks
  // for the next piece ahead when it is a closed range.
  void answerArrived();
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
  // Ends the stream when it does not reach that one and reports the
  // segment; false when there is none.
  bool goOnWithNextSegment();
  // The bytes each receive time-out must bring while reading the current
  // segment (ProgressWindow).
  int64_t minimumPerWindow();
  // The stream went past the end its answer announced: nothing it wrote can
  // be trusted, so the task will not report a complete file.
  End distrustStream();
  // The end of the range the next request of segment `s` asks for from its
  // position: the piece asked ahead when it starts there, else a new piece
  // of the table (closed ranges), else the segment's end.
  int64_t rangeEndFrom(const Segment& s);
  // Asks for the segment's next piece on the current connection before the
  // current answer has ended (Transport::askAhead).
  void askNextPieceAhead();
  // Its speed since its first byte; -1 until it has read for half a
  // second.
  int64_t bytesPerSecond() const;
  // The least piece this connection asks for, by its speed so far
  // (pieceFloor); kMinimumPiece until its speed is known.
  int64_t floorOfPieces() const;

  DownloadTask& task_;
  SegmentTable& segments_;
  TaskFile& file_;
  Connection& connection_;
  const bool first_;
  std::unique_ptr<Transport> transport_;
  int retries_ = 0;
  int cause_ = kCauseUnknown;  // why the current attempt failed
  int64_t serverWaitMs_ = -1;  // the wait the server asked of the current attempt's retry
  int segment_ = -1;
  bool haveStream_ = false;
  std::string pending_;  // body bytes that came with an answer
  std::string buffer_;   // received, not yet written
  int64_t bufferAt_ = 0; // file position of buffer_[0]
  int64_t reached_ = 0;  // position reached, for the end events
  bool streamAhead_ = false;  // the stream went past a segment that was split
  bool splitTaken_ = false;   // the current segment is a tail this connection split off
  int64_t askedAhead_ = -1;   // the end of the piece asked for ahead; -1 none
  // Its speed: the bytes received since the first one came, at firstByteAt_.
  std::chrono::steady_clock::time_point firstByteAt_;
  int64_t bytesSinceFirst_ = 0;
  std::chrono::steady_clock::time_point paceStart_ = std::chrono::steady_clock::now();
  int64_t paceBytes_ = 0;
};

void ConnectionRun::run() {
  event(kEventConnectionStarted, 0);
  buffer_.reserve(kWriteBufferSize);
  End end = End::failure;
  if (!task_.session()) {
    log(3, "不支持的协议");
    noteCause(kCauseUnsupportedProtocol);
  } else {
    transport_ = task_.session()->newTransport(*this);
    if (first_) {
      end = openFirstAndPlan();
    } else {
      segment_ = connection_.segment;
      end = End::normal;
      if (segment_ >= 0) {
        const Segment s = segments_.at(segment_);
        reached_ = s.position();
        event(kEventFirstSegment, s.position(), s.end());
      }
    }
    if (end == End::normal && segment_ >= 0) end = readSegments();
    if (!flush()) end = End::failure;
  }
  if (transport_) transport_->finish(end == End::normal);
  segments_.releaseAll(connection_.number);
  if (end == End::normal) {
    event(kEventConnectionEnded, reached_);
  } else {
    event(kEventConnectionFailed, reached_, cause_);
  }
  task_.connectionEnded();
  connection_.runState = kRunFinished;
}

End ConnectionRun::openFirstAndPlan() {
  // A task asked to resume looks for the partial file and record of the
  // name it expects; the first request then asks for the first missing byte.
  file_.lookForPartial(*this);
  for (;;) {
    FirstOpen opened;
    file_.askFor(opened);
    const OpenResult r = transport_->openFirst(opened);
    if (r == OpenResult::ok) {
      switch (file_.judgeAnswer(opened, *this)) {
        case TaskFile::Verdict::startNew:
          return startNewFile(opened);
        case TaskFile::Verdict::continuePartial:
          return continuePartial(opened);
        case TaskFile::Verdict::alreadyWhole:
          task_.setTotal(opened.totalSize);
          return End::normal;
        case TaskFile::Verdict::refused:
          return End::failure;
        case TaskFile::Verdict::askAgain:  // from the start, at once
          transport_->finish(false);
          continue;
      }
    }
    transport_->finish(false);
    if (r == OpenResult::fail) return End::failure;
    if (!waitForRetry()) return stopRequested() ? End::normal : End::failure;
  }
}

End ConnectionRun::startNewFile(FirstOpen& opened) {
  if (opened.totalSize < 0) {
    log(3, "无法获得文件大小");
    noteCause(kCauseNoSize);
    return End::failure;
  }
  const int64_t total = opened.totalSize;
  const int count = opened.wholeInBody || opened.rangesIgnored
                        ? 1
                        : task_.session()->plannedConnections(total, params().connectionCount);
  if (count > 1 && opened.validator.empty()) log(3, std::string(kNoticeNoValidator));
  // The first answer's piece stays the first connection's.
  std::vector<Segment> table = coverFirstAnswer(task_.session()->planSegments(total, count), transport_->answerEnd());
  // A plan may hold fewer segments than asked for (a small file, few packets).
  const int planned = static_cast<int>(table.size());
  segments_.plan(std::move(table), 0, connection_.number);
  if (!file_.createNew(total, opened, *this)) return End::failure;
  task_.setTotal(total);
  segment_ = 0;
  event(kEventFirstSegment, 0, segments_.at(0).end());
  event(kEventTotalSize, total);
  task_.requestConnections(planned - 1);
  keepFirstStream(opened);
  return End::normal;
}

End ConnectionRun::continuePartial(FirstOpen& opened) {
  const ResumeRecord& record = file_.continued();
  // The segment where the answer's data begins.
  segment_ = segments_.planFrom(segmentsOfRecord(record), opened.dataFrom, connection_.number);
  if (!file_.openPartial(opened, *this)) {
    segment_ = -1;
    return End::failure;
  }
  if (segment_ < 0) return End::failure;
  const int64_t present = bytesDone(segments_.snapshot());
  log(0, format("继续下载未完成的文件, 已有%lld字节", static_cast<long long>(present)));
  if (record.validator.empty()) log(3, std::string(kNoticeNoValidator));
  task_.countPresent(present);
  task_.setTotal(record.total);
  event(kEventResumed, present);
  event(kEventFirstSegment, opened.dataFrom, segments_.at(segment_).end());
  event(kEventTotalSize, record.total);
  task_.requestConnections(task_.session()->plannedConnections(record.total, params().connectionCount) - 1);
  keepFirstStream(opened);
  return End::normal;
}

void ConnectionRun::keepFirstStream(FirstOpen& opened) {
  pending_ = std::move(opened.body);
  haveStream_ = true;
  answerArrived();
}

void ConnectionRun::answerArrived() {
  const int64_t end = transport_->answerEnd();
  if (end < 0) {
    segments_.askedOpen(segment_, connection_.number);
  } else {
    segments_.askedUpTo(segment_, connection_.number, end);
  }
  askNextPieceAhead();
}

bool ConnectionRun::flush() {
  size_t from = 0;
  while (from < buffer_.size()) {
    // A new connection may have split this segment meanwhile, so only the
    // bytes up to its end are this segment's.
    const SegmentTable::Claimed claimed = segments_.claimBytes(segment_, connection_.number, bufferAt_,
                                                               static_cast<int64_t>(buffer_.size() - from));
    if (claimed.kind == SegmentTable::Claimed::overrun) {
      // The rest belongs to a segment split off here whose connection has
      // its answer already: drop it.
      task_.countReceived(-static_cast<int64_t>(buffer_.size() - from));
      pending_.clear();
      streamAhead_ = true;
      break;
    }
    if (claimed.kind == SegmentTable::Claimed::movedOn) {
      segment_ = claimed.next;
      splitTaken_ = false;
      event(kEventNextSegment, claimed.nextSegment.position(), claimed.nextSegment.end());
      continue;
    }
    const size_t count = static_cast<size_t>(claimed.count);
    if (!file_.writeAt(bufferAt_, std::string_view(buffer_).substr(from, count))) {
      task_.noteWriteFailed();
      log(3, "写入文件错误");
      noteCause(kCauseCannotWriteFile);
      buffer_.clear();
      return false;
    }
    // Only now may the record name these bytes.
    segments_.confirmWritten(segment_, claimed.count);
    if (params().writtenCallback) {
      params().writtenCallback(params().callerData, bufferAt_, std::string_view(buffer_).substr(from, count));
    }
    bufferAt_ += claimed.count;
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
  const int64_t share = std::max<int64_t>(1, task_.speedShare());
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
  const int64_t wait = retryWaitMs(params(), retries_, serverWaitMs_, retryJitter());
  log(0, format("等待%d秒后重试", static_cast<int>(wait / 1000)));
  // What the server asked for, when it set the wait.
  event(kEventRetryWait, wait, params().retryWaitGrows ? serverWaitMs_ : -1);
  event(kEventRetry, retries_, cause_);
  cause_ = kCauseUnknown;  // the next attempt notes its own
  serverWaitMs_ = -1;
  return sleepSliced(static_cast<int>(wait));
}

End ConnectionRun::readSegments() {
  std::vector<char> receiveBuffer(kReceiveUnit);
  for (;;) {
    if (!haveStream_) {
      pending_.clear();
      const Segment s = segments_.at(segment_);
      const int64_t position = s.position();
      // Taken over meanwhile by a stream that reached it, or completed.
      const int64_t end = s.owner == connection_.number && !s.complete() ? rangeEndFrom(s) : -1;
      if (end < 0) {
        if (!goOnWithNextSegment()) return End::normal;
        continue;
      }
      const int64_t asked = end - position;
      const OpenResult r = transport_->openRange(position, end, pending_);
      if (r == OpenResult::fail) return End::failure;
      if (r == OpenResult::retry) {
        transport_->finish(false);
        if (stopRequested()) return End::normal;
        if (!waitForRetry()) return stopRequested() ? End::normal : End::failure;
        continue;
      }
      // Another stream may have reached it first.
      const bool takenOver = !segments_.confirm(segment_, connection_.number);
      if (takenOver && splitTaken_) {
        // The stream this tail was split from read the `asked` bytes while
        // this request waited for its answer: on this link an answer takes
        // that long, so splitting a segment with less than twice as much
        // left would only make another request that a stream overtakes.
        // Near the end of a download over a long round trip, this ends a
        // cascade of such requests. (A connection's first segment overtaken
        // says less: its thread may just have started late.)
        segments_.raiseMinimumSplit(asked);
      }
      if (takenOver) {
        transport_->finish(true);
        if (!goOnWithNextSegment()) return End::normal;
        continue;
      }
      haveStream_ = true;
      answerArrived();
    }
    // Read the segment to its end, which a split may move closer, or the
    // answer to its end.
    bufferAt_ = segments_.at(segment_).position();
    streamAhead_ = false;
    ProgressWindow window(params().receiveTimeout, minimumPerWindow());
    for (;;) {
      const int64_t answerEnd = transport_->answerEnd();
      const int64_t segmentEnd = segments_.at(segment_).end();
      const int64_t end = answerEnd >= 0 ? std::min(segmentEnd, answerEnd) : segmentEnd;
      const int64_t position = bufferAt_ + static_cast<int64_t>(buffer_.size());
      if (position >= end) break;
      if (stopRequested()) return End::normal;
      const size_t room = kWriteBufferSize - buffer_.size();
      int64_t want = params().speedLimit > 0 ? task_.speedShare()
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
      if (bytesSinceFirst_ == 0) firstByteAt_ = std::chrono::steady_clock::now();
      bytesSinceFirst_ += got;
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
    if (haveStream_ && !streamAhead_ && bufferAt_ >= task_.total() && transport_->bytesPastEnd()) {
      return distrustStream();
    }
    if (streamAhead_) {
      transport_->finish(true);
      haveStream_ = false;
    }
    if (haveStream_ && transport_->answerDone()) {
      // A closed range read whole: the stream reaches no further segment,
      // and its connection stays with the transport for the next request.
      if (bufferAt_ < task_.total() && transport_->bytesPastEnd()) return distrustStream();
      haveStream_ = false;
    }
    // The last flush may have carried the stream on into the next segment.
    if (!segments_.at(segment_).complete()) continue;  // read on, or ask again from where it stopped
    if (!goOnWithNextSegment()) return End::normal;
  }
}

int64_t ConnectionRun::rangeEndFrom(const Segment& s) {
  const int64_t position = s.position();
  if (askedAhead_ > position && s.asked == askedAhead_) return askedAhead_;
  askedAhead_ = -1;
  if (!transport_->asksClosedRanges()) return s.end();
  return segments_.askPiece(segment_, connection_.number, position, params().connectionCount, floorOfPieces());
}

void ConnectionRun::askNextPieceAhead() {
  askedAhead_ = -1;
  const int64_t from = transport_->answerEnd();
  if (from < 0 || !transport_->asksClosedRanges()) return;
  const int64_t end =
      segments_.askPiece(segment_, connection_.number, from, params().connectionCount, floorOfPieces());
  if (end <= from) return;
  if (transport_->askAhead(from, end)) {
    askedAhead_ = end;
  } else {
    segments_.giveBackFrom(segment_, connection_.number, from);
  }
}

int64_t ConnectionRun::bytesPerSecond() const {
  using namespace std::chrono;
  const int64_t ms = duration_cast<milliseconds>(steady_clock::now() - firstByteAt_).count();
  return bytesSinceFirst_ == 0 || ms < 500 ? -1 : bytesSinceFirst_ * 1000 / ms;
}

int64_t ConnectionRun::floorOfPieces() const {
  const int64_t speed = bytesPerSecond();
  return speed < 0 ? kMinimumPiece : pieceFloor(speed);
}

int64_t ConnectionRun::minimumPerWindow() {
  int64_t minimum = std::min(kMinimumBytesPerWindow, segments_.at(segment_).remaining());
  // A speed limit may allow less than that: half of what it allows.
  if (params().speedLimit > 0)
    minimum = std::min<int64_t>(minimum,
                                static_cast<int64_t>(task_.speedShare()) * params().receiveTimeout / 2000);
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
  const NextSegment next = segments_.takeNext(segment_, connection_.number, haveStream_,
                                              !stopRequested() && task_.session()->splitsAnywhere(),
                                              minimumCutAt(bytesPerSecond()));
  if (next.index < 0) return false;
  splitTaken_ = next.split;
  segment_ = next.index;
  if (!next.streamContinues && haveStream_) {
    transport_->finish(true);
    haveStream_ = false;
  }
  const Segment s = segments_.at(segment_);
  event(kEventNextSegment, s.position(), s.end());
  return true;
}

}  // namespace

void runConnection(DownloadTask& task, Connection& connection) {
  ConnectionRun run(task, connection);
  run.run();
}

}  // namespace dl
