#pragma once
// A complete user-interface backend that keeps its windows and controls in
// memory. Tests drive it through HeadlessDriver the way a user would.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ui/ui.h"

namespace ui::headless {

class HeadlessControl;

struct RecordedMessageBox {
  MessageBoxRequest request;
  int answer = 0;
};

class HeadlessBackend final : public UiBackend {
 public:
  HeadlessBackend();

  void initialise() override {}
  NativeHandle createHiddenOwner() override;
  void destroyHiddenOwner() override {}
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

  // Forgets answers, records, script and queued work of an earlier run.
  void resetRecords();

  // State the driver reads and sets.
  NativeHandle newHandle() { return nextHandle_++; }
  void addControl(HeadlessControl* c);
  void removeControl(HeadlessControl* c);
  HeadlessControl* controlByHandle(NativeHandle h);
  std::vector<HeadlessControl*> topLevelWindows();
  DropSink* dropSink(NativeHandle h);

  std::deque<std::optional<std::string>> fileDialogAnswers;
  std::vector<FileDialogRequest> fileDialogRequests;
  // The buttons pressed in the next boxes, in order; kPressEnter presses the
  // box's default button (mb::defaultButton). With none queued, OK.
  static constexpr int kPressEnter = -1;
  std::deque<int> messageBoxAnswers;
  std::vector<RecordedMessageBox> messageBoxes;
  std::map<NativeHandle, bool> topMost;
  std::vector<NativeHandle> broughtToFront;
  // Steps of a test script, run one at a time whenever the loop is idle.
  std::deque<std::function<void()>> script;
  // How long an idle loop without script steps waits for work posted from
  // other threads before it closes every window.
  int idleWaitMs = 0;
  std::optional<int> quitCode;

  // Virtual time for timers.
  int64_t now() const { return nowMs_; }
  void advance(int64_t ms);

 private:
  struct Item {
    std::function<void()> task;
    bool quit = false;
  };
  std::thread::id uiThread_;
  NativeHandle nextHandle_ = 0x10000;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Item> queue_;
  std::vector<HeadlessControl*> controls_;
  std::map<NativeHandle, DropSink*> drops_;
  int64_t nowMs_ = 0;
};

HeadlessBackend& backend();

}  // namespace ui::headless
