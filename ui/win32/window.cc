// The top-level window: class "WTWindow" unless the window names its own.
#include <string>

#include "platform/encoding.h"
#include "ui/win32/controls.h"
#include "ui/win32/dpi.h"
#include "ui/win32/win32_backend.h"

namespace ui::win32 {

namespace {

using namespace rt::window;

// The style pair derived from a window's properties, used at creation and again by restyle.
struct WindowStyles {
  DWORD style = 0, exStyle = 0;
};

// The border styles: 0 none; 1 sizable; 2 fixed; 3 sizable tool window; 4
// fixed tool window; 5 sizable and 6 fixed, both with a sunken client edge.
// Any border gets a caption bar when the caption is not empty or the control
// box is set.
WindowStyles stylesOf(ControlHost& h) {
  WindowStyles s;
  s.style = WS_CLIPCHILDREN;
  s.exStyle = WS_EX_CONTROLPARENT;
  const int border = h.intProp(BorderStyle);
  const bool controlBox = h.intProp(ControlBox) != 0;
  // Border 0 or anything outside 1 to 6 gives a bare popup; the control box and the buttons are
  // then ignored.
  if (border <= 0 || border > 6) {
    s.style |= WS_POPUP;
    return s;
  }
  const bool sizable = border == 1 || border == 3 || border == 5;
  const bool caption = !h.textProp(Caption).empty() || controlBox;
  // Example: border 2 with an empty caption and no control box gives WS_POPUP | WS_BORDER and no
  // thick frame.
  s.style |= caption ? WS_CAPTION : (WS_POPUP | WS_BORDER);
  if (sizable) s.style |= WS_THICKFRAME;
  if (border == 3 || border == 4) s.exStyle |= WS_EX_TOOLWINDOW;
  if (border == 5 || border == 6) s.exStyle |= WS_EX_CLIENTEDGE;
  if (controlBox) s.style |= WS_SYSMENU;
  if (h.intProp(MaxButton)) s.style |= WS_MAXIMIZEBOX;
  if (h.intProp(MinButton)) s.style |= WS_MINIMIZEBOX;
  return s;
}

class Win32Window final : public PrivateControl {
 public:
  using PrivateControl::PrivateControl;
  ~Win32Window() override {
    destroyWindow();
    destroyIcons(bigIcon_, smallIcon_);
  }

  void create(HWND owner) {
    const auto& u = host_.unit();
    std::wstring className = platform::gbkToWide(host_.textProp(ClassName));
    // registerClass registers a name only once per process.
    if (className.empty()) className = L"WTWindow";
    registerClass(className.c_str(), PrivateControl::proc, LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)), nullptr,
                  CS_DBLCLKS, programIcon(GetSystemMetrics(SM_CXICON)), programIcon(GetSystemMetrics(SM_CXSMICON)));
    WindowStyles s = stylesOf(host_);
    // The template sizes are outer sizes at 96 dpi.
    const SIZE outer = outerSizeFor(u.width, u.height, s.style, s.exStyle);
    int left = scaled(u.left), top = scaled(u.top);
    if (host_.intProp(WindowState) == 1) {
      // Centred on the screen.
      left = (GetSystemMetrics(SM_CXSCREEN) - outer.cx) / 2;
      top = (GetSystemMetrics(SM_CYSCREEN) - outer.cy) / 2;
    }
    if (u.disabled()) s.style |= WS_DISABLED;
    attach(CreateWindowExW(s.exStyle, className.c_str(), platform::gbkToWide(host_.textProp(Caption)).c_str(), s.style, left,
                           top, outer.cx, outer.cy, owner, nullptr, GetModuleHandleW(nullptr), nullptr));
    // When creation failed, attach left hwnd_ null; makeWindow then returns nullptr.
    if (!hwnd_) return;
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    setIcons();
    if (host_.intProp(AlwaysOnTop)) backend().setTopMost(handle(), true);
    // A window that cannot move loses the Move item of its system menu.
    if (!host_.intProp(Movable)) DeleteMenu(GetSystemMenu(hwnd_, FALSE), SC_MOVE, MF_BYCOMMAND);
  }

  bool apply(int index) override {
    switch (index) {
      // A caption change can add or remove the caption bar, so it restyles as well.
      case Caption: SetWindowTextW(hwnd_, platform::gbkToWide(host_.textProp(Caption)).c_str()); [[fallthrough]];
      case BorderStyle:
      case ControlBox:
      case MaxButton:
      case MinButton: restyle(); break;
      case BackColor: InvalidateRect(hwnd_, nullptr, TRUE); break;
      case WindowState: {
        const int state = host_.intProp(WindowState);
        // State 2 minimises and 3 maximises; any other value restores.
        ShowWindow(hwnd_, state == 2 ? SW_MINIMIZE : state == 3 ? SW_MAXIMIZE : SW_RESTORE);
        break;
      }
      case Movable:
        // GetSystemMenu with TRUE resets the system menu, bringing Move back before it is removed
        // again if the window still cannot move.
        GetSystemMenu(hwnd_, TRUE);
        if (!host_.intProp(Movable)) DeleteMenu(GetSystemMenu(hwnd_, FALSE), SC_MOVE, MF_BYCOMMAND);
        break;
      case rt::window::Icon: setIcons(); break;
      case AlwaysOnTop: backend().setTopMost(handle(), host_.intProp(AlwaysOnTop) != 0); break;
      default: break;
    }
    return false;
  }

