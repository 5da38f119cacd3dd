#include "downlib/segments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace dl {
namespace {

struct PlanCase {
  int64_t total;
  int requested;
  std::vector<int64_t> lengths;
};

// Segments of the case's lengths, each starting where the one before ends,
// covering the file.
void expectPlan(const std::vector<Segment>& plan, const PlanCase& c) {
  ASSERT_EQ(plan.size(), c.lengths.size());
  int64_t next = 0;
  for (size_t i = 0; i < plan.size(); ++i) {
    EXPECT_EQ(plan[i].start, next);
    EXPECT_EQ(plan[i].length, c.lengths[i]);
    next += plan[i].length;
  }
  EXPECT_EQ(next, c.total);
}

TEST(PlanSegments, CountsAndLengthsByTable) {
  const PlanCase cases[] = {
      {100000, 3, {33333, 33333, 33334}},
      {10000, httpSegmentCount(10000, 5), {10000}},
      {4000, 5, {4000}},
      {20480, httpSegmentCount(20480, 2), {10240, 10240}},
      {20479, httpSegmentCount(20479, 2), {20479}},
      {50000, httpSegmentCount(50000, 0), {50000}},
      {int64_t{3} << 31, 2, {int64_t{3} << 30, int64_t{3} << 30}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.total);
    expectPlan(planSegments(c.total, c.requested), c);
  }
}

TEST(ChooseSegment, TakesTheFirstIdleSegment) {
  std::vector<Segment> table = planSegments(300000, 3);
  table[0].active = true;
  table[1].done = table[1].length;  // complete
  EXPECT_EQ(chooseSegment(table, 7), 2);
  EXPECT_TRUE(table[2].active);
  EXPECT_EQ(table[2].owner, 7);
  EXPECT_EQ(table.size(), 3u);
}

// The first answer's piece stays in the first segment, the rest of the
// file shared by the others; a first answer inside the first segment
// changes nothing.
TEST(PlanSegments, TheFirstSegmentCoversTheFirstAnswerByTable) {
  const PlanCase cases[] = {
      {1000000, 5, {200000, 200000, 200000, 200000, 200000}},
      {300000, 5, {65536, 58616, 58616, 58616, 58616}},
      {300003, 5, {65536, 58616, 58616, 58616, 58619}},
      {65537, 5, {65536, 1}},
      {65536, 5, {65536}},
      {70000, 1, {70000}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.total);
    expectPlan(coverFirstAnswer(planSegments(c.total, c.requested), 65536), c);
  }
  // No closed first answer: the plan as it is.
  EXPECT_EQ(coverFirstAnswer(planSegments(300000, 5), -1).front().length, 60000);
}

struct SplitCase {
  int64_t remaining;
  int64_t asked;  // bytes its connection has asked for from its position on; -1: an open-ended stream
  bool splits;
  int64_t oldKeeps, newTakes;
  int64_t minimumCut = kMinimumCut;
};

// A split takes half of the bytes nobody has asked for; when every byte is
// asked for, only a segment with at least the helper's minimum cut
// (kMinimumCut, more for a fast helper) left gives half of them.
TEST(SplitWidestSegment, SplitsTheWidestBusySegmentByTable) {
  const int64_t mib = 1 << 20;
  const SplitCase cases[] = {
      {40959, -1, false, 0, 0},
      {40960, -1, true, 20480, 20480},
      {40961, -1, true, 20481, 20480},
      {1000001, -1, true, 500001, 500000},
      {4 * mib, mib, true, 2 * mib + mib / 2, mib + mib / 2},
      {4 * mib, 4 * mib - 40960, true, 4 * mib - 20480, 20480},
      {4 * mib, 4 * mib - 40959, true, 2 * mib, 2 * mib},
      {4 * mib, 4 * mib, true, 2 * mib, 2 * mib},
      {kMinimumCut, kMinimumCut, true, kMinimumCut / 2, kMinimumCut / 2},
      {kMinimumCut - 1, kMinimumCut - 1, false, 0, 0},
      {4 * mib, 4 * mib, false, 0, 0, minimumCutAt(16 * mib)},
      {8 * mib, 8 * mib, true, 4 * mib, 4 * mib, minimumCutAt(16 * mib)},
      {4 * mib, -1, true, 2 * mib, 2 * mib, minimumCutAt(16 * mib)},
      {4 * mib, 4 * mib, true, 2 * mib, 2 * mib, minimumCutAt(-1)},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.remaining << " asked " << c.asked);
    std::vector<Segment> table(1);
    table[0].start = 1000;
    table[0].length = c.remaining + 500;
    table[0].done = 500;
    table[0].active = true;
    if (c.asked >= 0) table[0].asked = table[0].position() + c.asked;
    const int chosen = splitWidestSegment(table, 1, 2 * 20480, c.minimumCut);
    if (!c.splits) {
      EXPECT_EQ(chosen, -1);
      EXPECT_EQ(table.size(), 1u);
      continue;
    }
    ASSERT_EQ(chosen, 1);
    EXPECT_TRUE(table[0].split);
    EXPECT_EQ(table[0].remaining(), c.oldKeeps);
    EXPECT_EQ(table[1].length, c.newTakes);
    EXPECT_EQ(table[1].start, table[0].end());
    EXPECT_EQ(table[1].end(), 1000 + c.remaining + 500);
    EXPECT_TRUE(table[1].active);
  }
}

