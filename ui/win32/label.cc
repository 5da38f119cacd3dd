// The label: a private owner-drawn static text with a null background brush;
// it paints its own background, caption, font and colours.
#include "platform/encoding.h"
#include "ui/win32/controls.h"
#include "ui/win32/win32_backend.h"

namespace ui::win32 {

namespace {

using namespace rt::label;

constexpr wchar_t kLabelClass[] = L"MuxbriskLabel";

class Label final : public PrivateControl {
 public:
  using PrivateControl::PrivateControl;

  bool create(HWND parent, int controlId) {
    registerClass(kLabelClass, PrivateControl::proc, LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)), nullptr, 0);
    DWORD style = 0;
    DWORD exStyle = borderExStyle(host_.intProp(BorderStyle), style);
    if (!attach(createChild(host_, parent, controlId, kLabelClass, style, exStyle,
                            platform::gbkToWide(host_.textProp(Caption)))))
      return false;
    font_.set(host_.fontProp(Font));
    return true;
  }

  bool apply(int index) override {
    switch (index) {
      case Caption: SetWindowTextW(hwnd_, platform::gbkToWide(host_.textProp(Caption)).c_str()); break;
      case Font: font_.set(host_.fontProp(Font)); break;
      case TextColor:
      case BackColor: break;
      case BorderStyle: return true;
      default: return false;
    }
    InvalidateRect(hwnd_, nullptr, TRUE);
    return false;
  }

  LRESULT onMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case WM_ERASEBKGND: return 1;
      case WM_PAINT: paint(); return 0;
      case WM_SETFONT: return 0;
      case WM_GETFONT: return reinterpret_cast<LRESULT>(font_.get());
      default: return PrivateControl::onMessage(msg, wParam, lParam);
    }
  }

 private:
  void paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    RECT r;
    GetClientRect(hwnd_, &r);
    auto back = colourOf(host_.intProp(BackColor));
    FillRect(dc, &r, back ? back_.get(*back) : GetSysColorBrush(COLOR_BTNFACE));
    std::wstring text = platform::gbkToWide(host_.textProp(Caption));
    HGDIOBJ old = SelectObject(dc, font_.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colourOf(host_.intProp(TextColor)).value_or(GetSysColor(COLOR_WINDOWTEXT)));
    // Lines break at blanks and, as in a multi-line edit control, inside a
    // word that is wider than the whole line (a long version or path),
    // which is then shown whole rather than cut at the label's edge.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_LEFT | DT_TOP | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    SelectObject(dc, old);
    EndPaint(hwnd_, &ps);
  }
};

}  // namespace

std::unique_ptr<Win32Control> makeLabel(ControlHost& host, HWND parent, int controlId) {
  auto c = std::make_unique<Label>(host);
  if (!c->create(parent, controlId)) return nullptr;
  return c;
}

}  // namespace ui::win32
