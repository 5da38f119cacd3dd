// The check box: an automatic check box ("BUTTON" class) with multi-line text.
#include "platform/encoding.h"
#include "ui/win32/controls.h"

namespace ui::win32 {

namespace {

using namespace rt::check;

class CheckBox final : public Win32Control {
 public:
  using Win32Control::Win32Control;
  ~CheckBox() override {
    destroyWindow();
    if (picture_) DeleteObject(picture_);
  }

  bool create(HWND parent, int controlId) {
    // BS_AUTOCHECKBOX lets the control toggle its own tick on each click; BS_MULTILINE wraps a
    // long caption.
    DWORD style = BS_AUTOCHECKBOX | BS_MULTILINE;
    if (host_.intProp(PushLike)) style |= BS_PUSHLIKE;
    if (host_.intProp(Flat)) style |= BS_FLAT;
    if (host_.intProp(TextOnLeft)) style |= BS_LEFTTEXT;
    style |= buttonAlignStyle(host_.intProp(HorizontalAlign), host_.intProp(VerticalAlign));
    if (!attach(createChild(host_, parent, controlId, L"BUTTON", style, 0, platform::gbkToWide(host_.textProp(Caption)))))
      return false;
    applyFont(Font);
    if (!host_.textProp(Picture).empty()) setButtonPicture(hwnd_, host_.textProp(Picture), picture_);
    // The initial tick is set after the window exists: any non-zero Checked ticks it.
    SendMessageW(hwnd_, BM_SETCHECK, host_.intProp(Checked) ? BST_CHECKED : BST_UNCHECKED, 0);
    return true;
  }

  bool apply(int index) override {
    switch (index) {
      case Caption: SetWindowTextW(hwnd_, platform::gbkToWide(host_.textProp(Caption)).c_str()); return false;
      case Font: applyFont(Font); return false;
      case Picture: setButtonPicture(hwnd_, host_.textProp(Picture), picture_); return false;
      // The program's change is pushed to the control directly, without raising the click event.
      case Checked: SendMessageW(hwnd_, BM_SETCHECK, host_.intProp(Checked) ? BST_CHECKED : BST_UNCHECKED, 0); return false;
      case TextColor:
      // The colours are not sent to the control; repainting makes it ask onCtlColor again, which
      // reads the new values.
      case BackColor: InvalidateRect(hwnd_, nullptr, TRUE); return false;
      case PushLike:
      case Flat:
      case TextOnLeft:
      case HorizontalAlign:
      // These properties are window styles chosen in create(), so they cannot be changed in place.
      case VerticalAlign: return true;
      default: return false;
    }
  }

  // Only the fully ticked state reads as checked, not the indeterminate one.
  std::optional<rt::PropValue> read(int index) override {
    if (index != Checked) return std::nullopt;
    // The read gives 1 or 0.
    return static_cast<int32_t>(SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED);
  }

  // The automatic check box has changed its tick before it notifies.
  void onCommand(int code) override {
    if (code == BN_CLICKED) host_.raiseEvent(0);
  }

  // The system button-face colour is passed alongside the two colour properties.
  HBRUSH onCtlColor(HDC dc) override { return paintColours(dc, TextColor, BackColor, GetSysColor(COLOR_BTNFACE)); }

 private:
  HBITMAP picture_ = nullptr;
};

}  // namespace

// Returns nullptr when the window cannot be created.
std::unique_ptr<Win32Control> makeCheckBox(ControlHost& host, HWND parent, int controlId) {
  auto c = std::make_unique<CheckBox>(host);
  if (!c->create(parent, controlId)) return nullptr;
  return c;
}

}  // namespace ui::win32
