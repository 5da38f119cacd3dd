/*
 * Divides a file's bytes into segments and hands them out to connections: plain functions plan,
 * re-plan, pick, split and size pieces over a segment vector, and SegmentTable runs each of them
 * under one mutex. A table is set once by plan or planFrom from the first answer. Connections then
 * claim a segment, bound requests with askPiece, count bytes with claimBytes and confirmWritten,
 * move on with takeNext and finally releaseAll. Most steps check the owner, because one stream may
 * take over another connection's segment.
 */
#include "downlib/segments.h"

#include <algorithm>

#include "downlib/settings.h"

namespace dl {

int httpSegmentCount(int64_t total, int requested) {
  // A file smaller than kReceiveUnit gets a single segment; a count below 1 becomes 1.
  if (total < kReceiveUnit) return 1;
  return requested < 1 ? 1 : requested;
}

std::vector<Segment> planSegments(int64_t total, int count) {
  // A count below 1 is forced to 1 here too, which keeps the division below from dividing by zero.
  if (count < 1 || total < 4096) count = 1;
  std::vector<Segment> table(static_cast<size_t>(count));
  const int64_t each = total / count;
  for (int i = 0; i < count; ++i) {
    table[i].start = each * i;
    table[i].length = each;
  }
  // With total 10000 and count 3, each gets 3333; the starts are 0, 3333 and 6666, and the last
  // takes 3334, ending at 10000.
  table.back().length += total % count;
  return table;
}

std::vector<Segment> coverFirstAnswer(std::vector<Segment> table, int64_t firstEnd) {
  // An empty table, or a first answer that ends within the first segment, keeps the plan as it is.
  if (table.empty() || firstEnd <= table.front().end()) return table;
  const int64_t total = table.back().end();
  // Nothing would be left for the other segments, so the whole file becomes one segment.
  if (firstEnd >= total || table.size() == 1) return planSegments(total, 1);
  // With total 10000 in three segments and firstEnd 5000, the rest is 5000 bytes in two: [0,5000),
  // [5000,7500), [7500,10000), each with nothing done.
  std::vector<Segment> rest = planSegments(total - firstEnd, static_cast<int>(table.size()) - 1);
  table.assign(1, Segment{});
  table.front().length = firstEnd;
  for (Segment& s : rest) {
    s.start += firstEnd;
    table.push_back(s);
  }
  return table;
}

int firstIdleSegment(const std::vector<Segment>& table) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (!table[i].active && !table[i].complete()) return static_cast<int>(i);
  }
  return -1;
}

namespace {

// The segment with the most of `left` (the first wins a tie); -1 for an
// empty table.
template <class Left>
int widestBy(const std::vector<Segment>& table, Left left) {
  int widest = -1;
  for (size_t i = 0; i < table.size(); ++i) {
    if (widest < 0 || left(table[i]) > left(table[widest])) widest = static_cast<int>(i);
  }
  return widest;
}

}  // namespace

// At 10 MB a second the cut needs 5 MB left; slower helpers use kMinimumCut.
int64_t minimumCutAt(int64_t bytesPerSecond) { return std::max(kMinimumCut, bytesPerSecond / 2); }

int splitWidestSegment(std::vector<Segment>& table, int owner, int64_t minimumSplit, int64_t minimumCut) {
  const auto unasked = [](const Segment& s) { return s.unasked(); };
  const auto remaining = [](const Segment& s) { return s.remaining(); };
  int widest = widestBy(table, unasked);
  if (widest < 0) return -1;
  // Start 0, length 100000, done 20000, asked 40000: unasked is 60000, so the new segment takes
  // [70000,100000) and the old one ends at 70000.
  int64_t tail = table[widest].unasked() / 2;
  if (table[widest].unasked() < minimumSplit) {
    // Every byte is asked for: a connection far behind the others gives up
    // half of what it still has to read, and its stream stops there.
    widest = widestBy(table, remaining);
    // A split of a segment's remaining bytes must clear both minimums, or nothing is split.
    if (table[widest].remaining() < std::max(minimumSplit, minimumCut)) return -1;
    tail = table[widest].remaining() / 2;
  }
  Segment& old = table[widest];
  Segment fresh;
  fresh.start = old.end() - tail;
  fresh.length = tail;
  fresh.active = true;
  fresh.owner = owner;
  // The old segment is shortened through the reference before push_back, which may reallocate the
  // vector and leave that reference dangling.
  old.length -= tail;
  old.split = true;
  table.push_back(fresh);
  return static_cast<int>(table.size()) - 1;
}

