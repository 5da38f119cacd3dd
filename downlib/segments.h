#pragma once
// The segment table of a task: planning, choosing a segment for a new
// connection and splitting, as plain functions over the table. The caller
// holds the task's segment lock.
#include <cstdint>
#include <vector>

namespace dl {

struct Segment {
  int64_t start = 0;
  int64_t length = 0;
  int64_t done = 0;
  int64_t written = 0;     // of `done`, the bytes that have reached the file
  bool active = false;     // a connection is working on it
  bool split = false;      // it has given its tail away
  bool confirmed = false;  // its connection has an accepted response for it
  int owner = -1;          // connection number, -1 none

  int64_t position() const { return start + done; }
  int64_t end() const { return start + length; }
  int64_t remaining() const { return length - done; }
  bool complete() const { return done >= length; }
};

// How many segments a file of `total` bytes gets over HTTP: one below
// `minimumForMany` bytes (20480), else the asked count (at least 1).
int httpSegmentCount(int64_t total, int requested);

// Segments of size total / count each, the last one taking the remainder;
// a total below 4096 bytes is always one segment.
std::vector<Segment> planSegments(int64_t total, int count);

// The first segment that is neither active nor complete; -1 when none.
int firstIdleSegment(const std::vector<Segment>& table);

// Splits the segment with the most bytes left (the first wins a tie) when
// that has at least `minimumSplit` (2 * 20480) left: a new segment, appended
// to the table, active and owned by `owner`, takes its last
// floor(remaining / 2) bytes and the old one is marked split. The new
// segment's index, or -1 when no segment has enough left.
int splitWidestSegment(std::vector<Segment>& table, int owner, int64_t minimumSplit = 2 * 20480);

// The segment a newly started connection works on, marked active and owned
// by `owner`: the first idle one, else the split-off tail of the widest
// segment (splitWidestSegment). -1 when there is nothing to take.
int chooseSegment(std::vector<Segment>& table, int owner, int64_t minimumSplit = 2 * 20480);

// What a connection takes after its segment is complete.
struct NextSegment {
  int index = -1;                // -1: nothing left to take, the connection ends
  bool streamContinues = false;  // the open stream reaches it: no new request
  bool split = false;            // split off another segment's tail
};

// Releases segment `finished` of connection `owner` (complete, or taken over
// by another connection's stream, which then keeps it) and takes
// the next one, marked active and owned by `owner`: when `streamOpen`, the
// segment the stream reaches at `finished`'s end (segmentContinuingAt;
// confirmed, as its bytes are already coming); else the first idle one;
// else, when `maySplit` (the task is not stopping), the split-off tail of
// the widest segment, so that a finished connection helps the slowest one.
NextSegment takeNextSegment(std::vector<Segment>& table, int finished, int owner, bool streamOpen, bool maySplit,
                            int64_t minimumSplit = 2 * 20480);

// A segment that a connection whose stream stands at `position` can go on
// reading without a new request: it starts its remaining bytes there and is
// idle, or active but not yet confirmed by its owner. -1 when none.
int segmentContinuingAt(const std::vector<Segment>& table, int64_t position);

bool allComplete(const std::vector<Segment>& table);
int64_t bytesDone(const std::vector<Segment>& table);

}  // namespace dl
