// The push button: a standard BUTTON control.
#include "platform/encoding.h"
#include "ui/win32/controls.h"

namespace ui::win32 {

// Any value other than 0 or 2 falls to centre on either axis, so (5, 0) gives BS_CENTER | BS_TOP.
DWORD buttonAlignStyle(int horizontal, int vertical) {
  DWORD style = horizontal == 0 ? BS_LEFT : horizontal == 2 ? BS_RIGHT : BS_CENTER;
  style |= vertical == 0 ? BS_TOP : vertical == 2 ? BS_BOTTOM : BS_VCENTER;
  return style;
}

// BS_BITMAP is set only when a bitmap came back and cleared otherwise, so an empty picture lets
// the caption text show again.
void setButtonPicture(HWND button, const std::string& bytes, HBITMAP& owned) {
  HBITMAP next = bitmapOfPicture(bytes, GetSysColor(COLOR_BTNFACE), std::nullopt, nullptr);
  LONG style = GetWindowLongW(button, GWL_STYLE);
  SetWindowLongW(button, GWL_STYLE, next ? (style | BS_BITMAP) : (style & ~BS_BITMAP));
  SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(next));
  // The old bitmap is deleted only after BM_SETIMAGE has handed the control the new one, so the
  // control never holds a deleted handle.
  if (owned) DeleteObject(owned);
  owned = next;
  InvalidateRect(button, nullptr, TRUE);
}

namespace {

using namespace rt::button;

class Button final : public Win32Control {
 public:
  using Win32Control::Win32Control;
  // The window goes first and the bitmap after, because the control may still draw with the bitmap
  // while it exists.
  ~Button() override {
    destroyWindow();
    if (picture_) DeleteObject(picture_);
  }

  bool create(HWND parent, int controlId) {
    // ButtonType 1 makes this the default push button; any other value gives a plain one.
    DWORD style = host_.intProp(ButtonType) == 1 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    style |= buttonAlignStyle(host_.intProp(HorizontalAlign), host_.intProp(VerticalAlign));
    if (!attach(createChild(host_, parent, controlId, L"BUTTON", style, 0, platform::gbkToWide(host_.textProp(Caption)))))
      return false;
    applyFont(Font);
    // With no picture the bitmap stays null and the caption text is shown.
    if (!host_.textProp(Picture).empty()) setButtonPicture(hwnd_, host_.textProp(Picture), picture_);
    return true;
  }

  // True marks the properties baked into the window style by create(); false means the change was
  // made in place.
  bool apply(int index) override {
    switch (index) {
      case Caption: SetWindowTextW(hwnd_, platform::gbkToWide(host_.textProp(Caption)).c_str()); return false;
      case Font: applyFont(Font); return false;
      case Picture: setButtonPicture(hwnd_, host_.textProp(Picture), picture_); return false;
      case ButtonType:
      case HorizontalAlign:
      case VerticalAlign: return true;
      default: return false;
    }
  }

  void onCommand(int code) override {
    if (code == BN_CLICKED) host_.raiseEvent(0);
  }

 private:
  HBITMAP picture_ = nullptr;
};

}  // namespace

// When creation fails the object is dropped here, so its destructor still runs destroyWindow().
std::unique_ptr<Win32Control> makeButton(ControlHost& host, HWND parent, int controlId) {
  auto c = std::make_unique<Button>(host);
  if (!c->create(parent, controlId)) return nullptr;
  return c;
}

}  // namespace ui::win32
