#include "downlib/segments.h"

#include "downlib/settings.h"

namespace dl {

int httpSegmentCount(int64_t total, int requested) {
  if (total < kReceiveUnit) return 1;
  return requested < 1 ? 1 : requested;
}

std::vector<Segment> planSegments(int64_t total, int count) {
  if (count < 1 || total < 4096) count = 1;
  std::vector<Segment> table(static_cast<size_t>(count));
  const int64_t each = total / count;
  for (int i = 0; i < count; ++i) {
    table[i].start = each * i;
    table[i].length = each;
  }
  table.back().length += total % count;
  return table;
}

int firstIdleSegment(const std::vector<Segment>& table) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (!table[i].active && !table[i].complete()) return static_cast<int>(i);
  }
  return -1;
}

int splitWidestSegment(std::vector<Segment>& table, int owner, int64_t minimumSplit) {
  int widest = -1;
  for (size_t i = 0; i < table.size(); ++i) {
    if (widest < 0 || table[i].remaining() > table[widest].remaining()) widest = static_cast<int>(i);
  }
  if (widest < 0 || table[widest].remaining() < minimumSplit) return -1;
  Segment& old = table[widest];
  const int64_t tail = old.remaining() / 2;
  Segment fresh;
  fresh.start = old.end() - tail;
  fresh.length = tail;
  fresh.active = true;
  fresh.owner = owner;
  old.length -= tail;
  old.split = true;
  table.push_back(fresh);
  return static_cast<int>(table.size()) - 1;
}

int chooseSegment(std::vector<Segment>& table, int owner, int64_t minimumSplit) {
  int index = firstIdleSegment(table);
  if (index < 0) return splitWidestSegment(table, owner, minimumSplit);
  table[index].active = true;
  table[index].confirmed = false;
  table[index].owner = owner;
  return index;
}

NextSegment takeNextSegment(std::vector<Segment>& table, int finished, int owner, bool streamOpen, bool maySplit,
                            int64_t minimumSplit) {
  NextSegment next;
  const int64_t at = table[finished].end();
  if (table[finished].owner == owner) {  // not when a stream took it over
    table[finished].active = false;
    table[finished].confirmed = false;
    table[finished].owner = -1;
  }
  if (streamOpen) next.index = segmentContinuingAt(table, at);
  if (next.index >= 0) {
    // Its previous owner, not yet answered, gives it up when its answer
    // comes.
    next.streamContinues = true;
  } else {
    next.index = firstIdleSegment(table);
    if (next.index < 0) {
      if (maySplit) next.index = splitWidestSegment(table, owner, minimumSplit);
      next.split = next.index >= 0;
      return next;
    }
  }
  Segment& s = table[next.index];
  s.active = true;
  s.owner = owner;
  s.confirmed = next.streamContinues;
  return next;
}

int segmentContinuingAt(const std::vector<Segment>& table, int64_t position) {
  for (size_t i = 0; i < table.size(); ++i) {
    const Segment& s = table[i];
    if (s.complete() || s.position() != position) continue;
    if (!s.active || !s.confirmed) return static_cast<int>(i);
  }
  return -1;
}

bool allComplete(const std::vector<Segment>& table) {
  for (const Segment& s : table) {
    if (!s.complete()) return false;
  }
  return !table.empty();
}

int64_t bytesDone(const std::vector<Segment>& table) {
  int64_t sum = 0;
  for (const Segment& s : table) sum += s.done;
  return sum;
}

}  // namespace dl
