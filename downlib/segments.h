#pragma once
// The segment table of a task: planning, choosing a segment for a new
// connection and splitting, as plain functions over the table; and
// SegmentTable, the task's one table with its lock, offering these as the
// steps its connections take.
#include <algorithm>
#include <cstdint>
#include <mutex>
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
  // The end of the bytes its owner has asked for in closed ranges (its
  // current answer's and one asked ahead); -1 when its stream has no such
  // bound (an open-ended answer) or nothing is asked.
  int64_t asked = -1;

  int64_t position() const { return start + done; }
  int64_t end() const { return start + length; }
  int64_t remaining() const { return length - done; }
  // The bytes nobody has asked for yet, which a split may hand out without
  // cutting a stream short.
  int64_t unasked() const {
    return asked >= 0 ? std::max<int64_t>(0, end() - std::max(position(), asked)) : remaining();
  }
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

// How many bytes a connection asks for in one closed range: the bytes
// nobody has asked for yet shared out twice among `connections`, so that
// pieces shrink as the end comes near and no connection is left with much
// to read while the others have nothing; at least `floor` (less only where
// a segment has less left), at most kMaximumPiece.
int64_t pieceSize(const std::vector<Segment>& table, int connections, int64_t floor);
constexpr int64_t kMaximumPiece = 16 << 20;
// The floor of a connection whose speed is not known yet, or that reads
// more than 2 MiB a second: it keeps a connection that asks one piece
// ahead busy over a long round trip.
constexpr int64_t kMinimumPiece = 512 << 10;
// The floor of a connection that reads `bytesPerSecond`: a quarter of a
// second of its bytes, which keeps it busy over round trips up to that
// long, and leaves it little to read at the end while others have nothing;
// at least kSmallestPiece, at most kMinimumPiece.
constexpr int64_t kSmallestPiece = 64 << 10;
int64_t pieceFloor(int64_t bytesPerSecond);

// The first piece of a new download, asked for before the file's size is
// known. Small: a file of a few hundred KiB still goes over several
// connections, and the pause after it (a new connection asks nothing
// ahead) comes while the connection's window is small anyway.
constexpr int64_t kFirstPiece = 64 << 10;

// The plan `table` of a file whose first answer covers its bytes up to
// `firstEnd`: when that runs past the first segment, the first segment
// ends there and the rest of the file is planned again in the other
// segments' number (planSegments), so that no other connection starts
// inside bytes the first one has asked for.
std::vector<Segment> coverFirstAnswer(std::vector<Segment> table, int64_t firstEnd);

// The fewest bytes left for which a connection's asked pieces are cut short
// to help it (splitWidestSegment): more than the two smallest pieces it may
// hold at the end.
constexpr int64_t kMinimumCut = 4 * kMinimumPiece;
// The fewest for a helper that reads `bytesPerSecond`: what it reads in half
// a second, at least kMinimumCut. A cut throws away what the server has
// sent past it already and costs the helper a round trip, which only a
// long wait is worth: on a fast link the last connection reads its pieces
// to their end.
int64_t minimumCutAt(int64_t bytesPerSecond);

// Splits the segment with the most bytes nobody has asked for (unasked;
// the first wins a tie) when that has at least `minimumSplit` (2 * 20480)
// of them: a new segment, appended to the table, active and owned by
// `owner`, takes the last floor(unasked / 2) bytes and the old one is
// marked split. When none has, the segment with the most bytes left gives
// the last floor(remaining / 2) of them when that is at least `minimumCut`
// (and minimumSplit): its connection's answer is cut short there. The new
// segment's index, or -1 when no segment has enough left.
int splitWidestSegment(std::vector<Segment>& table, int owner, int64_t minimumSplit = 2 * 20480,
                       int64_t minimumCut = kMinimumCut);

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
// the widest segment, so that a finished connection helps the slowest one
// (cutting its answer short only where it has `minimumCut` bytes left).
NextSegment takeNextSegment(std::vector<Segment>& table, int finished, int owner, bool streamOpen, bool maySplit,
                            int64_t minimumSplit = 2 * 20480, int64_t minimumCut = kMinimumCut);

// A segment that a connection whose stream stands at `position` can go on
// reading without a new request: it starts its remaining bytes there and is
// idle, or active but not yet confirmed by its owner. -1 when none.
int segmentContinuingAt(const std::vector<Segment>& table, int64_t position);


