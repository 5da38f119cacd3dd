/*
 * Implements the backend in memory around one process-wide instance. Work goes into a
 * mutex-guarded FIFO queue that dispatchOne drains. When the queue is empty, waitForMessage posts
 * the next script step, or waits idleWaitMs for posted work, or posts a request to close every
 * window. Dialogs take answers from queues the tests fill and record each request. Controls enter
 * and leave the control list themselves; handle lookup, drop registration and virtual timers all
 * search it.
 */
#include "ui/headless/headless_backend.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/encoding.h"
#include "platform/files.h"
#include "ui/headless/kinds.h"

namespace ui::headless {

// Function-local static, built on first call and shared by the driver and the runtime.
HeadlessBackend& backend() {
  static HeadlessBackend instance;
  return instance;
}

// The UI thread starts as the constructing thread; createWindow records the calling thread again.
HeadlessBackend::HeadlessBackend() : uiThread_(std::this_thread::get_id()) {}

// Controls, drop registrations, the handle counter and the virtual clock survive a reset.
void HeadlessBackend::resetRecords() {
  std::lock_guard lock(mutex_);
  fileDialogAnswers.clear();
  fileDialogRequests.clear();
  messageBoxAnswers.clear();
  messageBoxes.clear();
  topMost.clear();
  broughtToFront.clear();
  script.clear();
  queue_.clear();
  quitCode.reset();
  idleWaitMs = 0;
}

// The hidden owner is only a fresh handle with no control, so controlByHandle never finds it.
NativeHandle HeadlessBackend::createHiddenOwner() { return newHandle(); }

std::unique_ptr<NativeControl> HeadlessBackend::createWindow(ControlHost& window, NativeHandle) {
  uiThread_ = std::this_thread::get_id();
  return makeHeadlessControl(*this, window, nullptr, 0);
}

std::unique_ptr<NativeControl> HeadlessBackend::createControl(ControlHost& component, NativeControl& parent,
                                                              int controlId) {
  return makeHeadlessControl(*this, component, static_cast<HeadlessControl*>(&parent), controlId);
}

void HeadlessBackend::setParent(NativeControl& control, NativeControl& group) {
  static_cast<HeadlessControl&>(control).setParentControl(static_cast<HeadlessControl*>(&group));
}

bool HeadlessBackend::hasPendingMessage() {
  std::lock_guard lock(mutex_);
  return !queue_.empty();
}

// Only the quit item returns false; an empty queue returns true. The task runs outside the lock so
// it may post more work.
bool HeadlessBackend::dispatchOne() {
  Item item;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return true;
    item = std::move(queue_.front());
    queue_.pop_front();
  }
  if (item.quit) return false;
  item.task();
  return true;
}

void HeadlessBackend::waitForMessage() {
  // The step is posted, not run, so it reaches its handler through dispatchOne like any message.
  if (!script.empty()) {
    auto step = std::move(script.front());
    script.pop_front();
    post(std::move(step));
    return;
  }
  {
    std::unique_lock lock(mutex_);
    // The predicate ignores spurious wakeups; with idleWaitMs 0 the queue is checked once without
    // waiting.
    if (cv_.wait_for(lock, std::chrono::milliseconds(idleWaitMs), [&] { return !queue_.empty(); })) return;
  }
  // Nothing more will happen: the user closes every window.
  post([this] {
    for (auto* w : topLevelWindows()) w->host().requestClose();
  });
}

void HeadlessBackend::postQuit(int code) {
  std::lock_guard lock(mutex_);
  quitCode = code;
  // The quit item queues behind earlier tasks, which dispatch first.
  queue_.push_back({nullptr, true});
  cv_.notify_all();
}

void HeadlessBackend::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  queue_.push_back({std::move(task), false});
  cv_.notify_all();
}


