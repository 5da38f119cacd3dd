// The message loop, shared by the program's main loop and the nested loops of
// modal windows.
#include "runtime/frame/runtime.h"

namespace rt {

void Runtime::runMessageLoop(LiveWindow* modal) {
  auto& ui = ui::uiBackend();
  // Whoever still waits for the user-interface thread stops waiting once the
  // program's loop is over, however it ends.
  struct MainLoopScope {
    ui::UiBackend& ui;
    bool main;
    ~MainLoopScope() {
      if (main) ui.noteLoopEnded();
    }
  } scope{ui, modal == nullptr};
  if (scope.main) ui.noteLoopStarted();
  if (!anyWindowOpen()) return;
  if (!modal) loopStarted_ = true;
  auto modalEnded = [&] { return modal && !modal->inModalLoop; };
  while (!modalEnded()) {
    // Idle routines, last registered first, while the queue is empty.
    if (!ui.hasPendingMessage()) {
      for (size_t i = idleRoutines_.size(); i-- > 0;) {
        if (i >= idleRoutines_.size()) continue;
        Idle idle = idleRoutines_[i];
        if (!windowHandleExists(idle.window)) {
          idleRoutines_.erase(idleRoutines_.begin() + static_cast<std::ptrdiff_t>(i));
          continue;
        }
        idle.routine(idle.argument);
      }
      if (!ui.hasPendingMessage()) ui.waitForMessage();
    }
    // Dispatch until the queue is empty; the quit message ends the loop.
    while (ui.hasPendingMessage()) {
      if (!ui.dispatchOne()) {
        // A nested loop hands the quit message on to the loop below it.
        if (modal) ui.postQuit(0);
        return;
      }
      if (modalEnded()) return;
    }
  }
}

bool Runtime::windowHandleExists(ui::NativeHandle handle) {
  for (auto& w : windows_) {
    if (!w.live || w.live->destroyed) continue;
    for (auto& c : w.live->components())
      if (c->native() && c->native()->handle() == handle) return true;
  }
  return false;
}

}  // namespace rt