// Pieces share out what nobody has asked for, between a floor that keeps
// a connection asking ahead busy and a ceiling.
TEST(PieceSize, SharesOutTheUnaskedBytesByTable) {
  const int64_t mib = 1 << 20;
  struct Case {
    int64_t total, asked;
    int connections;
    int64_t piece;
  };
  const Case cases[] = {
      {64 * mib, 0, 5, 64 * mib / 10},
      {64 * mib, 60 * mib, 5, kMinimumPiece},
      {64 * mib, 54 * mib, 2, 10 * mib / 4},
      {1024 * mib, 0, 5, kMaximumPiece},
      {100, 0, 1, kMinimumPiece},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.total << " asked " << c.asked);
    std::vector<Segment> table = planSegments(c.total, 1);
    table[0].active = true;
    table[0].asked = c.asked;
    EXPECT_EQ(pieceSize(table, c.connections, kMinimumPiece), c.piece);
  }
  // A slow connection's floor is a quarter of a second of its bytes.
  std::vector<Segment> nearEnd = planSegments(8 << 20, 1);
  nearEnd[0].asked = nearEnd[0].end() - 100000;
  EXPECT_EQ(pieceSize(nearEnd, 5, pieceFloor(400000)), 100000);
  EXPECT_EQ(pieceFloor(1000), kSmallestPiece);
  EXPECT_EQ(pieceFloor(int64_t{100} << 20), kMinimumPiece);
}

TEST(ChooseSegment, TheFirstOfEquallyWideSegmentsIsSplit) {
  std::vector<Segment> table = planSegments(200000, 2);
  for (Segment& s : table) s.active = true;
  ASSERT_EQ(chooseSegment(table, 3), 2);
  EXPECT_TRUE(table[0].split);
  EXPECT_FALSE(table[1].split);
}

// The table of a 300000-byte task in three segments where connection 1 has
// just completed segment 0. Each row: segments 1 and 2 as {done, active,
// confirmed}, whether connection 1's stream is still open and whether it
// may split, then what it takes.
struct SegmentState {
  int64_t done;
  bool active, confirmed;
};
struct NextCase {
  const char* name;
  SegmentState one, two;
  bool streamOpen, maySplit;
  int index;
  bool streamContinues, split;
  int64_t takenStart, takenLength;
  int64_t oneLength, twoLength;  // after a split
};

