#include "platform/ui.h"

#include <condition_variable>
#include <mutex>

namespace platform {

void UiBackend::send(std::function<void()> task) {
  if (onUiThread()) {
    task();
    return;
  }
  std::mutex m;
  std::condition_variable done;
  bool finished = false;
  post([&] {
    task();
    std::lock_guard lock(m);
    finished = true;
    done.notify_all();
  });
  std::unique_lock lock(m);
  done.wait(lock, [&] { return finished; });
}

}  // namespace platform
