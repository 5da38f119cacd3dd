/*
 * Keeps the process-wide backend pointer, orders control rectangles into rows for Tab, and builds
 * the blocking send on each backend's post. send, its posted task and noteLoopEnded share
 * loopMutex_, loopChanged_ and loopEnded_, so a waiting sender wakes when its task finishes or the
 * loop ends, and a task left behind finds itself abandoned.
 */
#include "ui/ui.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <numeric>
#include <mutex>

namespace ui {

namespace {
// Set at start on the user-interface thread, read from any thread.
std::atomic<UiBackend*> g_backend = nullptr;
}  // namespace

UiBackend& uiBackend() {
  UiBackend* backend = g_backend.load();
  if (!backend) std::abort();
  return *backend;
}

void useBackend(UiBackend& backend) { g_backend.store(&backend); }

std::vector<size_t> readingOrder(std::span<const ClientRect> rects) {
  std::vector<size_t> byMiddle(rects.size());
  std::iota(byMiddle.begin(), byMiddle.end(), 0);
  // This is twice the vertical middle, kept in integers so that odd heights need no halving.
  auto middle = [&](size_t i) { return 2 * rects[i].top + rects[i].height; };
  std::stable_sort(byMiddle.begin(), byMiddle.end(), [&](size_t a, size_t b) { return middle(a) < middle(b); });
  std::vector<size_t> order;
  for (size_t first = 0; first < byMiddle.size();) {
    const ClientRect& head = rects[byMiddle[first]];
    size_t end = first + 1;
    auto sameRow = [&](const ClientRect& r) {
      int m = 2 * r.top + r.height, headMiddle = 2 * head.top + head.height;
      // A rectangle joins head's row when its middle lies above head's bottom, or head's middle
      // lies within its height; only head is compared. For example, head {100,40,300,22} has
      // middle 102 and bottom 124, and {20,39,60,25} has middle 103, which is below 124, so they
      // share a row and are then ordered by left.
      return m < 2 * (head.top + head.height) || (2 * r.top <= headMiddle && headMiddle < 2 * (r.top + r.height));
    };
    while (end < byMiddle.size() && sameRow(rects[byMiddle[end]])) ++end;
    std::stable_sort(byMiddle.begin() + static_cast<std::ptrdiff_t>(first),
                     byMiddle.begin() + static_cast<std::ptrdiff_t>(end),
                     [&](size_t a, size_t b) { return rects[a].left < rects[b].left; });
    order.insert(order.end(), byMiddle.begin() + static_cast<std::ptrdiff_t>(first),
                 byMiddle.begin() + static_cast<std::ptrdiff_t>(end));
    first = end;
  }
  return order;
}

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
    // Once the loop has ended nothing is posted, so the task never runs and the caller returns at
    // once.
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
  // This is set under the same lock the task takes first, so a task that has not started yet skips
  // itself instead of running after its caller has left.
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

}  // namespace ui
