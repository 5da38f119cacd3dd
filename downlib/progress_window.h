#pragma once
// Tells a transfer from a drip. The socket's receive time-out only measures
// silence, so a server that sends one byte just before each time-out would
// hold a connection for ever; here every window of one receive time-out must
// bring at least a minimum of bytes, else the connection counts as timed out
// (and is retried within the task's retry budget, like any time-out).
#include <algorithm>
#include <chrono>
#include <cstdint>

namespace dl {

// The bytes every window must bring, unless less than that is left to read.
inline constexpr int64_t kMinimumBytesPerWindow = 1024;

class ProgressWindow {
 public:
  // `windowMs`: the receive time-out. `minimum`: the bytes a window must
  // bring (callers pass less when less is left, or when a speed limit allows
  // less).
  ProgressWindow(int windowMs, int64_t minimum) : windowMs_(std::max(1, windowMs)), minimum_(minimum) {}

  // Starts a new window, e.g. for a new answer.
  void restart(int64_t minimum) {
    start_ = Clock::now();
    bytes_ = 0;
    minimum_ = minimum;
  }
  // Counts `bytes`; false once a window has ended with fewer than the
  // minimum. A window that brought enough starts the next one.
  bool add(int64_t bytes) {
    bytes_ += bytes;
    if (Clock::now() - start_ < std::chrono::milliseconds(windowMs_)) return true;
    if (bytes_ < minimum_) return false;
    start_ = Clock::now();
    bytes_ = 0;
    return true;
  }

 private:
  using Clock = std::chrono::steady_clock;
  int windowMs_;
  int64_t minimum_;
  Clock::time_point start_ = Clock::now();
  int64_t bytes_ = 0;
};

}  // namespace dl
