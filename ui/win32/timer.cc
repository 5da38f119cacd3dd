// The timer: a system timer (identifier 1000) on a hidden child window.
#include "ui/win32/controls.h"

namespace ui::win32 {

namespace {

constexpr UINT_PTR kTimerId = 1000;

class Timer final : public InvisibleControl {
 public:
  using InvisibleControl::InvisibleControl;

  bool create(HWND parent, int controlId) {
    if (!attach(createHiddenChild(host_, parent, controlId, PrivateControl::proc, L"MuxbriskTimer"))) return false;
    restart();
    return true;
  }

  bool apply(int index) override {
    if (index == rt::timer::Interval) restart();
    return false;
  }

  LRESULT onMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_TIMER && wParam == kTimerId) {
      host_.raiseEvent(0);
      return 0;
    }
    return InvisibleControl::onMessage(msg, wParam, lParam);
  }

 private:
  // A new interval stops the running timer; a positive one starts it again.
  void restart() {
    KillTimer(hwnd_, kTimerId);
    const int interval = host_.intProp(rt::timer::Interval);
    if (interval > 0) SetTimer(hwnd_, kTimerId, static_cast<UINT>(interval), nullptr);
  }
};

}  // namespace

std::unique_ptr<Win32Control> makeTimer(ControlHost& host, HWND parent, int controlId) {
  auto c = std::make_unique<Timer>(host);
  if (!c->create(parent, controlId)) return nullptr;
  return c;
}

}  // namespace ui::win32
