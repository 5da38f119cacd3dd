/*
 * Tests the number services against fixed expectations. It covers rounding of halves and
 * near-halves, flooring with the near-whole carry and the out-of-range result, and the exact first
 * outputs of the generator from seed 1. It also checks that the counter separates seeds taken in
 * one tick, how number handles its bounds, and that the global services repeat under a fixed seed.
 */
#include "runtime/services/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace rt::services {
namespace {

using std::nullopt;

constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

TEST(RoundNumber, HalvesGoAwayFromZero) {
  struct Case {
    double value;
    std::optional<int> places;
    double expected;
  };
  // 1e300 must come back unchanged, because at that magnitude the added 1e-12 vanishes and modf
  // finds no fraction.
  const Case cases[] = {
      {2.5, nullopt, 3},    {-2.5, nullopt, -3},   {2.4, nullopt, 2},     {-2.4, 0, -2},
      {1234.5678, -2, 1200}, {1234.5678, 2, 1234.57}, {15, -1, 20},       {14.9, -1, 10},
      {0.285, 2, 0.29},  // 28.499999999999996 is within 1e-12 of the half
      {-0.285, 2, -0.29},   {1e300, nullopt, 1e300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " places " << c.places.value_or(0));
    EXPECT_DOUBLE_EQ(roundNumber(c.value, c.places), c.expected);
  }
  EXPECT_EQ(roundNumber(0.0, 3), 0.0);
  // -0.0 compares equal to 0.0, so the early return hands back the argument itself and its sign
  // bit survives.
  EXPECT_TRUE(std::signbit(roundNumber(-0.0)));
  EXPECT_TRUE(std::isnan(roundNumber(std::nan(""))));
}

TEST(IntegerPart, FloorsAfterCarryingNearWholeNumbers) {
  struct Case {
    double value;
    int32_t expected;
  };
  // -2.5 floors to -3, not -2: this is floor, not truncation. -2147483648.0 is in range, but its
  // floor is that same smallest int. 3e9 and -1e10 fall outside the range and give the same value.
  const Case cases[] = {
      {2.9999999999995, 3}, {-2.9999999999995, -3}, {2.999999999, 2},   {-2.5, -3},
      {2.5, 2},             {-0.1, -1},              {0.9999999999995, 1}, {7, 7},
      {2147483647.2, 2147483647}, {-2147483648.0, kIntMin}, {3e9, kIntMin}, {-1e10, kIntMin},
  };
  for (const auto& c : cases) EXPECT_EQ(integerPart(c.value), c.expected) << c.value;
  EXPECT_EQ(integerPart(std::nan("")), kIntMin);
}

TEST(RandomSource, FollowsTheMicrosoftCGenerator) {
  RandomSource source;
  source.seed(1);
  std::vector<int> values;
  for (int i = 0; i < 8; ++i) values.push_back(source.next());
  // These are the first eight outputs of the generator from seed 1. Any change to the multiplier,
  // the increment or the shift alters them.
  EXPECT_EQ(values, (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358}));
}

TEST(RandomSource, UnseededSeedsDifferWithinOneTick) {
  RandomSource fromTick, expected;
  fromTick.seedFromTick(1000);  // s = 1000, counter 0 -> 232 + 100
  expected.seed(1000);
  EXPECT_EQ(fromTick.next(), expected.next());
  fromTick.seedFromTick(1000);  // s = 1332, counter 332 -> 332 + 52 + 100
  expected.seed(1332);
  EXPECT_EQ(fromTick.next(), expected.next());
  fromTick.seedFromTick(1000);
  // For the third seed, 1332 & 255 = 52, so the counter grew to 332 + 52 + 100 = 484, and s = 1000
  // + 484.
  expected.seed(1484);
  EXPECT_EQ(fromTick.next(), expected.next());
}

TEST(RandomSource, NumbersStayWithinTheirBounds) {
  RandomSource source;
  source.seed(1);
  EXPECT_EQ(source.number(0, 99), 41);
  // The second draw from seed 1 is 18467, reduced into the 11 values from 10 to 20.
  EXPECT_EQ(source.number(10, 20), 10 + 18467 % 11);

  std::set<int32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const int32_t n = source.number(1, 9);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 9);
    seen.insert(n);
  }
  // 2000 draws taken modulo 9 from values up to 32767 are expected to reach each of the nine
  // values.
  EXPECT_EQ(seen.size(), 9u);

  EXPECT_EQ(source.number(5, 5), 5);
  for (int i = 0; i < 200; ++i) {
    const int32_t swapped = source.number(9, 1);
    EXPECT_TRUE(swapped >= 1 && swapped <= 9) << swapped;
    const int32_t clipped = source.number(-3, 2);  // a negative bound counts as 0
    EXPECT_TRUE(clipped >= 0 && clipped <= 2) << clipped;
    const int32_t unbounded = source.number(nullopt, nullopt);
    // Absent bounds span 0 to 2147483647, but a single next() caps the result at 32767.
    EXPECT_TRUE(unbounded >= 0 && unbounded <= 32767) << unbounded;
  }
  // Both negative bounds clamp to 0, so they are equal and the early return gives 0.
  EXPECT_EQ(source.number(-5, -1), 0);
}

TEST(RandomServices, SeedRepeatsASequenceAndUnseededSeedsVary) {
  auto draw = [] {
    std::vector<int32_t> v;
    for (int i = 0; i < 6; ++i) v.push_back(randomNumber(1, 1000000));
    return v;
  };
  setRandomSeed(7);
  const auto first = draw();
  setRandomSeed(7);
  EXPECT_EQ(draw(), first);
  setRandomSeed();
  const auto a = draw();
  setRandomSeed();
  // Two tick-based seeds differ even within one millisecond, because the counter advanced between
  // them.
  EXPECT_NE(draw(), a);
}

}  // namespace
}  // namespace rt::services
