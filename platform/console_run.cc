/*
 * Shares a run's end between the thread that follows it and its handle: the report is made at most
 * once under the lock, and the handle can drop it at any time.
 */
#include "platform/console_run.h"

namespace platform {

void ConsoleRun::Follow::ended(const ConsoleRunEnd& end) {
  std::lock_guard lock(mutex_);
  // A killed run keeps no exit code, since its code field then holds the signal.
  exitCode_ = end.killed ? std::nullopt : end.exitCode;
  // Reported first: whoever sees the run ended knows its report is made.
  if (onEnd_) onEnd_(end);
  onEnd_ = nullptr;
  running_ = false;
}

void ConsoleRun::Follow::forget() {
  std::lock_guard lock(mutex_);
  onEnd_ = nullptr;
}

std::optional<int> ConsoleRun::Follow::exitCode() const {
  std::lock_guard lock(mutex_);
  return exitCode_;
}

ConsoleRun::~ConsoleRun() { follow_->forget(); }

bool ConsoleRun::running() const { return follow_->running(); }

std::optional<int> ConsoleRun::exitCode() const { return follow_->exitCode(); }

void ConsoleRun::stop() {
  if (stopper_ && running()) stopper_();
}

}  // namespace platform
