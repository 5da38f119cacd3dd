#pragma once
// What the console-run suites of both systems share: a recorder of the ends
// a run reports.
#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/console_run.h"

namespace platform::testing {

// The ends a run reported, from the run's own thread.
struct Ends {
  std::mutex mutex;
  std::vector<ConsoleRunEnd> ends;
  ConsoleRun::EndReport report() {
    return [this](const ConsoleRunEnd& end) {
      std::lock_guard lock(mutex);
      ends.push_back(end);
    };
  }
  size_t count() {
    std::lock_guard lock(mutex);
    return ends.size();
  }
};

}  // namespace platform::testing
