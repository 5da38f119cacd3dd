/*
 * Provides the single Win32 backend instance that the runtime reaches through nativeBackend.
 * initialise must run on the user-interface thread before windows are made: it sets up OLE and the
 * common controls and creates a message-only dispatcher window. post is the only path from other
 * threads into that thread: each task goes to the heap and travels as a kRunTask message, and
 * tasks posted before the dispatcher exists wait in early_, guarded by postMutex_. dispatchOne
 * pumps one message at a time and adds Tab and dialog-key navigation for the program's own
 * top-level windows.
 */
#include "ui/win32/win32_backend.h"

#include <commctrl.h>
#include <ole2.h>

#include <cstdio>
#include <set>
#include <string>

#include "ui/win32/controls.h"
#include "ui/win32/dpi.h"
#include "ui/win32/ole_drop.h"

namespace ui {

UiBackend& nativeBackend() { return win32::backend(); }

namespace win32 {

namespace {

constexpr wchar_t kOwnerClass[] = L"MuxbriskOwner";
constexpr wchar_t kDispatcherClass[] = L"MuxbriskDispatcher";

using Task = std::function<void()>;

// The hidden owner and the message-only dispatcher run the tasks that other
// threads hand to the user-interface thread.
LRESULT CALLBACK taskProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kRunTask: {
      // The unique_ptr takes back the heap task that post made, so it is freed after it runs, even
      // if it throws.
      std::unique_ptr<Task> task(reinterpret_cast<Task*>(lParam));
      (*task)();
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void registerClass(const wchar_t* name, WNDPROC proc, HCURSOR cursor, HBRUSH background, UINT style,
                   HICON icon, HICON smallIcon) {
  // Registers each class name only once per process; a later call with the same name but another
  // procedure changes nothing.
  static std::set<std::wstring> registered;
  if (!registered.insert(name).second) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  wc.hIcon = icon;
  wc.hIconSm = smallIcon;
  RegisterClassExW(&wc);
}

Win32Backend& backend() {
  static Win32Backend instance;
  return instance;
}

Win32Backend::Win32Backend() : uiThread_(GetCurrentThreadId()) {}

Win32Backend::~Win32Backend() = default;

void Win32Backend::initialise() {
  // uiThread_ follows the last caller even after setup, so postQuit aims at the thread that is
  // actually pumping.
  uiThread_ = GetCurrentThreadId();
  if (initialised_) return;
  initialised_ = true;
  OleInitialize(nullptr);
  // The progress class is needed for the msctls_progress32 process bar.
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  registerClass(kDispatcherClass, taskProc, nullptr, nullptr, 0);
  HWND dispatcher = CreateWindowExW(0, kDispatcherClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
  // Work posted before the dispatcher existed goes to it now, in order.
  std::lock_guard lock(postMutex_);
  dispatcher_ = dispatcher;
  // Early tasks keep the order in which they were posted; a task whose message cannot be posted is
  // deleted and never runs.
  for (Task* task : early_)
    if (!PostMessageW(dispatcher_, kRunTask, 0, reinterpret_cast<LPARAM>(task))) delete task;
  early_.clear();
}

NativeHandle Win32Backend::createHiddenOwner() {
  initialise();
  registerClass(kOwnerClass, taskProc, LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)), nullptr, 0);
  // The owner is made once; later calls return the same handle until destroyHiddenOwner.
  if (!owner_)
    owner_ = CreateWindowExW(WS_EX_TOOLWINDOW, kOwnerClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  return toHandle(owner_);
}

void Win32Backend::destroyHiddenOwner() {
  if (owner_) DestroyWindow(owner_);
  owner_ = nullptr;
}

std::unique_ptr<NativeControl> Win32Backend::createWindow(ControlHost& window, NativeHandle owner) {
  initialise();
  return makeWindow(window, toHwnd(owner));
}

std::unique_ptr<NativeControl> Win32Backend::createControl(ControlHost& component, NativeControl& parent,
                                                           int controlId) {
  return makeControl(component, static_cast<Win32Control&>(parent).hwnd(), controlId);
}

void Win32Backend::setParent(NativeControl& control, NativeControl& group) {
  auto& c = static_cast<Win32Control&>(control);
  SetParent(c.hwnd(), static_cast<Win32Control&>(group).hwnd());
  // The template places a component relative to its group box.
  const auto& u = c.host().unit();
  // The unit's template coordinates are scaled and applied in the group's client area; size and
  // z-order stay as they were.
  SetWindowPos(c.hwnd(), nullptr, scaled(u.left), scaled(u.top), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Win32Backend::hasPendingMessage() {
  MSG msg;
  return PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) != FALSE;
}

bool Win32Backend::dispatchOne() {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return true;
  // Returns false only for WM_QUIT; an empty queue still counts as success.
  if (msg.message == WM_QUIT) return false;
  // Keyboard navigation (Tab, arrows, mnemonics) in our top-level windows.
  HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  const bool ours = root && Win32Control::fromHwnd(root);
  // A negative GetKeyState means the key is down, so Ctrl+Tab and Alt+Tab are left to others; when
  // moveFocusByTab finds no stop, the key falls through to IsDialogMessageW.
  if (ours && msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0 &&
      GetKeyState(VK_MENU) >= 0 && moveFocusByTab(root, GetKeyState(VK_SHIFT) < 0))
    return true;
  if (ours && IsDialogMessageW(root, &msg)) return true;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

void Win32Backend::waitForMessage() {
  // MWMO_INPUTAVAILABLE also wakes for input already in the queue that an earlier peek has seen
  // but not removed.
  MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void Win32Backend::postQuit(int code) {
  // PostQuitMessage reaches only the calling thread's queue, so another thread posts WM_QUIT to
  // uiThread_ instead.
  if (onUiThread())
    PostQuitMessage(code);
  else
    PostThreadMessageW(uiThread_, WM_QUIT, static_cast<WPARAM>(code), 0);
}

void Win32Backend::post(std::function<void()> task) {
  // The task is moved to the heap before the lock is taken, keeping the locked section short.
  auto* heap = new Task(std::move(task));
  std::lock_guard lock(postMutex_);
  if (!dispatcher_) {
    early_.push_back(heap);
    return;
  }
  if (!PostMessageW(dispatcher_, kRunTask, 0, reinterpret_cast<LPARAM>(heap))) delete heap;
}

bool Win32Backend::setTopMost(NativeHandle window, bool on) {
  return SetWindowPos(toHwnd(window), on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                      SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE) != FALSE;
}

bool Win32Backend::bringToFront(NativeHandle window) { return SetForegroundWindow(toHwnd(window)) != FALSE; }

void Win32Backend::terminate(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  // Both streams are flushed first because ExitProcess ends the process without the C runtime's
  // normal exit handling.
  ExitProcess(static_cast<UINT>(code));
}

}  // namespace win32
}  // namespace ui