// Every byte of the file belongs to exactly one segment.
void expectTiled(std::vector<Segment> table, int64_t total) {
  std::sort(table.begin(), table.end(), [](const Segment& a, const Segment& b) { return a.start < b.start; });
  int64_t next = 0;
  for (const Segment& s : table) {
    EXPECT_EQ(s.start, next);
    EXPECT_GE(s.length, 0);
    EXPECT_LE(s.done, s.length);
    next = s.end();
  }
  EXPECT_EQ(next, total);
}

TEST(TakeNextSegment, AFinishedConnectionTakesTheNextSegmentByTable) {
  const NextCase cases[] = {
      {"the segment the stream reaches, unanswered", {0, true, false}, {0, false, false}, true, true,
       1, true, false, 100000, 100000, 100000, 100000},
      {"no stream: the first idle one", {0, true, false}, {0, false, false}, false, true,
       2, false, false, 200000, 100000, 100000, 100000},
      {"an answered segment is not read on into", {0, true, true}, {10, false, false}, true, true,
       2, false, false, 200010, 99990, 100000, 100000},
      {"none idle: half of the widest", {10000, true, true}, {50000, true, true}, true, true,
       3, false, true, 155000, 45000, 55000, 100000},
      {"the widest is the second", {70000, true, true}, {1, true, true}, false, true,
       3, false, true, 250001, 49999, 100000, 50001},
      {"equally wide: the first", {40000, true, true}, {40000, true, true}, true, true,
       3, false, true, 170000, 30000, 70000, 100000},
      {"40960 left is split", {59040, true, true}, {99000, true, true}, true, true,
       3, false, true, 179520, 20480, 79520, 100000},
      {"40959 left is not", {59041, true, true}, {99000, true, true}, true, true,
       -1, false, false, 0, 0, 100000, 100000},
      {"stopping: no split", {10000, true, true}, {50000, true, true}, true, false,
       -1, false, false, 0, 0, 100000, 100000},
      {"stopping still takes an idle one", {10000, true, true}, {50000, false, false}, false, false,
       2, false, false, 250000, 50000, 100000, 100000},
      {"everything else complete", {100000, false, false}, {100000, false, false}, true, true,
       -1, false, false, 0, 0, 100000, 100000},
  };
  for (const NextCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Segment> table = planSegments(300000, 3);
    table[0].done = table[0].length;
    table[0].active = table[0].confirmed = true;
    table[0].owner = 1;
    const SegmentState states[] = {c.one, c.two};
    for (int i = 1; i <= 2; ++i) {
      table[i].done = states[i - 1].done;
      table[i].active = states[i - 1].active;
      table[i].confirmed = states[i - 1].confirmed;
      table[i].owner = states[i - 1].active ? i + 1 : -1;
    }
    const NextSegment next = takeNextSegment(table, 0, 1, c.streamOpen, c.maySplit);
    EXPECT_EQ(next.index, c.index);
    EXPECT_EQ(next.streamContinues, c.streamContinues);
    EXPECT_EQ(next.split, c.split);
    EXPECT_FALSE(table[0].active);
    EXPECT_EQ(table[0].owner, -1);
    EXPECT_EQ(table.size(), c.split ? 4u : 3u);
    EXPECT_EQ(table[1].length, c.oneLength);
    EXPECT_EQ(table[2].length, c.twoLength);
    expectTiled(table, 300000);
    if (next.index < 0) continue;
    const Segment& taken = table[next.index];
    EXPECT_EQ(taken.position(), c.takenStart);
    EXPECT_EQ(taken.end(), c.takenStart + c.takenLength);
    EXPECT_TRUE(taken.active);
    EXPECT_EQ(taken.owner, 1);
    EXPECT_EQ(taken.confirmed, c.streamContinues);
    EXPECT_EQ(table[1].split || table[2].split, c.split);
  }
}

