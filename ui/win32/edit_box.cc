// The edit box: a standard EDIT control.
#include "platform/encoding.h"
#include "ui/win32/controls.h"

namespace ui::win32 {

namespace {

using namespace rt::edit;

// Builds the EDIT style from the host's properties when the control is created. After that, apply
// either updates the live control in place or returns true to ask for it to be made again.
class EditBox final : public Win32Control {
 public:
  using Win32Control::Win32Control;

  bool create(HWND parent, int controlId) {
    DWORD style = 0;
    const bool multiLine = host_.intProp(MultiLine) != 0;
    // ScrollBars is a bit set (1 horizontal, 2 vertical, 3 both) and is ignored for a single-line
    // box.
    const int scrollBars = multiLine ? host_.intProp(ScrollBars) : 0;
    if (multiLine) {
      // Enter starts a new line; without a horizontal scroll bar the lines wrap.
      style |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
      if (scrollBars & 1) style |= WS_HSCROLL | ES_AUTOHSCROLL;
      if (scrollBars & 2) style |= WS_VSCROLL;
    } else {
      style |= ES_AUTOHSCROLL;
    }
    const int align = host_.intProp(Alignment);
    // Alignment 1 centres and 2 right-aligns; any other value aligns left.
    style |= align == 1 ? ES_CENTER : align == 2 ? ES_RIGHT : ES_LEFT;
    const int mode = host_.intProp(InputMode);
    if (mode == 1) style |= ES_READONLY;
    if (mode == 2) style |= ES_PASSWORD;
    const int caseConversion = host_.intProp(CaseConversion);
    if (caseConversion == 1) style |= ES_LOWERCASE;
    if (caseConversion == 2) style |= ES_UPPERCASE;
    if (!host_.intProp(HideSelection)) style |= ES_NOHIDESEL;
    DWORD exStyle = borderExStyle(host_.intProp(BorderStyle), style);
    // If attaching fails, create returns false and makeEditBox returns nullptr.
    if (!attach(createChild(host_, parent, controlId, L"EDIT", style, exStyle))) return false;
    applyFont(Font);
    applyLimit();
    if (mode == 2) applyPasswordChar();
    // The text is set before the selection, because the selection's byte offsets are measured
    // against the current text.
    setText();
    applySelection();
    return true;
  }

  // Returns true only for properties that change the control's own styles; every other property is
  // handled in place and returns false.
  bool apply(int index) override {
    switch (index) {
      case Content: setText(); return false;
      case TextColor:
      case BackColor: InvalidateRect(hwnd_, nullptr, TRUE); return false;
      case Font: applyFont(Font); return false;
      case MaxLength: applyLimit(); return false;
      case PasswordChar: applyPasswordChar(); return false;
      case SelectionStart:
      case SelectionLength: applySelection(); return false;
      // Styles of the control itself: it is made again.
      case BorderStyle:
      case HideSelection:
      case MultiLine:
      case ScrollBars:
      case Alignment:
      case InputMode:
      case CaseConversion: return true;
      default: return false;
    }
  }

  std::optional<rt::PropValue> read(int index) override {
    // Only these four properties are read from the live control; every other property returns
    // nullopt and keeps its stored value.
    if (index != Content && index != SelectionStart && index != SelectionLength && index != SelectedText)
      return std::nullopt;
    std::wstring text = wideWindowText(hwnd_);
    if (index == Content) return platform::wideToGbk(text);
    DWORD from = 0, to = 0;
    SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    // EM_GETSEL gives UTF-16 offsets, and these are turned into GBK byte offsets. In "英a", wide
    // offset 1 becomes byte offset 2.
    const int start = byteOffsetOfWide(text, static_cast<int>(from));
    const int end = byteOffsetOfWide(text, static_cast<int>(to));
    if (index == SelectionStart) return static_cast<int32_t>(start);
    if (index == SelectionLength) return static_cast<int32_t>(end - start);
    return platform::wideToGbk(std::wstring_view(text).substr(from, to - from));
  }

  HBRUSH onCtlColor(HDC dc) override { return paintColours(dc, TextColor, BackColor, GetSysColor(COLOR_WINDOW)); }

  // The length limit counts bytes of what the user enters; the program's
  // own text is shown as it is.
  void onCommand(int code) override {
    // settingText_ keeps text set by the program from being cut to MaxLength.
    if (code == EN_CHANGE && !settingText_) limitToBytes(hwnd_, host_.intProp(MaxLength));
  }

 private:
  void setText() {
    settingText_ = true;
    SetWindowTextW(hwnd_, platform::gbkToWide(host_.textProp(Content)).c_str());
    settingText_ = false;
  }
  void applyLimit() {
    const int limit = host_.intProp(MaxLength);
    // A limit of zero or below passes 0 to EM_SETLIMITTEXT.
    SendMessageW(hwnd_, EM_SETLIMITTEXT, limit > 0 ? static_cast<WPARAM>(limit) : 0, 0);
  }
  void applyPasswordChar() {
    std::wstring c = platform::gbkToWide(host_.textProp(PasswordChar));
    // An empty PasswordChar falls back to '*'; otherwise only the first wide character is used.
    SendMessageW(hwnd_, EM_SETPASSWORDCHAR, c.empty() ? L'*' : c[0], 0);
  }
  // Start and length count GBK bytes of the text.
  void applySelection() {
    const std::string text = windowText(hwnd_);
    const int start = host_.intProp(SelectionStart);
    const int from = wideOffsetOfByte(text, start);
    // The end is start plus length in bytes; both are mapped to wide offsets in the control's
    // current text.
    const int to = wideOffsetOfByte(text, start + host_.intProp(SelectionLength));
    SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(from), static_cast<LPARAM>(to));
    SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
  }

  bool settingText_ = false;
};

}  // namespace

// Returns nullptr when the native control cannot be created.
std::unique_ptr<Win32Control> makeEditBox(ControlHost& host, HWND parent, int controlId) {
  auto c = std::make_unique<EditBox>(host);
  if (!c->create(parent, controlId)) return nullptr;
  return c;
}

}  // namespace ui::win32