int chooseSegment(std::vector<Segment>& table, int owner, int64_t minimumSplit) {
  int index = firstIdleSegment(table);
  if (index < 0) return splitWidestSegment(table, owner, minimumSplit);
  table[index].active = true;
  // A new owner has no answer yet, so the segment is unconfirmed and has nothing asked.
  table[index].confirmed = false;
  table[index].owner = owner;
  table[index].asked = -1;
  return index;
}

NextSegment takeNextSegment(std::vector<Segment>& table, int finished, int owner, bool streamOpen, bool maySplit,
                            int64_t minimumSplit, int64_t minimumCut) {
  NextSegment next;
  // The end is read before the release, as the position where the open stream stands.
  const int64_t at = table[finished].end();
  if (table[finished].owner == owner) {  // not when a stream took it over
    table[finished].active = false;
    table[finished].confirmed = false;
    table[finished].owner = -1;
    table[finished].asked = -1;
  }
  if (streamOpen) next.index = segmentContinuingAt(table, at);
  if (next.index >= 0) {
    // Its previous owner, not yet answered, gives it up when its answer
    // comes.
    next.streamContinues = true;
  } else {
    next.index = firstIdleSegment(table);
    if (next.index < 0) {
      if (maySplit) next.index = splitWidestSegment(table, owner, minimumSplit, minimumCut);
      next.split = next.index >= 0;
      return next;
    }
  }
  Segment& s = table[next.index];
  s.active = true;
  s.owner = owner;
  // A continued stream is already delivering this segment's bytes, so it counts as confirmed; a
  // fresh pick waits for its own answer.
  s.confirmed = next.streamContinues;
  s.asked = -1;
  return next;
}

int segmentContinuingAt(const std::vector<Segment>& table, int64_t position) {
  for (size_t i = 0; i < table.size(); ++i) {
    const Segment& s = table[i];
    if (s.complete() || s.position() != position) continue;
    // An active, confirmed segment is being read by its own owner and is not handed over.
    if (!s.active || !s.confirmed) return static_cast<int>(i);
  }
  return -1;
}

int64_t pieceSize(const std::vector<Segment>& table, int connections, int64_t floor) {
  int64_t unasked = 0;
  for (const Segment& s : table) {
    if (!s.complete()) unasked += s.unasked();
  }
  // 40 MiB unasked over 4 connections gives 5 MiB; near the end the result falls to the floor, and
  // a huge remainder is held at 16 MiB.
  return std::clamp<int64_t>(unasked / (2 * std::max(connections, 1)), floor, kMaximumPiece);
}

int64_t pieceFloor(int64_t bytesPerSecond) {
  // At 1 MiB a second the floor is 256 KiB; at 100 KB a second it is raised to 64 KiB.
  return std::clamp<int64_t>(bytesPerSecond / 4, kSmallestPiece, kMinimumPiece);
}

bool allComplete(const std::vector<Segment>& table) {
  for (const Segment& s : table) {
    if (!s.complete()) return false;
  }
  // An empty table, not yet planned, does not count as complete.
  return !table.empty();
}

int64_t bytesDone(const std::vector<Segment>& table) {
  int64_t sum = 0;
  for (const Segment& s : table) sum += s.done;
  return sum;
}

// ---- SegmentTable ------------------------------------------------------------

void SegmentTable::plan(std::vector<Segment> table, int first, int owner) {
  std::lock_guard<std::mutex> lock(mutex_);
  table_ = std::move(table);
  // `first` must index the given table; its connection's answer is already accepted, hence
  // confirmed.
  Segment& own = table_[first];
  own.active = true;
  own.confirmed = true;
  own.owner = owner;
}

