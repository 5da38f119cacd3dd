#include "cli/interrupt.h"

#include "platform/console.h"

namespace cli {

namespace {

std::atomic<bool> gInterrupted{false};

void onInterrupt() { gInterrupted = true; }

}  // namespace

void stopOnInterrupt() { platform::onInterrupt(onInterrupt); }

const std::atomic<bool>& interruptFlag() { return gInterrupted; }

}  // namespace cli
