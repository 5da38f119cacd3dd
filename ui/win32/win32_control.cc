/*
 * Binds each native child window to its Win32Control object through a window property, so that the
 * notifications a parent receives (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, WM_CTLCOLOR*) can be routed
 * back to the control by reflectNotification. attach sets the property when the window is created,
 * and bindPart adds it to helper windows the system made for the control. destroyWindow removes
 * the property and destroys the window only while the property still points at this object.
 * Geometry passes through scaled and unscaled, so callers work in template units. The free helpers
 * create child windows from a component's template unit and convert text positions and lengths
 * between UTF-16 units and GBK bytes.
 */
#include "ui/win32/win32_control.h"

#include <algorithm>

#include "platform/encoding.h"
#include "ui/win32/dpi.h"
#include "ui/win32/win32_backend.h"

namespace ui::win32 {

namespace {
// The window property that binds a window to its control object.
constexpr wchar_t kControlProperty[] = L"Muxbrisk.Control";
}  // namespace

// Converts through intptr_t so the integer handle is widened to pointer size; toHandle narrows the
// same way back.
HWND toHwnd(NativeHandle h) { return reinterpret_cast<HWND>(static_cast<intptr_t>(h)); }

NativeHandle toHandle(HWND h) { return static_cast<NativeHandle>(reinterpret_cast<intptr_t>(h)); }

Win32Control::~Win32Control() { destroyWindow(); }

void Win32Control::destroyWindow() {
  if (!hwnd_) return;
  // Drop registrations go first, while the window and everything inside it can still be walked.
  backend().forgetDropsWithin(hwnd_);
  // A group box destroys the controls placed on it with itself; a control
  // whose window is already gone has nothing left to destroy.
  if (IsWindow(hwnd_) && GetPropW(hwnd_, kControlProperty) == this) {
    // The property is removed first, so that fromHwnd maps no message sent during destruction back
    // to this object.
    RemovePropW(hwnd_, kControlProperty);
    DestroyWindow(hwnd_);
  }
  // Cleared in every case, so a later call (the destructor after an explicit destroyWindow)
  // returns at once.
  hwnd_ = nullptr;
}

bool Win32Control::attach(HWND hwnd) {
  if (!hwnd) return false;
  // On a null handle nothing changes: hwnd_ keeps its old value and no property is set.
  hwnd_ = hwnd;
  SetPropW(hwnd, kControlProperty, this);
  return true;
}

void Win32Control::bindPart(HWND part) {
  // Skips null and the main window, which attach already bound; fromHwnd then resolves the part to
  // this control.
  if (part && part != hwnd_) SetPropW(part, kControlProperty, this);
}

Win32Control* Win32Control::fromHwnd(HWND hwnd) {
  if (!hwnd) return nullptr;
  // Whatever the property holds; windows without it give nullptr.
  return static_cast<Win32Control*>(GetPropW(hwnd, kControlProperty));
}

bool Win32Control::apply(int) { return false; }

void Win32Control::setRect(int left, int top, int width, int height) {
  SetWindowPos(hwnd_, nullptr, scaled(left), scaled(top), scaled(width), scaled(height), SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Control::getRect(int& left, int& top, int& width, int& height) const {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  // GetWindowRect gives screen coordinates; a child's are mapped into its parent's client area,
  // while a top-level window keeps screen ones. Example: the parent's client origin at screen
  // (100,200) and the child at (110,230) give 10 and 30 before unscaling.
  HWND parent = (GetWindowLongW(hwnd_, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd_) : nullptr;
  if (parent) MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  left = unscaled(r.left);
  top = unscaled(r.top);
  width = unscaled(r.right - r.left);
  height = unscaled(r.bottom - r.top);
}

// SW_SHOWNA shows the control without activating anything.
void Win32Control::setVisible(bool visible) { ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE); }

bool Win32Control::isVisible() const { return IsWindowVisible(hwnd_) != FALSE; }

void Win32Control::setEnabled(bool enabled) { EnableWindow(hwnd_, enabled); }

bool Win32Control::isEnabled() const { return IsWindowEnabled(hwnd_) != FALSE; }

void Win32Control::placeAfter(NativeControl* previous) {
  // An earlier sibling lies above a later one. The Tab key follows the
  // reading order instead (tab_order.cc).
  HWND after = previous ? static_cast<Win32Control*>(previous)->hwnd() : HWND_TOP;
  // With a previous sibling the window goes directly after it in the z-order; with none it goes to
  // the top.
  SetWindowPos(hwnd_, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool Win32Control::hasFocus() const {
  HWND f = GetFocus();
  // Focus on a child window of this control, such as a combo box's edit field, also counts.
  return f && (f == hwnd_ || IsChild(hwnd_, f));
}

void Win32Control::focus() { SetFocus(hwnd_); }

void Win32Control::applyFont(int index) {
  font_.set(host_.fontProp(index));
  // font_ keeps the font alive for as long as the control draws with it; TRUE redraws at once.
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
}

HBRUSH Win32Control::paintColours(HDC dc, int textIndex, int backIndex, COLORREF defaultBack) {
  // Unset colour properties fall back to the system window-text colour and to defaultBack.
  COLORREF text = colourOf(host_.intProp(textIndex)).value_or(GetSysColor(COLOR_WINDOWTEXT));
  COLORREF back = colourOf(host_.intProp(backIndex)).value_or(defaultBack);
  SetTextColor(dc, text);
  SetBkColor(dc, back);
  // A WM_CTLCOLOR* handler returns this brush, which back_ keeps for the chosen colour.
  return back_.get(back);
}

HWND createChild(ControlHost& host, HWND parent, int controlId, const wchar_t* className, DWORD style,
                 DWORD exStyle, const std::wstring& text) {
  const auto& u = host.unit();
  style |= WS_CHILD | WS_CLIPSIBLINGS;
  if (u.disabled()) style |= WS_DISABLED;
  if (u.tabStop()) style |= WS_TABSTOP;
  // WS_VISIBLE is never added, so the child starts hidden; the control id travels in the menu
  // argument, which is what WM_COMMAND later reports.
  return CreateWindowExW(exStyle, className, text.c_str(), style, scaled(u.left), scaled(u.top), scaled(u.width),
                         scaled(u.height), parent,
                         reinterpret_cast<HMENU>(static_cast<intptr_t>(controlId)), GetModuleHandleW(nullptr),
                         nullptr);
}

DWORD borderExStyle(int border, DWORD& style) {
  switch (border) {
    case 1: return WS_EX_CLIENTEDGE;
    case 2: return WS_EX_DLGMODALFRAME;
    case 3: return WS_EX_STATICEDGE;
    case 4: return WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME;
    // Case 5 is a plain style bit, so it goes into `style` and no extended style is returned;
    // unknown values give no border.
    case 5: style |= WS_BORDER; return 0;
    default: return 0;
  }
}

int wideOffsetOfByte(const std::string& gbk, int byteOffset) {
  // Out-of-range offsets are clamped. Example: "a" followed by one two-byte GBK character is 3
  // bytes; offset 3 converts that prefix to 2 UTF-16 units, and offset 99 is clamped to 3.
  byteOffset = std::clamp(byteOffset, 0, static_cast<int>(gbk.size()));
  return static_cast<int>(platform::gbkToWide(std::string_view(gbk).substr(0, static_cast<size_t>(byteOffset))).size());
}

int byteOffsetOfWide(const std::wstring& wide, int wideOffset) {
  wideOffset = std::clamp(wideOffset, 0, static_cast<int>(wide.size()));
  // The reverse: the GBK length of the first wideOffset units, clamped the same way.
  return static_cast<int>(platform::wideToGbk(std::wstring_view(wide).substr(0, static_cast<size_t>(wideOffset))).size());
}

void limitToBytes(HWND edit, int limit) {
  if (limit <= 0) return;
  const std::wstring text = wideWindowText(edit);
  // Text that already fits is left untouched, caret included.
  if (platform::wideToGbk(text).size() <= static_cast<size_t>(limit)) return;
  size_t keep = 0, bytes = 0;
  while (keep < text.size()) {
    // A surrogate pair is taken as one step, so the cut never splits a character outside the basic
    // plane.
    const size_t step = IS_HIGH_SURROGATE(text[keep]) && keep + 1 < text.size() ? 2 : 1;
    const size_t size = platform::wideToGbk(std::wstring_view(text).substr(keep, step)).size();
    // Example: limit 5 and "ab" followed by two two-byte characters: a and b give 2 bytes, the
    // first character makes 4, the second would make 6, so keep is 3 units.
    if (bytes + size > static_cast<size_t>(limit)) break;
    bytes += size;
    keep += step;
  }
  SetWindowTextW(edit, text.substr(0, keep).c_str());
  SendMessageW(edit, EM_SETSEL, keep, keep);
}

std::wstring wideWindowText(HWND hwnd) {
  // One extra unit leaves room for the terminator; the string is then cut to the count actually
  // copied, which may be shorter than the reported length.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::string windowText(HWND hwnd) { return platform::wideToGbk(wideWindowText(hwnd)); }

bool reflectNotification(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_COMMAND:
      // lParam is the sending control and HIWORD(wParam) its notification code; menu and
      // accelerator commands carry lParam 0 and fall through to false.
      if (auto* c = Win32Control::fromHwnd(reinterpret_cast<HWND>(lParam))) {
        c->onCommand(HIWORD(wParam));
        result = 0;
        return true;
      }
      return false;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (auto* c = header ? Win32Control::fromHwnd(header->hwndFrom) : nullptr) {
        result = c->onNotify(*header);
        return true;
      }
      return false;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (auto* c = item ? Win32Control::fromHwnd(item->hwndItem) : nullptr) {
        // The bool from onDrawItem becomes the message result.
        result = c->onDrawItem(*item);
        return true;
      }
      return false;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      if (auto* c = Win32Control::fromHwnd(reinterpret_cast<HWND>(lParam))) {
        // Only a non-null brush counts as handled; otherwise the parent's default handling picks
        // the colours.
        if (HBRUSH b = c->onCtlColor(reinterpret_cast<HDC>(wParam))) {
          result = reinterpret_cast<LRESULT>(b);
          return true;
        }
      }
      return false;
    default: return false;
  }
}

}  // namespace ui::win32
