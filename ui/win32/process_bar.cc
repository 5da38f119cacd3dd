// The process bar: a standard msctls_progress32 control.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "ui/win32/controls.h"

namespace ui::win32 {

namespace {

using namespace rt::processbar;

// Vertical, Smooth and BorderStyle become window styles and are read only in create; the limits
// and the position can be pushed to a live control at any time.
class ProcessBar final : public Win32Control {
 public:
  using Win32Control::Win32Control;

  // The range is applied only after attach succeeds, because applyRange sends its messages to
  // hwnd_.
  bool create(HWND parent, int controlId) {
    DWORD style = 0;
    if (host_.intProp(Vertical)) style |= PBS_VERTICAL;
    if (host_.intProp(Smooth)) style |= PBS_SMOOTH;
    DWORD exStyle = borderExStyle(host_.intProp(BorderStyle), style);
    if (!attach(createChild(host_, parent, controlId, PROGRESS_CLASSW, style, exStyle))) return false;
    applyRange();
    return true;
  }

  // Returns true only for the three style-bearing properties, which the live control cannot take
  // by message; Minimum, Maximum and Position are sent straight to the control.
  bool apply(int index) override {
    switch (index) {
      case Minimum:
      case Maximum:
      case Position: applyRange(); return false;
      case BorderStyle:
      case Vertical:
      case Smooth: return true;
      default: return false;
    }
  }

 private:
  // The control gets the limits in order and a position inside them; the
  // stored position stays as written.
  void applyRange() {
    // Example: Minimum 100, Maximum 0 and Position 150 give a range of 0 to 100 and a shown
    // position of 100.
    const int a = host_.intProp(Minimum), b = host_.intProp(Maximum);
    const int low = std::min(a, b), high = std::max(a, b);
    SendMessageW(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
    SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(std::clamp(host_.intProp(Position), low, high)), 0);
  }
};

}  // namespace

// Gives nullptr when the child window cannot be created or attached.
std::unique_ptr<Win32Control> makeProcessBar(ControlHost& host, HWND parent, int controlId) {
  auto c = std::make_unique<ProcessBar>(host);
  if (!c->create(parent, controlId)) return nullptr;
  return c;
}

}  // namespace ui::win32
