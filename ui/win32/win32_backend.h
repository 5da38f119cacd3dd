#pragma once
// The Windows user interface: Win32 windows and standard controls, the
// message loop, the system dialogs and OLE drag and drop. Wide (W) functions
// throughout; GBK texts are converted at this edge.
#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "ui/ui.h"

namespace ui::win32 {

class OleDropTarget;

// Private messages of the backend's own windows.
constexpr UINT kRunTask = 0x83E8;      // posted: run a task from the loop

class Win32Backend final : public UiBackend {
 public:
  Win32Backend();
  ~Win32Backend() override;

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
  bool onUiThread() const override { return GetCurrentThreadId() == uiThread_; }

  int messageBox(const MessageBoxRequest& request) override;
  std::optional<std::string> openFileDialog(const FileDialogRequest& request) override;
  bool registerDrop(NativeHandle target, DropSink& sink) override;
  void revokeDrop(NativeHandle target) override;
  bool ownsSystemWindows() const override { return true; }
  bool setTopMost(NativeHandle window, bool on) override;
  bool bringToFront(NativeHandle window) override;
  [[noreturn]] void terminate(int code) override;

  // Revokes the drop registrations of `hwnd` and of every window inside it,
  // before the system destroys them with it.
  void forgetDropsWithin(HWND hwnd);
  HWND hiddenOwner() const { return owner_; }

 private:
  bool initialised_ = false;
  DWORD uiThread_;
  // The message-only window that runs posted tasks; work posted before it
  // exists waits in early_.
  std::mutex postMutex_;
  HWND dispatcher_ = nullptr;
  std::vector<std::function<void()>*> early_;
  HWND owner_ = nullptr;
  std::map<HWND, OleDropTarget*> drops_;
};

Win32Backend& backend();

// Registers a window class of ours once per process.
void registerClass(const wchar_t* name, WNDPROC proc, HCURSOR cursor, HBRUSH background, UINT style,
                   HICON icon = nullptr, HICON smallIcon = nullptr);

// The Tab key in top-level window `root`: moves the focus to the next (or
// previous) tab stop in reading order. False when there is none.
bool moveFocusByTab(HWND root, bool backwards);

}  // namespace ui::win32