TEST(TakeNextSegment, ASegmentAnotherStreamTookOverStaysItsOwn) {
  // Connection 1 asked for segment 1, but connection 0's stream reached it
  // first; connection 1 goes on with the widest segment and leaves segment 1
  // to connection 0.
  std::vector<Segment> table = planSegments(300000, 3);
  table[0].done = table[0].length;
  table[1].active = table[1].confirmed = true;
  table[1].owner = 0;
  table[1].done = 5000;
  table[2].active = table[2].confirmed = true;
  table[2].owner = 2;
  const NextSegment next = takeNextSegment(table, 1, 1, false, true);
  EXPECT_EQ(next.index, 3);
  EXPECT_TRUE(next.split);
  EXPECT_TRUE(table[1].active);
  EXPECT_TRUE(table[1].confirmed);
  EXPECT_EQ(table[1].owner, 0);
  EXPECT_EQ(table[2].length, 50000);
  EXPECT_EQ(table[3].start, 250000);
  expectTiled(table, 300000);
}

TEST(TakeNextSegment, FinishedConnectionsShareTheLastSegmentDownToTheSplitSize) {
  // Five connections; segment 2 is read slowly (1000 bytes per round) while
  // the others complete theirs at once and keep taking halves of what is
  // left, until nothing has 40960 bytes to give.
  const int64_t total = 5000000;
  std::vector<Segment> table = planSegments(total, 5);
  std::vector<int> owned(5);
  for (int i = 0; i < 5; ++i) {
    table[i].active = table[i].confirmed = true;
    table[i].owner = i;
    owned[i] = i;
  }
  int splits = 0;
  for (int round = 0; round < 10000; ++round) {
    bool anyone = false;
    for (int c = 0; c < 5; ++c) {
      if (owned[c] < 0) continue;
      anyone = true;
      Segment& s = table[owned[c]];
      s.done = std::min(s.length, s.done + (c == 2 ? 1000 : s.length));
      if (!s.complete()) continue;
      const NextSegment next = takeNextSegment(table, owned[c], c, false, true);
      splits += next.split ? 1 : 0;
      owned[c] = next.index;
      if (next.index >= 0) table[next.index].confirmed = true;
      expectTiled(table, total);
    }
    if (!anyone) break;
  }
  EXPECT_TRUE(allComplete(table));
  EXPECT_EQ(bytesDone(table), total);
  EXPECT_GE(splits, 4);
  for (const Segment& s : table) EXPECT_FALSE(s.active);
}

TEST(SegmentContinuingAt, OnlyAnUnansweredOrIdleSegmentStartingThere) {
  std::vector<Segment> table = planSegments(300000, 3);
  table[1].active = true;
  EXPECT_EQ(segmentContinuingAt(table, 100000), 1);  // owner not answered yet
  table[1].confirmed = true;
  EXPECT_EQ(segmentContinuingAt(table, 100000), -1);
  EXPECT_EQ(segmentContinuingAt(table, 200000), 2);
  table[2].done = 10;
  EXPECT_EQ(segmentContinuingAt(table, 200000), -1);
  EXPECT_EQ(segmentContinuingAt(table, 200010), 2);
}

TEST(Segments, CompleteOnlyWhenEverySegmentIs) {
  std::vector<Segment> table = planSegments(100000, 3);
  EXPECT_FALSE(allComplete(table));
  for (Segment& s : table) s.done = s.length;
  EXPECT_TRUE(allComplete(table));
  EXPECT_EQ(bytesDone(table), 100000);
  table[1].done -= 1;
  EXPECT_FALSE(allComplete(table));
  EXPECT_FALSE(allComplete({}));
}


// ---- SegmentTable: the steps connections take on the shared table ----

// A 300000-byte table in three segments, each claimed by the connection of
// its number as new connections claim them.
void claimThree(SegmentTable& segments) {
  segments.plan(planSegments(300000, 3), 0, 0);
  for (int owner = 1; owner <= 2; ++owner) {
    ASSERT_EQ(segments.claim(owner, [](std::vector<Segment>& table, int o) { return chooseSegment(table, o); }),
              owner);
  }
}

