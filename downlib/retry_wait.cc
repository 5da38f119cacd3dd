/*
 * Computes the wait before a connection's retry, and draws the random factor that spreads growing
 * waits apart.
 */
#include "downlib/retry_wait.h"

#include <algorithm>
#include <random>

namespace dl {

int64_t retryWaitMs(const TaskParam& param, int number, int64_t serverMs, double jitter) {
  // A fixed wait is returned as set, without the retryMaxWaitMs cap.
  if (!param.retryWaitGrows) return param.retryWaitMs;
  const int64_t most = std::max<int32_t>(0, param.retryMaxWaitMs);
  if (serverMs >= 0) return std::min(serverMs, most);
  // Doubling stops once past the cap, so that no number overflows.
  int64_t wait = std::max<int32_t>(0, param.retryWaitMs);
  // With retryWaitMs 1000 and number 3, wait doubles twice to 4000; a jitter of 1.1 then gives
  // 4400, unless the cap is lower.
  for (int i = 1; i < number && wait < most; ++i) wait *= 2;
  jitter = std::clamp(jitter, 0.75, 1.25);
  return std::min(static_cast<int64_t>(static_cast<double>(wait) * jitter), most);
}

double retryJitter() {
  thread_local std::minstd_rand generator{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.75, 1.25)(generator);
}

}  // namespace dl
