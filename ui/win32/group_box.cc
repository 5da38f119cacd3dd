// The group box: a standard group frame ("BUTTON" class) that is also the
// parent window of the components placed on it. The system sends the
// notifications of those components to the group box; it forwards them to
// the top-level window, which hands them to the controls.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "platform/encoding.h"
#include "ui/win32/controls.h"

namespace ui::win32 {

namespace {

using namespace rt::group;

class GroupBox final : public Win32Control {
 public:
  using Win32Control::Win32Control;
  ~GroupBox() override {
    if (hwnd_ && IsWindow(hwnd_)) RemoveWindowSubclass(hwnd_, forward, 0);
  }

  bool create(HWND parent, int controlId) {
    // A page of controls: it clips them, and the dialog manager tabs into it.
    DWORD style = BS_GROUPBOX | WS_CLIPCHILDREN | alignStyle();
    if (!attach(createChild(host_, parent, controlId, L"BUTTON", style, WS_EX_CONTROLPARENT,
                            platform::gbkToWide(host_.textProp(Caption)))))
      return false;
    SetWindowSubclass(hwnd_, forward, 0, reinterpret_cast<DWORD_PTR>(this));
    applyFont(Font);
    return true;
  }

  bool apply(int index) override {
    switch (index) {
      case Caption: SetWindowTextW(hwnd_, platform::gbkToWide(host_.textProp(Caption)).c_str()); return false;
      case Font: applyFont(Font); return false;
      case CaptionAlign: {
        LONG style = GetWindowLongW(hwnd_, GWL_STYLE) & ~(BS_LEFT | BS_CENTER | BS_RIGHT);
        SetWindowLongW(hwnd_, GWL_STYLE, static_cast<LONG>(style | alignStyle()));
        InvalidateRect(hwnd_, nullptr, TRUE);
        return false;
      }
      case TextColor:
      case BackColor: InvalidateRect(hwnd_, nullptr, TRUE); return false;
      default: return false;
    }
  }

  HBRUSH onCtlColor(HDC dc) override { return paintColours(dc, TextColor, BackColor, GetSysColor(COLOR_BTNFACE)); }

 private:
  DWORD alignStyle() const {
    const int align = std::clamp(host_.intProp(CaptionAlign), 0, 2);
    return align == 1 ? BS_CENTER : align == 2 ? BS_RIGHT : BS_LEFT;
  }

  static LRESULT CALLBACK forward(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    switch (msg) {
      case WM_COMMAND:
      case WM_NOTIFY:
      case WM_DRAWITEM:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORLISTBOX:
        return SendMessageW(GetAncestor(hwnd, GA_ROOT), msg, wParam, lParam);
      case WM_ERASEBKGND: {
        // The frame does not paint its inside; as a page it must, or a page
        // shown over another would keep the other's pixels.
        auto* self = reinterpret_cast<GroupBox*>(data);
        HDC dc = reinterpret_cast<HDC>(wParam);
        RECT r;
        GetClientRect(hwnd, &r);
        auto back = colourOf(self->host_.intProp(BackColor));
        FillRect(dc, &r, back ? self->back_.get(*back) : GetSysColorBrush(COLOR_BTNFACE));
        return 1;
      }
      default: return DefSubclassProc(hwnd, msg, wParam, lParam);
    }
  }
};

}  // namespace

std::unique_ptr<Win32Control> makeGroupBox(ControlHost& host, HWND parent, int controlId) {
  auto c = std::make_unique<GroupBox>(host);
  if (!c->create(parent, controlId)) return nullptr;
  return c;
}

}  // namespace ui::win32
