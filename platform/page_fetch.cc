// What both systems' page fetches share: abandoning a fetch from another
// thread.
#include "platform/page_fetch.h"

namespace platform {

void FetchCancel::cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  cancelled_ = true;
  // The ran_ flag lets the routine run at most once, whether cancel() or the constructor gets to
  // it first.
  if (interrupt_ && !interrupt_->ran_) {
    interrupt_->ran_ = true;
    interrupt_->routine_();
  }
}

FetchCancel::Interrupt::Interrupt(FetchCancel* owner, std::function<void()> routine)
    : owner_(owner), routine_(std::move(routine)) {
  if (!owner_) return;
  std::lock_guard<std::mutex> lock(owner_->mutex_);
  // Registering and checking cancelled_ under one lock means a concurrent cancel either finds this
  // Interrupt or has already set the flag.
  owner_->interrupt_ = this;
  if (owner_->cancelled_) {
    ran_ = true;
    routine_();
  }
}

FetchCancel::Interrupt::~Interrupt() {
  if (!owner_) return;
  std::lock_guard<std::mutex> lock(owner_->mutex_);
  // The pointer is cleared only while it still names this object, so a newer Interrupt stays
  // registered.
  if (owner_->interrupt_ == this) owner_->interrupt_ = nullptr;
}

}  // namespace platform