TEST(SegmentTable, NothingIsClaimedBeforeThePlan) {
  SegmentTable segments;
  bool asked = false;
  EXPECT_EQ(segments.claim(1, [&](std::vector<Segment>&, int) {
    asked = true;
    return 0;
  }), -1);
  EXPECT_FALSE(asked);
  EXPECT_TRUE(segments.snapshot().empty());
}

// Connection 0 completes its segment and splits off the tail of segment 1,
// which connection 1 is reading; connection 1's stream then reaches the
// split point. Whether it reads on into the tail depends on whether
// connection 0 has its answer for the tail yet.
struct TailCase {
  const char* name;
  bool tailAnswered;
  SegmentTable::Claimed::Kind kind;
  int tailOwner;  // after connection 1's bytes at the split point
};

TEST(SegmentTable, AStreamReachingASplitTailByTable) {
  const TailCase cases[] = {
      {"tail not answered: the stream reads on into it", false, SegmentTable::Claimed::movedOn, 1},
      {"tail answered: the bytes are dropped", true, SegmentTable::Claimed::overrun, 0},
  };
  for (const TailCase& c : cases) {
    SCOPED_TRACE(c.name);
    SegmentTable segments;
    claimThree(segments);
    ASSERT_EQ(segments.claimBytes(0, 0, 0, 100000).count, 100000);
    ASSERT_EQ(segments.claimBytes(1, 1, 100000, 20000).count, 20000);
    ASSERT_EQ(segments.claimBytes(2, 2, 200000, 50000).count, 50000);
    const NextSegment next = segments.takeNext(0, 0, false, true);
    ASSERT_EQ(next.index, 3);
    EXPECT_TRUE(next.split);
    // Segment 1 had 80000 left: the tail takes 40000 at 160000.
    const Segment tail = segments.at(3);
    EXPECT_EQ(tail.start, 160000);
    EXPECT_EQ(tail.length, 40000);
    EXPECT_EQ(segments.at(1).end(), 160000);
    if (c.tailAnswered) {
      EXPECT_TRUE(segments.confirm(3, 0));
    }

    // Connection 1 has 50000 more bytes: only 40000 are its segment's now.
    const SegmentTable::Claimed upToSplit = segments.claimBytes(1, 1, 120000, 50000);
    EXPECT_EQ(upToSplit.kind, SegmentTable::Claimed::counted);
    EXPECT_EQ(upToSplit.count, 40000);
    EXPECT_TRUE(segments.at(1).complete());
    const SegmentTable::Claimed past = segments.claimBytes(1, 1, 160000, 10000);
    EXPECT_EQ(past.kind, c.kind);
    EXPECT_EQ(past.count, 0);
    EXPECT_EQ(segments.at(3).owner, c.tailOwner);
    if (c.kind == SegmentTable::Claimed::movedOn) {
      EXPECT_EQ(past.next, 3);
      EXPECT_EQ(past.nextSegment.position(), 160000);
      EXPECT_TRUE(segments.at(3).confirmed);
      EXPECT_FALSE(segments.at(1).active);
      // Connection 0's answer comes late: the tail stays with the stream.
      EXPECT_FALSE(segments.confirm(3, 0));
    }
    expectTiled(segments.snapshot(), 300000);
  }
}

TEST(SegmentTable, ARaisedMinimumSplitKeepsSmallerSegmentsWhole) {
  SegmentTable segments;
  claimThree(segments);
  ASSERT_EQ(segments.claimBytes(0, 0, 0, 100000).count, 100000);
  segments.raiseMinimumSplit(50001);  // segments need 100002 bytes left now
  segments.raiseMinimumSplit(10);     // never lowered
  EXPECT_EQ(segments.takeNext(0, 0, false, true).index, -1);
  EXPECT_EQ(segments.snapshot().size(), 3u);
}