int HeadlessBackend::messageBox(const MessageBoxRequest& request) {
  int answer = mb::IdOk;
  if (!messageBoxAnswers.empty()) {
    answer = messageBoxAnswers.front();
    messageBoxAnswers.pop_front();
    // kPressEnter is resolved against this box's flags, and the resolved button is what gets
    // recorded.
    if (answer == kPressEnter) answer = mb::defaultButton(request.flags);
  }
  messageBoxes.push_back({request, answer});
  // Readable in the output of a test that ends the process, on one line
  // whatever the platform does to line ends.
  std::string shown;
  // Text "a\r\nb" prints as the six characters a\r\nb.
  for (char c : platform::gbkToUtf8(request.text)) {
    if (c == '\r')
      shown += "\\r";
    else if (c == '\n')
      shown += "\\n";
    else
      shown += c;
  }
  std::fprintf(stderr, "[message box] %s: %s\n", platform::gbkToUtf8(request.caption).c_str(), shown.c_str());
  return answer;
}

std::optional<std::string> HeadlessBackend::openFileDialog(const FileDialogRequest& request) {
  fileDialogRequests.push_back(request);
  // With no queued answer the dialog counts as cancelled; a queued nullopt cancels too and is
  // consumed.
  if (fileDialogAnswers.empty()) return std::nullopt;
  auto answer = fileDialogAnswers.front();
  fileDialogAnswers.pop_front();
  // Like the system dialog, a confirmed pick makes the file's folder current.
  if (answer && !request.noChangeDir) {
    auto cut = answer->find_last_of("\\/");
    if (cut != std::string::npos) platform::setCurrentDirectory(answer->substr(0, cut + 1));
  }
  return answer;
}

bool HeadlessBackend::registerDrop(NativeHandle target, DropSink& sink) {
  // Only handles of live controls are accepted; registering again replaces the sink.
  if (!controlByHandle(target)) return false;
  drops_[target] = &sink;
  return true;
}

void HeadlessBackend::revokeDrop(NativeHandle target) { drops_.erase(target); }

DropSink* HeadlessBackend::dropSink(NativeHandle h) {
  auto it = drops_.find(h);
  return it == drops_.end() ? nullptr : it->second;
}

bool HeadlessBackend::setTopMost(NativeHandle window, bool on) {
  if (!controlByHandle(window)) return false;
  topMost[window] = on;
  return true;
}

bool HeadlessBackend::bringToFront(NativeHandle window) {
  if (!controlByHandle(window)) return false;
  broughtToFront.push_back(window);
  return true;
}

void HeadlessBackend::terminate(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  // _Exit skips destructors and atexit handlers, so the streams are flushed first.
  std::_Exit(code);
}

void HeadlessBackend::addControl(HeadlessControl* c) { controls_.push_back(c); }

void HeadlessBackend::removeControl(HeadlessControl* c) { std::erase(controls_, c); }

// Linear search; a handle with no control yields null.
HeadlessControl* HeadlessBackend::controlByHandle(NativeHandle h) {
  for (auto* c : controls_)
    if (c->handle() == h) return c;
  return nullptr;
}

std::vector<HeadlessControl*> HeadlessBackend::topLevelWindows() {
  std::vector<HeadlessControl*> out;
  for (auto* c : controls_)
    if (c->host().kind() == rt::Kind::Window) out.push_back(c);
  return out;
}

// Repeatedly fires the earliest timer due by the target, first moving the clock to its due time,
// so timers fire in due order. If firing moves a timer's due time within the target, it is picked
// again. On a tie the earlier-registered timer goes first.
void HeadlessBackend::advance(int64_t ms) {
  int64_t target = nowMs_ + ms;
  for (;;) {
    HeadlessTimer* next = nullptr;
    for (auto* c : controls_) {
      if (c->host().kind() != rt::Kind::Timer) continue;
      auto* t = static_cast<HeadlessTimer*>(c);
      if (t->due() >= 0 && t->due() <= target && (!next || t->due() < next->due())) next = t;
    }
    if (!next) break;
    nowMs_ = next->due();
    next->fireIfDue(nowMs_);
  }
  // The clock ends on the target even when nothing fired.
  nowMs_ = target;
}

}  // namespace ui::headless
