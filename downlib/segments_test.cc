#include "downlib/segments.h"

#include <gtest/gtest.h>

#include <vector>

namespace dl {
namespace {

struct PlanCase {
  int64_t total;
  int requested;
  std::vector<int64_t> lengths;
};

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
    const std::vector<Segment> plan = planSegments(c.total, c.requested);
    ASSERT_EQ(plan.size(), c.lengths.size());
    int64_t next = 0;
    for (size_t i = 0; i < plan.size(); ++i) {
      EXPECT_EQ(plan[i].start, next);
      EXPECT_EQ(plan[i].length, c.lengths[i]);
      next += plan[i].length;
    }
    EXPECT_EQ(next, c.total);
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

struct SplitCase {
  int64_t remaining;
  bool splits;
  int64_t oldKeeps, newTakes;
};

TEST(ChooseSegment, SplitsTheWidestBusySegmentByTable) {
  const SplitCase cases[] = {
      {40959, false, 0, 0},
      {40960, true, 20480, 20480},
      {40961, true, 20481, 20480},
      {1000001, true, 500001, 500000},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.remaining);
    std::vector<Segment> table(1);
    table[0].start = 1000;
    table[0].length = c.remaining + 500;
    table[0].done = 500;
    table[0].active = true;
    const int chosen = chooseSegment(table, 1);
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

TEST(ChooseSegment, TheFirstOfEquallyWideSegmentsIsSplit) {
  std::vector<Segment> table = planSegments(200000, 2);
  for (Segment& s : table) s.active = true;
  ASSERT_EQ(chooseSegment(table, 3), 2);
  EXPECT_TRUE(table[0].split);
  EXPECT_FALSE(table[1].split);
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

}  // namespace
}  // namespace dl
