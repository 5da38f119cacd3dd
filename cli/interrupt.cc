#include "cli/interrupt.h"

#include "cli/command.h"
#include "platform/console.h"

namespace cli {

namespace {

std::atomic<bool> gInterrupted{false}, gNamed{false};
std::atomic<int> gStatus{kInterrupted};

// The first request names the stop; the status is set before the flag, so
// whoever sees the flag reads the right status.
void onStop(platform::StopSignal signal) {
  if (!gNamed.exchange(true))
    gStatus = signal == platform::StopSignal::terminate ? kTerminated
              : signal == platform::StopSignal::hangup  ? kHungUp
                                                        : kInterrupted;
  gInterrupted = true;
}

void onCtrlC() { gInterrupted = true; }

}  // namespace

void stopOnInterrupt() { platform::onStopSignal(onStop); }

const std::atomic<bool>& stopOnCtrlC() {
  platform::onInterrupt(onCtrlC);
  return gInterrupted;
}

const std::atomic<bool>& interruptFlag() { return gInterrupted; }

int stopStatus() { return gStatus; }

}  // namespace cli