int SegmentTable::planFrom(std::vector<Segment> table, int64_t dataFrom, int owner) {
  std::lock_guard<std::mutex> lock(mutex_);
  table_ = std::move(table);
  // When the record had every byte, the last byte was asked for again and
  // is taken back here.
  for (size_t i = 0; i < table_.size(); ++i) {
    Segment& s = table_[i];
    if (dataFrom < s.start || dataFrom >= s.end()) continue;
    // Start 1000, length 500, dataFrom 1200: done and written become 200, and reading resumes at
    // 1200.
    s.done = s.written = dataFrom - s.start;
    s.active = true;
    s.confirmed = true;
    s.owner = owner;
    return static_cast<int>(i);
  }
  return -1;
}

Segment SegmentTable::at(int index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return table_[index];
}

bool SegmentTable::confirm(int index, int owner) {
  std::lock_guard<std::mutex> lock(mutex_);
  Segment& s = table_[index];
  // A different owner here means claimBytes moved another connection's stream into this segment.
  if (s.owner != owner) return false;
  s.confirmed = true;
  return true;
}

NextSegment SegmentTable::takeNext(int finished, int owner, bool streamOpen, bool maySplit, int64_t minimumCut) {
  std::lock_guard<std::mutex> lock(mutex_);
  return takeNextSegment(table_, finished, owner, streamOpen, maySplit, minimumSplit_, minimumCut);
}

int64_t SegmentTable::askPiece(int index, int owner, int64_t from, int connections, int64_t floor) {
  std::lock_guard<std::mutex> lock(mutex_);
  Segment& s = table_[index];
  if (s.owner != owner || from >= s.end()) return -1;
  // Capped at the segment end: a 512 KiB piece from 0 in a segment ending at 300 KiB asks up to
  // 300 KiB.
  s.asked = std::min(s.end(), from + pieceSize(table_, connections, floor));
  return s.asked;
}

void SegmentTable::giveBackFrom(int index, int owner, int64_t from) {
  std::lock_guard<std::mutex> lock(mutex_);
  Segment& s = table_[index];
  // The bound is only ever lowered, and only for the current owner.
  if (s.owner == owner && s.asked > from) s.asked = from;
}

void SegmentTable::askedUpTo(int index, int owner, int64_t end) {
  std::lock_guard<std::mutex> lock(mutex_);
  Segment& s = table_[index];
  if (s.owner == owner) s.asked = std::min(end, s.end());
}

void SegmentTable::askedOpen(int index, int owner) {
  std::lock_guard<std::mutex> lock(mutex_);
  Segment& s = table_[index];
  if (s.owner == owner) s.asked = -1;
}

void SegmentTable::raiseMinimumSplit(int64_t asked) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An asked count of 100000 raises the minimum to 200000, unless it is already higher.
  if (minimumSplit_ < 2 * asked) minimumSplit_ = 2 * asked;
}

SegmentTable::Claimed SegmentTable::claimBytes(int index, int owner, int64_t at, int64_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  Claimed claimed;
  Segment& s = table_[index];
  // Segment end 5000, at 4800, size 1000: count is 200, and the caller deals with the other 800;
  // at or past the end, count is 0.
  claimed.count = std::min(std::max<int64_t>(0, s.end() - at), size);
  if (claimed.count > 0) {
    s.done += claimed.count;
    claimed.kind = Claimed::counted;
    return claimed;
  }
  // The bytes belong to the segment split off at this position: the stream
  // reads on into it while its own connection has no answer yet.
  claimed.next = segmentContinuingAt(table_, at);
  // No segment starts here for this stream: overrun, and the table is left unchanged.
  if (claimed.next < 0) return claimed;
  // The used-up segment is released before the stream's owner takes the next one.
  s.active = false;
  s.owner = -1;
  s.asked = -1;
  Segment& next = table_[claimed.next];
  next.active = true;
  next.confirmed = true;
  next.owner = owner;
  next.asked = -1;
  claimed.kind = Claimed::movedOn;
  claimed.nextSegment = next;
  return claimed;
}

void SegmentTable::confirmWritten(int index, int64_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  // There is no owner check: written bytes count whoever owns the segment now.
  table_[index].written += count;
}

void SegmentTable::releaseAll(int owner) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Segment& s : table_) {
    if (s.owner != owner) continue;
    s.active = false;
    s.confirmed = false;
    s.owner = -1;
    s.asked = -1;
  }
}

std::vector<Segment> SegmentTable::snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return table_;
}

}  // namespace dl