  void setRect(int left, int top, int width, int height) override {
    // The outer size comes from the current styles, so it follows any restyle.
    const SIZE outer = outerSizeFor(width, height, GetWindowLongW(hwnd_, GWL_STYLE), GetWindowLongW(hwnd_, GWL_EXSTYLE));
    SetWindowPos(hwnd_, nullptr, scaled(left), scaled(top), outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void getRect(int& left, int& top, int& width, int& height) const override {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    // The size is converted by layoutSizeFor rather than unscaled, mirroring setRect.
    const SIZE layout = layoutSizeFor(r.right - r.left, r.bottom - r.top, GetWindowLongW(hwnd_, GWL_STYLE),
                                      GetWindowLongW(hwnd_, GWL_EXSTYLE));
    left = unscaled(r.left);
    top = unscaled(r.top);
    width = layout.cx;
    height = layout.cy;
  }
  // Unlike a child control, SW_SHOW also activates the window.
  void setVisible(bool visible) override { ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE); }

  void showWindow(bool activate) override {
    const int state = host_.intProp(WindowState);
    const bool sizable = GetWindowLongW(hwnd_, GWL_STYLE) & WS_THICKFRAME;
    int cmd = activate ? SW_SHOW : SW_SHOWNA;
    if (state == 2) cmd = activate ? SW_SHOWMINIMIZED : SW_SHOWMINNOACTIVE;
    // Only a sizable window is shown maximised; a fixed one with state 3 shows normally, while
    // state 2 minimises in either case.
    if (state == 3 && sizable) cmd = SW_SHOWMAXIMIZED;
    ShowWindow(hwnd_, cmd);
    if (activate) SetForegroundWindow(hwnd_);
  }
  bool isMinimised() const override { return IsIconic(hwnd_) != FALSE; }
  void restore() override { ShowWindow(hwnd_, SW_RESTORE); }
  void activate() override {
    SetForegroundWindow(hwnd_);
    SetActiveWindow(hwnd_);
  }
  int windowState() const override {
    // 2 and 3 are the same values apply reads from WindowState.
    if (IsIconic(hwnd_)) return 2;
    if (IsZoomed(hwnd_)) return 3;
    return 0;
  }

  LRESULT onMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    LRESULT result = 0;
    // Child notifications are served before the window's own messages.
    if (reflectNotification(hwnd_, msg, wParam, lParam, result)) return result;
    switch (msg) {
      case WM_CLOSE:
        // The runtime decides; it may destroy this object, so nothing of it
        // is touched afterwards.
        host_.requestClose();
        return 0;
      case WM_QUERYENDSESSION: {
        auto answer = host_.raiseEvent(1, {}, true);
        // The session may end unless the handler answers 0; no answer allows it.
        return !(answer && *answer == 0);
      }
      case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hwnd_, &r);
        auto colour = colourOf(host_.intProp(BackColor));
        // Returning 1 tells the system the background is erased.
        FillRect(reinterpret_cast<HDC>(wParam), &r, colour ? back_.get(*colour) : GetSysColorBrush(COLOR_BTNFACE));
        return 1;
      }
      case WM_ACTIVATE:
        // The focused control comes back when the window is activated again.
        if (LOWORD(wParam) == WA_INACTIVE) {
          HWND f = GetFocus();
          if (f && IsChild(hwnd_, f)) lastFocus_ = f;
        } else if (lastFocus_ && IsWindow(lastFocus_) && IsChild(hwnd_, lastFocus_)) {
          SetFocus(lastFocus_);
          return 0;
        }
        break;
      case WM_SETFONT: return 0;
      case kComboSelected:
        // lParam carries the combo box that posted the message.
        if (auto* c = Win32Control::fromHwnd(reinterpret_cast<HWND>(lParam))) c->onComboSelected();
        return 0;
      default: break;
    }
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
  }

 private:
  void restyle() {
    WindowStyles s = stylesOf(host_);
    const DWORD keep = WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE;
    // Visibility, disabling and the minimised or maximised state survive the restyle, as does
    // WS_EX_TOPMOST below.
    SetWindowLongW(hwnd_, GWL_STYLE, static_cast<LONG>(s.style | (GetWindowLongW(hwnd_, GWL_STYLE) & keep)));
    const DWORD keepEx = WS_EX_TOPMOST;
    SetWindowLongW(hwnd_, GWL_EXSTYLE, static_cast<LONG>(s.exStyle | (GetWindowLongW(hwnd_, GWL_EXSTYLE) & keepEx)));
    // SWP_FRAMECHANGED makes the system recompute the frame, so the new border shows.
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }

  // Big and small icons from the icon property, else the program's own.
  void setIcons() {
    // Only icons made from the property are kept and destroyed here, after the new ones are set,
    // so the window never holds a destroyed icon.
    HICON oldBig = bigIcon_, oldSmall = smallIcon_;
    const std::string& ico = host_.textProp(rt::window::Icon);
    const int big = GetSystemMetrics(SM_CXICON), small = GetSystemMetrics(SM_CXSMICON);
    bigIcon_ = iconOfIco(ico, big);
    smallIcon_ = iconOfIco(ico, small);
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_ ? bigIcon_ : programIcon(big)));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(smallIcon_ ? smallIcon_ : programIcon(small)));
    destroyIcons(oldBig, oldSmall);
  }
  static void destroyIcons(HICON big, HICON small) {
    if (big) DestroyIcon(big);
    if (small) DestroyIcon(small);
  }

  HICON bigIcon_ = nullptr, smallIcon_ = nullptr;
  HWND lastFocus_ = nullptr;
};

}  // namespace

std::unique_ptr<Win32Control> makeWindow(ControlHost& host, HWND owner) {
  // A failed creation returns nullptr and frees the object.
  auto w = std::make_unique<Win32Window>(host);
  w->create(owner);
  if (!w->hwnd()) return nullptr;
  return w;
}

}  // namespace ui::win32
