#pragma once
// The Linux user-interface backend: FLTK 1.3 widgets on X11.
//
// Handles are small integers from a table, so the application sees the same
// kind of value as on Windows and a stale handle finds nothing. The message
// loop runs FLTK's own (Fl::wait) for input, drawing and timers; work posted
// from other threads waits in a queue and wakes the loop with Fl::awake.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ui/fltk/drop_router.h"
#include "ui/ui.h"

class Fl_Widget;

namespace ui::fltk {

class FltkControl;
class FltkWindow;

class FltkBackend final : public UiBackend {
 public:
  FltkBackend();

  // Opens the display (a missing display ends the process with a one-line
  // message and exit code 1) and sets up fonts, colours and drop support.
  void initialise() override;
  NativeHandle createHiddenOwner() override;
  void destroyHiddenOwner() override;
  std::unique_ptr<NativeControl> createWindow(ControlHost& window, NativeHandle owner) override;
  std::unique_ptr<NativeControl> createControl(ControlHost& component, NativeControl& parent,
                                               int controlId) override;
  void setParent(NativeControl& control, NativeControl& group) override;

  bool hasPendingMessage() override;
  bool dispatchOne() override;
  void waitForMessage() override;
  void postQuit(int code) override;
  void post(std::function<void()> task) override;
  bool onUiThread() const override { return std::this_thread::get_id() == uiThread_; }

  int messageBox(const MessageBoxRequest& request) override;
  std::optional<std::string> openFileDialog(const FileDialogRequest& request) override;
  bool registerDrop(NativeHandle target, DropSink& sink) override;
  void revokeDrop(NativeHandle target) override;
  bool setTopMost(NativeHandle window, bool on) override;
  bool bringToFront(NativeHandle window) override;
  [[noreturn]] void terminate(int code) override;

  // The handle table.
  NativeHandle addControl(FltkControl* control);
  void removeControl(FltkControl* control);
  FltkControl* controlByHandle(NativeHandle handle) const;
  // The control whose own widget `w` is (not a widget inside it).
  FltkControl* controlOfWidget(const Fl_Widget* w) const;
  void noteWidget(const Fl_Widget* w, FltkControl* control);
  // The controls of one window (not the window itself), in template order.
  std::vector<FltkControl*> controlsOf(const FltkWindow* window) const;

  DropRouter& drops() { return drops_; }

  // While a dialog runs its own FLTK loop, posted work still runs (as
  // messages posted to windows do under a Windows message box); the quit
  // message waits for the program's loop.
  class NestedLoop {
   public:
    explicit NestedLoop(FltkBackend& b) : b_(b) { ++b_.nestedLoops_; }
    ~NestedLoop() { --b_.nestedLoops_; }
    NestedLoop(const NestedLoop&) = delete;
    NestedLoop& operator=(const NestedLoop&) = delete;

   private:
    FltkBackend& b_;
  };

 private:
  struct Item {
    std::function<void()> task;
    bool quit = false;
  };
  std::optional<Item> takeItem(bool includeQuit);
  void wake();
  static void runPostedInNestedLoop(void* self);

  std::thread::id uiThread_;
  std::atomic<bool> initialised_{false};
  std::mutex mutex_;
  std::deque<Item> queue_;
  int nestedLoops_ = 0;
  NativeHandle nextHandle_ = 1;
  NativeHandle hiddenOwner_ = 0;
  std::map<NativeHandle, FltkControl*> controls_;
  std::map<const Fl_Widget*, FltkControl*> widgets_;
  DropRouter drops_;
};

FltkBackend& backend();

}  // namespace ui::fltk