bool allComplete(const std::vector<Segment>& table);
int64_t bytesDone(const std::vector<Segment>& table);

// The segment table of one task, shared by its connections and its
// controller: every step below takes the table's lock for itself, so a
// caller never holds it. Segments are named by their index, which stays
// valid (a split appends). A connection is named by its number, the owner
// of the segments it works on.
class SegmentTable {
 public:
  // Planned: the table of the first answer, where connection `owner` reads
  // segment `first` from its answer on (active, confirmed). Before that the
  // table is empty and nothing can be claimed.
  void plan(std::vector<Segment> table, int first, int owner);
  // A continued download: the table of its record, where the first answer's
  // data begins at `dataFrom` in a segment that connection `owner` reads
  // from there (its bytes before dataFrom are done and written; any after
  // it are read again). The index of that segment, -1 when no segment holds
  // dataFrom (the table is set all the same).
  int planFrom(std::vector<Segment> table, int64_t dataFrom, int owner);

  // A new connection's segment, picked by `choose` (a protocol's
  // chooseSegment: (table, owner) -> index, marking it active and owned);
  // -1 when the table is not planned yet or nothing is left to take.
  template <class Choose>
  int claim(int owner, Choose&& choose) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (table_.empty()) return -1;
    return choose(table_, owner);
  }

  // A copy of segment `index` as it stands now.
  Segment at(int index) const;

  // Connection `owner` got its answer for `index`: true and the segment is
  // confirmed, or false when another connection's stream reached the
  // segment first and keeps it.
  bool confirm(int index, int owner);

  // Segment `finished` is done for connection `owner`: takeNextSegment
  // over the table, with the smallest split this table allows
  // (raiseMinimumSplit).
  NextSegment takeNext(int finished, int owner, bool streamOpen, bool maySplit, int64_t minimumCut = kMinimumCut);
  // Connection `owner` asks for the next piece of segment `index` from
  // `from` on in a closed range (pieceSize with `floor`): the end of that
  // piece, which no split hands out from now on. -1 when the segment is no
  // longer its own or has nothing left from there.
  int64_t askPiece(int index, int owner, int64_t from, int connections, int64_t floor = kMinimumPiece);
  // The piece asked for from `from` on was not requested after all: the
  // bytes from there are nobody's again.
  void giveBackFrom(int index, int owner, int64_t from);
  // The answer for segment `index` ends at `end` (a closed range the
  // connection did not take with askPiece: a task's first answer): no split
  // hands out the bytes before it.
  void askedUpTo(int index, int owner, int64_t end);
  // The answer for segment `index` runs on to the segment's end, unbounded:
  // a split may take its tail again (the stream then stops there).
  void askedOpen(int index, int owner);

  // A split's answer came after the stream it was split from had read the
  // `asked` bytes: from now on only a segment with at least twice as many
  // left is split for a finished connection. The least never shrinks.
  void raiseMinimumSplit(int64_t asked);

  // What becomes of `size` received bytes at file position `at`, read by
  // connection `owner` for segment `index`.
  struct Claimed {
    enum Kind {
      counted,  // `count` bytes (> 0) from `at` are the segment's, counted as done
      movedOn,  // none: the segment ends at `at`, and the stream reads on into
                // segment `next`, now owned by `owner` and confirmed
      overrun,  // none: no segment of this stream starts at `at`
    } kind = overrun;
    int64_t count = 0;
    int next = -1;
    Segment nextSegment;  // a copy of `next` when movedOn
  };
  // Counts the bytes as done before they are written, so that no split can
  // hand them out again; a split may have moved the segment's end closer
  // meanwhile, so only the bytes up to its end are counted.
  Claimed claimBytes(int index, int owner, int64_t at, int64_t size);
  // `count` bytes counted by claimBytes have reached the file: the record
  // may name them from now on.
  void confirmWritten(int index, int64_t count);

  // Connection `owner` ends: every segment it owns becomes idle.
  void releaseAll(int owner);

  // The whole table as it stands now (for the record, the end of the task).
  std::vector<Segment> snapshot() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Segment> table_;
  // The fewest bytes a segment must have left for a finished connection to
  // split it.
  int64_t minimumSplit_ = 2 * 20480;
};

}  // namespace dl
