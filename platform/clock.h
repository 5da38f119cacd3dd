#pragma once
// The system's millisecond tick count.
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start (system start on Windows), wrapping
// at 2^32. Only differences between two readings mean anything.
uint32_t tickCountMs();

}  // namespace platform

namespace platform {

// The local calendar time, to the second.
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
LocalTime localTimeNow();

}  // namespace platform
