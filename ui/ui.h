#pragma once
// The seam between the component runtime and a user-interface toolkit.
//
// A backend provides, for each component kind, a native control that is
// created from its component, applies changed properties, answers live
// property reads and hands user actions back as events; plus the message loop,
// the message box, the open-file dialog, drop registration and the two window
// calls behind the declared functions. A program runs on one backend, which
// it names when it starts: win32/ (Windows) or fltk/ (FLTK on Linux) through
// nativeBackend(), or headless/ (tests).
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vocabulary/property.h"
#include "vocabulary/template_block.h"
#include "vocabulary/value.h"

namespace ui {

// A window or control handle as the application sees it (windowHandle): a
// 32-bit integer. 0 means none.
using NativeHandle = int32_t;

// An argument of an event: a value record plus bit 0 "by reference", bit 1
// "two words".
struct EventArg {
  rt::ValueRecord value;
  uint32_t flags = 0;
};

// What a native control sees of its component.
class ControlHost {
 public:
  virtual rt::Kind kind() const = 0;
  virtual const rt::UnitRecord& unit() const = 0;  // geometry, flags, tag
  virtual const rt::PropValue& prop(int index) const = 0;
  int32_t intProp(int index) const { return std::get<int32_t>(prop(index)); }
  const std::string& textProp(int index) const { return std::get<std::string>(prop(index)); }
  const rt::FontValue& fontProp(int index) const { return std::get<rt::FontValue>(prop(index)); }
  const rt::ItemList& itemsProp(int index) const { return std::get<rt::ItemList>(prop(index)); }
  // Keeps the component's stored value in step with the control (a typed
  // edit text, a toggled check box), without applying it back.
  virtual void noteProp(int index, rt::PropValue value) = 0;

  // Raises event `index` now, on the user-interface thread. Returns the
  // handler's result when one ran and `wantResult` is set.
  virtual std::optional<int64_t> raiseEvent(int index, std::span<EventArg> args = {},
                                            bool wantResult = false) = 0;
  // Raises event `index` later, from the message loop (the combo box's
  // selection event, so the handler sees the new index).
  virtual void postEvent(int index) = 0;
  // The user asks to close this window (the close box); the runtime decides.
  virtual void requestClose() = 0;

 protected:
  ~ControlHost() = default;
};

// A live control (or top-level window). Destroying it removes the control.
class NativeControl {
 public:
  virtual ~NativeControl() = default;

  // Applies own property `index` (8 and up) from the component's current
  // value. Returns true when the control cannot change it in place and must
  // be re-created.
  virtual bool apply(int index) = 0;
  // The live value of own property `index`, when the control holds one
  // (edit text, current index, tick state...); nullopt: use the stored value.
  virtual std::optional<rt::PropValue> read(int index) { (void)index; return std::nullopt; }

  // Position relative to the parent's client area.
  virtual void setRect(int left, int top, int width, int height) = 0;
  virtual void getRect(int& left, int& top, int& width, int& height) const = 0;
  virtual void setVisible(bool visible) = 0;
  // The system's visible test: false also while a containing group is hidden.
  virtual bool isVisible() const = 0;
  virtual void setEnabled(bool enabled) = 0;
  virtual bool isEnabled() const = 0;
  virtual NativeHandle handle() const = 0;

  // Stacking and tab order: place this control right after `previous` among
  // its siblings (nullptr: first).
  virtual void placeAfter(NativeControl* previous) { (void)previous; }
  virtual bool hasFocus() const { return false; }
  virtual void focus() {}

  // Combo box commands. comboAdd returns the new index, or -1 when refused.
  virtual int comboAdd(const std::string& text, int32_t data) { (void)text; (void)data; return -1; }
  virtual void comboClear() {}

