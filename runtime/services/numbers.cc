/*
 * Implements rounding, the integer part with its near-whole carry, and the random generator
 * together with one process-wide instance. roundNumber and integerPart depend only on their
 * arguments. setRandomSeed and randomNumber both take g_randomLock and act on the single
 * RandomSource g_random, so a seed given once governs every later draw until the next seed.
 */
#include "runtime/services/numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "platform/clock.h"

namespace rt::services {

double roundNumber(double value, std::optional<int> places) {
  if (value == 0.0 || std::isnan(value)) return value;
  const int n = places.value_or(0);
  const double a = std::fabs(value);
  const double scale = n == 0 ? 1.0 : std::pow(10.0, std::abs(n));
  // The magnitude is rounded so that halves go away from zero, and the sign is restored at the
  // end. The 1e-12 nudge lifts near-halves over the line: 0.285 * 100 = 28.499999999999996 becomes
  // 28.500000000001, so modf reports a fraction of at least 0.5.
  const double y = (n > 0 ? a * scale : n < 0 ? a / scale : a) + 1e-12;
  double whole = 0.0;
  const double fraction = std::modf(y, &whole);
  const double r = fraction >= 0.5 ? whole + 1.0 : whole;
  const double result = n > 0 ? r / scale : n < 0 ? r * scale : r;
  return value < 0 ? -result : result;
}

int32_t integerPart(double value) {
  double whole = 0.0;
  const double fraction = std::modf(value, &whole);
  // A fraction above 0.999999999999 counts as a whole step. So 2.9999999999995 becomes 3 and
  // -2.9999999999995 becomes -3 before flooring, while 2.999999999 still floors to 2.
  if (std::fabs(fraction) > 0.999999999999) value = value > 0 ? whole + 1.0 : whole - 1.0;
  const double floored = std::floor(value);
  // The test is negated so that it also catches NaN, whose comparisons are all false. NaN and
  // values outside the int32 range therefore give INT32_MIN.
  if (!(floored >= -2147483648.0 && floored <= 2147483647.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(floored);
}

void RandomSource::seedFromTick(uint32_t tick) {
  const uint32_t s = tick + counter_;
  // Worked: tick 1000 with counter 0 gives s = 1000, and the counter becomes 232 + 100 = 332. The
  // next seed from tick 1000 is then 1332.
  counter_ += (s & 255u) + 100u;
  seed(s);
}

int RandomSource::next() {
  // Unsigned arithmetic wraps modulo 2^32, as the generator needs. The shift and mask keep bits 16
  // to 30, giving 0 to 32767.
  state_ = state_ * 214013u + 2531011u;
  return static_cast<int>((state_ >> 16) & 0x7FFFu);
}

int32_t RandomSource::number(std::optional<int32_t> minimum, std::optional<int32_t> maximum) {
  int32_t low = std::max(minimum.value_or(0), 0);
  int32_t high = std::max(maximum.value_or(std::numeric_limits<int32_t>::max()), 0);
  if (low > high) std::swap(low, high);
  if (low == high) return low;
  // The range is capped at 2147483646 so that range + 1 still fits. Because next() is at most
  // 32767, only low to low + 32767 can come out. Example: number(0, 99) with a draw of 41 gives
  // 41.
  const int64_t range = std::min<int64_t>(int64_t{high} - low, 2147483646);
  return static_cast<int32_t>(low + next() % (range + 1));
}

namespace {

// Only the user-interface thread calls the services; the lock keeps the
// generator sound should another thread ever do so.
std::mutex g_randomLock;
RandomSource g_random;

}  // namespace

void setRandomSeed(std::optional<int32_t> seed) {
  std::lock_guard lock(g_randomLock);
  if (seed)
    g_random.seed(static_cast<uint32_t>(*seed));
  else
    g_random.seedFromTick(platform::tickCountMs());
}

int32_t randomNumber(std::optional<int32_t> minimum, std::optional<int32_t> maximum) {
  std::lock_guard lock(g_randomLock);
  return g_random.number(minimum, maximum);
}

}  // namespace rt::services