// Pieces asked for are never split off; a piece given back is again.
TEST(SegmentTable, ASplitTakesOnlyWhatNobodyAskedFor) {
  const int64_t total = 8 << 20;
  SegmentTable segments;
  segments.plan(planSegments(total, 1), 0, 0);
  const int64_t first = segments.askPiece(0, 0, 0, 1);
  const int64_t ahead = segments.askPiece(0, 0, first, 1);
  ASSERT_GT(first, 0);
  ASSERT_GT(ahead, first);
  segments.giveBackFrom(0, 0, first);
  EXPECT_EQ(segments.at(0).asked, first);
  const int split = segments.claim(1, [](std::vector<Segment>& table, int owner) { return chooseSegment(table, owner); });
  ASSERT_EQ(split, 1);
  EXPECT_EQ(segments.at(1).start, first + (total - first) / 2 + (total - first) % 2);
  EXPECT_EQ(segments.at(1).end(), total);
  // Another connection's piece is not its to ask for.
  EXPECT_EQ(segments.askPiece(1, 0, segments.at(1).start, 1), -1);
}

TEST(SegmentTable, AReleasedSegmentIsRetakenWhereItStopped) {
  SegmentTable segments;
  claimThree(segments);
  ASSERT_EQ(segments.claimBytes(1, 1, 100000, 30000).count, 30000);
  segments.confirmWritten(1, 30000);
  segments.releaseAll(1);
  const Segment released = segments.at(1);
  EXPECT_FALSE(released.active);
  EXPECT_FALSE(released.confirmed);
  EXPECT_EQ(released.owner, -1);

  const int retaken =
      segments.claim(7, [](std::vector<Segment>& table, int owner) { return chooseSegment(table, owner); });
  ASSERT_EQ(retaken, 1);
  EXPECT_EQ(segments.at(1).position(), 130000);
  EXPECT_EQ(segments.at(1).written, 30000);
  EXPECT_FALSE(segments.confirm(1, 1));  // the old owner's late answer
  EXPECT_TRUE(segments.confirm(1, 7));
  // Releasing another connection's segments leaves this one alone.
  segments.releaseAll(1);
  EXPECT_EQ(segments.at(1).owner, 7);
}

TEST(SegmentTable, AContinuedTableStartsWhereTheAnswerDoes) {
  std::vector<Segment> record = planSegments(300000, 3);
  record[1].done = record[1].written = 5000;
  SegmentTable segments;
  EXPECT_EQ(segments.planFrom(record, 105000, 4), 1);
  EXPECT_EQ(segments.at(1).owner, 4);
  EXPECT_TRUE(segments.at(1).confirmed);
  // Every byte present: the last one asked again is read again.
  for (Segment& s : record) s.done = s.written = s.length;
  EXPECT_EQ(segments.planFrom(record, 299999, 4), 2);
  EXPECT_EQ(segments.at(2).remaining(), 1);
  EXPECT_EQ(segments.planFrom(record, 300000, 4), -1);
}

TEST(SegmentTable, ASnapshotWhileAnotherThreadWritesIsConsistent) {
  SegmentTable segments;
  segments.plan(planSegments(1000000, 1), 0, 0);
  std::thread writer([&] {
    for (int64_t at = 0; at < 1000000; at += 1000) {
      const SegmentTable::Claimed claimed = segments.claimBytes(0, 0, at, 1000);
      segments.confirmWritten(0, claimed.count);
    }
  });
  int64_t lastWritten = 0;
  for (int i = 0; i < 2000 && lastWritten < 1000000; ++i) {
    const std::vector<Segment> table = segments.snapshot();
    ASSERT_EQ(table.size(), 1u);
    // The record may name written bytes only, and they only grow.
    EXPECT_LE(table[0].written, table[0].done);
    EXPECT_GE(table[0].written, lastWritten);
    lastWritten = table[0].written;
  }
  writer.join();
  EXPECT_EQ(segments.snapshot()[0].written, 1000000);
  EXPECT_TRUE(allComplete(segments.snapshot()));
}

}  // namespace
}  // namespace dl