  // Top-level windows.
  virtual void showWindow(bool activate) { (void)activate; setVisible(true); }
  virtual bool isMinimised() const { return false; }
  virtual void restore() {}
  virtual void activate() {}
  virtual int windowState() const { return 0; }  // 0 normal, 2 minimised, 3 maximised
};

struct MessageBoxRequest {
  std::string text;     // GBK
  std::string caption;  // GBK
  uint32_t flags = 0;   // MB_* flags, task-modal already added where due
  NativeHandle parent = 0;
};

// Win32 button codes as MessageBox returns them: IDOK 1, IDCANCEL 2, IDABORT
// 3, IDRETRY 4, IDIGNORE 5, IDYES 6, IDNO 7. DefButton2 and DefButton3 make
// the second or third button the default one (the one Enter presses and
// that has the focus when the box opens); without them it is the first.
namespace mb {
constexpr uint32_t OkCancel = 0x1, AbortRetryIgnore = 0x2, YesNoCancel = 0x3, YesNo = 0x4,
                   RetryCancel = 0x5, IconError = 0x10, IconQuestion = 0x20, IconWarning = 0x30,
                   IconInformation = 0x40, DefButton2 = 0x100, DefButton3 = 0x200, SystemModal = 0x1000,
                   TaskModal = 0x2000;
constexpr int IdOk = 1, IdCancel = 2, IdAbort = 3, IdRetry = 4, IdIgnore = 5, IdYes = 6, IdNo = 7;

// The codes of the buttons that `flags` asks for, left to right (at most
// three; the unused places 0). Cancel, Try Again, Continue (form 6) gives
// IdCancel and then 10 and 11.
constexpr std::array<int, 3> buttonIds(uint32_t flags) {
  switch (flags & 0xF) {
    case OkCancel: return {IdOk, IdCancel, 0};
    case AbortRetryIgnore: return {IdAbort, IdRetry, IdIgnore};
    case YesNoCancel: return {IdYes, IdNo, IdCancel};
    case YesNo: return {IdYes, IdNo, 0};
    case RetryCancel: return {IdRetry, IdCancel, 0};
    case 6: return {IdCancel, 10, 11};
    default: return {IdOk, 0, 0};
  }
}

// The place (0, 1 or 2) of the default button among buttonIds(flags): the
// one DefButton2/DefButton3 name, or the first where there is no such button.
constexpr int defaultButtonIndex(uint32_t flags) {
  const int asked = static_cast<int>((flags >> 8) & 0xF);
  return asked <= 2 && buttonIds(flags)[static_cast<size_t>(asked)] != 0 ? asked : 0;
}

// The code of the button Enter presses in a box of `flags`.
constexpr int defaultButton(uint32_t flags) { return buttonIds(flags)[static_cast<size_t>(defaultButtonIndex(flags))]; }
}  // namespace mb

struct FileDialogRequest {
  bool save = false;
  std::string title, fileName, filter, initialDir, defaultExt;  // GBK; filter "a|b|c|d||"
  int filterIndex = 1;  // 1-based
  bool createPrompt = false, fileMustExist = true, overwritePrompt = true, pathMustExist = true,
       noChangeDir = false;
  NativeHandle owner = 0;
};

// Data offered by a drag, in the forms the drop target understands.
enum class DropFormat { Text, Html, Url, Files };
class DropData {
 public:
  virtual bool has(DropFormat f) const = 0;
  // Text: the CF_TEXT bytes; Html: the "HTML Format" bytes (UTF-8); Url: the
  // URL text; Files: every path (GBK) followed by a zero byte.
  virtual std::optional<std::string> get(DropFormat f) const = 0;

 protected:
  ~DropData() = default;
};

// The portable half of a drop target; the backend feeds it the native drag.
// Effects and key state use the OLE values (DROPEFFECT_COPY 1, MOVE 2, LINK 4;
// MK_SHIFT 4, MK_CONTROL 8).
class DropSink {
 public:
  virtual uint32_t dragEnter(const DropData& data, uint32_t keyState, uint32_t allowed) = 0;
  virtual uint32_t dragOver(uint32_t keyState, uint32_t allowed) = 0;
  virtual void dragLeave() = 0;
  virtual uint32_t drop(const DropData& data, uint32_t keyState, uint32_t allowed) = 0;

