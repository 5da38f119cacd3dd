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

// The segment a newly started connection works on, marked active and owned
// by `owner`: the first idle one, else the tail half (floor(remaining / 2)
// bytes) split off the segment with the most bytes left (the first wins a
// tie) when that has at least `minimumSplit` (2 * 20480) left. -1 when there
// is nothing to take.
int chooseSegment(std::vector<Segment>& table, int owner, int64_t minimumSplit = 2 * 20480);

// A segment that a connection whose stream stands at `position` can go on
// reading without a new request: it starts its remaining bytes there and is
// idle, or active but not yet confirmed by its owner. -1 when none.
int segmentContinuingAt(const std::vector<Segment>& table, int64_t position);

bool allComplete(const std::vector<Segment>& table);
int64_t bytesDone(const std::vector<Segment>& table);

}  // namespace dl
