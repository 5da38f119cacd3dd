/*
 * Reads the monotonic clock as a wrapping millisecond count, and the local calendar time, through
 * POSIX calls.
 */
#include "platform/clock.h"

#include <time.h>

namespace platform {

uint32_t tickCountMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Seconds and nanoseconds fold into one 64-bit count; the cast keeps its low 32 bits, so
  // differences still hold across the wrap.
  const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

}  // namespace platform

namespace platform {

LocalTime localTimeNow() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace platform
