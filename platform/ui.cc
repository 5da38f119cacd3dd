#include "platform/ui.h"

namespace platform {

void UiBackend::send(std::function<void()> task) {
  if (onUiThread()) {
    task();
    return;
  }
  // Shared with the posted work, which may outlive this call when the loop
  // ends first: it then finds itself abandoned and does nothing.
  struct Handoff {
    bool finished = false;
    bool abandoned = false;
  };
  auto handoff = std::make_shared<Handoff>();
  {
    std::lock_guard lock(loopMutex_);
    if (loopEnded_) return;
  }
  post([this, handoff, task = std::move(task)] {
    {
      std::lock_guard lock(loopMutex_);
      if (handoff->abandoned) return;
    }
    task();
    std::lock_guard lock(loopMutex_);
    handoff->finished = true;
    loopChanged_.notify_all();
  });
  std::unique_lock lock(loopMutex_);
  loopChanged_.wait(lock, [&] { return handoff->finished || loopEnded_; });
  if (!handoff->finished) handoff->abandoned = true;
}

void UiBackend::noteLoopStarted() {
  std::lock_guard lock(loopMutex_);
  loopEnded_ = false;
}

void UiBackend::noteLoopEnded() {
  std::lock_guard lock(loopMutex_);
  loopEnded_ = true;
  loopChanged_.notify_all();
}

}  // namespace platform