 protected:
  ~DropSink() = default;
};

// A control's rectangle in its window's client area.
struct ClientRect {
  int left = 0, top = 0, width = 0, height = 0;
};
// The order in which a person reads controls placed at `rects`, as indices
// into it: row by row from the top, left to right in a row. A control joins
// the row that the control with the highest middle starts when either one's
// middle lies within the other's height. The Tab key follows this order on every backend.
std::vector<size_t> readingOrder(std::span<const ClientRect> rects);

class UiBackend {
 public:
  virtual ~UiBackend() = default;

  // Called once at start-up, before any window exists.
  virtual void initialise() = 0;
  // The invisible owner of windows without a taskbar button.
  virtual NativeHandle createHiddenOwner() = 0;
  virtual void destroyHiddenOwner() = 0;

  virtual std::unique_ptr<NativeControl> createWindow(ControlHost& window, NativeHandle owner) = 0;
  // `controlId` is 100, 110, 120... in template order.
  virtual std::unique_ptr<NativeControl> createControl(ControlHost& component, NativeControl& parent,
                                                       int controlId) = 0;
  // Re-parents a component onto its group box (after all controls exist).
  virtual void setParent(NativeControl& control, NativeControl& group) = 0;

  // Message loop, driven by the runtime.
  virtual bool hasPendingMessage() = 0;
  // Retrieves and dispatches one message. False when it was the quit message.
  virtual bool dispatchOne() = 0;
  virtual void waitForMessage() = 0;
  virtual void postQuit(int code) = 0;
  // Thread-safe: runs `task` on the user-interface thread from the loop. A
  // task posted before the loop runs waits in the queue for it; it never
  // runs on the caller's thread.
  virtual void post(std::function<void()> task) = 0;
  // Thread-safe: runs `task` on the user-interface thread and waits for it
  // (on that thread itself it runs at once). The task is posted; when the
  // program's loop ends before it has run, the caller stops waiting and the
  // task is dropped, so a send never waits for ever.
  void send(std::function<void()> task);
  virtual bool onUiThread() const = 0;

  // The runtime marks the program's main loop starting (also when a program
  // is set up, before its loop runs) and ending.
  void noteLoopStarted();
  void noteLoopEnded();

  virtual int messageBox(const MessageBoxRequest& request) = 0;
  // The chosen path (GBK), or nullopt when cancelled.
  virtual std::optional<std::string> openFileDialog(const FileDialogRequest& request) = 0;

  virtual bool registerDrop(NativeHandle target, DropSink& sink) = 0;
  virtual void revokeDrop(NativeHandle target) = 0;

  // True when the backend's windows are the system's own (Win32): the
  // declared user32 functions then act on them directly. Otherwise the two
  // window functions are answered through setTopMost and bringToFront.
  virtual bool ownsSystemWindows() const { return false; }
  // The two window calls behind the declared functions on platforms without
  // user32: keep a window above the others, and bring it to the front.
  virtual bool setTopMost(NativeHandle window, bool on) = 0;
  virtual bool bringToFront(NativeHandle window) = 0;

  // Ends the process now with `code`.
  [[noreturn]] virtual void terminate(int code) = 0;

 private:
  std::mutex loopMutex_;
  std::condition_variable loopChanged_;
  bool loopEnded_ = false;
};

// The backend this program runs on: the one last given to useBackend. The
// program's start names it (rt::runApplication, rt::RuntimeScope) before
// anything asks for it; asking earlier is a programmer's mistake and aborts.
UiBackend& uiBackend();
void useBackend(UiBackend& backend);

// The native backend (Win32 or FLTK): defined by the backend library that the
// program links, muxbrisk_ui_native.
UiBackend& nativeBackend();

// Ends the process through the backend.
[[noreturn]] inline void endProcess(int code) {
  uiBackend().terminate(code);
  std::abort();
}

}  // namespace ui
