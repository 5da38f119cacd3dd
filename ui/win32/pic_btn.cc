// The picture button: a private owner-drawn child window that shows one of
// four pictures by its display state, optionally toggling.
//
// Display states: 0 at rest, 1 under the mouse, 2 pressed (or a toggle that
// is checked), 3 disabled. A state without a picture shows the state-0 one.
#include <array>

#include "ui/win32/controls.h"
#include "ui/win32/dpi.h"
#include "ui/win32/win32_backend.h"

namespace ui::win32 {

namespace {

using namespace rt::picbtn;

constexpr wchar_t kPicButtonClass[] = L"MuxbriskPicButton";

class PicButton final : public PrivateControl {
 public:
  using PrivateControl::PrivateControl;
  ~PicButton() override {
    destroyWindow();
    freeBitmaps();
  }

  bool create(HWND parent, int controlId) {
    registerClass(kPicButtonClass, PrivateControl::proc, LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)), nullptr, 0);
    if (!attach(createChild(host_, parent, controlId, kPicButtonClass, 0, 0))) return false;
    checked_ = host_.intProp(Checked) != 0;
    makeBitmaps();
    return true;
  }

  bool apply(int index) override {
    switch (index) {
      case Checked: checked_ = host_.intProp(Checked) != 0; break;
      case Picture0:
      case Picture1:
      case Picture2:
      case Picture3:
      case TransparentColor: makeBitmaps(); break;
      default: return false;
    }
    // The state shown may have changed its picture: draw it now.
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);
    return false;
  }

  std::optional<rt::PropValue> read(int index) override {
    if (index == Checked) return static_cast<int32_t>(checked_);
    return std::nullopt;
  }

  void setEnabled(bool enabled) override {
    Win32Control::setEnabled(enabled);
    InvalidateRect(hwnd_, nullptr, FALSE);
  }

  LRESULT onMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case WM_ERASEBKGND: return 1;
      case WM_PAINT: paint(); return 0;
      case WM_LBUTTONDOWN:
        SetCapture(hwnd_);
        pressed_ = true;
        redraw();
        return 0;
      case WM_MOUSEMOVE: {
        if (!hot_) {
          TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, hwnd_, 0};
          TrackMouseEvent(&t);
        }
        const bool inside = contains(lParam);
        if (inside != hot_) {
          hot_ = inside;
          redraw();
        }
        return 0;
      }
      case WM_MOUSELEAVE:
        hot_ = false;
        redraw();
        return 0;
      case WM_LBUTTONUP: {
        const bool wasPressed = pressed_;
        pressed_ = false;
        if (GetCapture() == hwnd_) ReleaseCapture();
        redraw();
        if (wasPressed && contains(lParam)) click();
        return 0;
      }
      case WM_CAPTURECHANGED:
        if (pressed_) {
          pressed_ = false;
          redraw();
        }
        return 0;
      case BM_CLICK: click(); return 0;
      // A tab stop takes the focus from the Tab key and clicks on the space bar.
      case WM_GETDLGCODE: return DLGC_BUTTON;
      case WM_SETFOCUS:
      case WM_KILLFOCUS: redraw(); return 0;
      case WM_KEYUP:
        if (wParam != VK_SPACE) return PrivateControl::onMessage(msg, wParam, lParam);
        click();
        return 0;
      default: return PrivateControl::onMessage(msg, wParam, lParam);
    }
  }

 private:
  // A toggle flips first; the handler then sees the new state. The handler
  // may close the window, so nothing of this object is used after it.
  void click() {
    if (host_.intProp(ButtonType) == 1) {
      checked_ = !checked_;
      redraw();
    }
    host_.raiseEvent(0);
  }

  bool contains(LPARAM lParam) const {
    RECT r;
    GetClientRect(hwnd_, &r);
    POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    return PtInRect(&r, p) != FALSE;
  }

  void redraw() { InvalidateRect(hwnd_, nullptr, FALSE); }

  int displayState() const {
    int state = 0;
    if (!IsWindowEnabled(hwnd_))
      state = 3;
    else if ((pressed_ && hot_) || checked_)
      state = 2;
    else if (hot_ || pressed_)
      state = 1;
    return bitmaps_[static_cast<size_t>(state)] ? state : 0;
  }

  // The pictures sit on the window's background; a transparent colour that
  // is set shows the background through pixels of exactly that colour.
  void makeBitmaps() {
    freeBitmaps();
    auto transparent = colourOf(host_.intProp(TransparentColor));
    for (int i = 0; i < 4; ++i)
      bitmaps_[static_cast<size_t>(i)] =
          bitmapOfPicture(host_.textProp(Picture0 + i), GetSysColor(COLOR_BTNFACE), transparent,
                          &sizes_[static_cast<size_t>(i)]);
  }
  void freeBitmaps() {
    for (auto& b : bitmaps_) {
      if (b) DeleteObject(b);
      b = nullptr;
    }
  }

  void paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    RECT r;
    GetClientRect(hwnd_, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    const auto state = static_cast<size_t>(displayState());
    if (HBITMAP bmp = bitmaps_[state]) {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, bmp);
      // The picture's pixels are the layout's: scaled with it.
      const SIZE size = sizes_[state];
      SetStretchBltMode(dc, HALFTONE);
      StretchBlt(dc, 0, 0, scaled(size.cx), scaled(size.cy), mem, 0, 0, size.cx, size.cy, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
    }
    if (GetFocus() == hwnd_) DrawFocusRect(dc, &r);
    EndPaint(hwnd_, &ps);
  }

  std::array<HBITMAP, 4> bitmaps_{};
  std::array<SIZE, 4> sizes_{};
  bool checked_ = false;
  bool pressed_ = false;
  bool hot_ = false;
};

}  // namespace

std::unique_ptr<Win32Control> makePicButton(ControlHost& host, HWND parent, int controlId) {
  auto c = std::make_unique<PicButton>(host);
  if (!c->create(parent, controlId)) return nullptr;
  return c;
}

}  // namespace ui::win32
