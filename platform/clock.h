#pragma once
// The system's millisecond tick count.
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start (system start on Windows), wrapping
// at 2^32. Only differences between two readings mean anything.
uint32_t tickCountMs();

}  // namespace platform
