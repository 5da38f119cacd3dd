#pragma once
// The common half of every Win32 control: the window handle bound to its
// component, geometry, visibility, stacking, and the notifications that the
// top-level window hands back to the control they concern.
#include <windows.h>

#include <string>

#include "ui/ui.h"
#include "ui/win32/gdi.h"

namespace ui::win32 {

// Window handles cross the application interface as 32-bit integers; the
// system keeps handles within 32 significant bits, sign-extended.
HWND toHwnd(NativeHandle h);
NativeHandle toHandle(HWND h);

// Private messages. A combo box's selection event is raised from this posted
// message so that the handler already sees the new index.
constexpr UINT kComboSelected = 0xA711;

class Win32Control : public NativeControl {
 public:
  explicit Win32Control(ControlHost& host) : host_(host) {}
  ~Win32Control() override;
  Win32Control(const Win32Control&) = delete;
  Win32Control& operator=(const Win32Control&) = delete;

  // Binds a created window to this object; false (and nothing bound) when
  // creation failed.
  bool attach(HWND hwnd);
  HWND hwnd() const { return hwnd_; }
  ControlHost& host() { return host_; }
  // The control bound to `hwnd`, or to the combo box that owns it (a combo
  // box's edit field and list); nullptr for windows of others.
  static Win32Control* fromHwnd(HWND hwnd);
  // Also answers for `part`, a child window the system made for this control.
  void bindPart(HWND part);

  bool apply(int index) override;
  void setRect(int left, int top, int width, int height) override;
  void getRect(int& left, int& top, int& width, int& height) const override;
  void setVisible(bool visible) override;
  bool isVisible() const override;
  void setEnabled(bool enabled) override;
  bool isEnabled() const override;
  NativeHandle handle() const override { return toHandle(hwnd_); }
  void placeAfter(NativeControl* previous) override;
  bool hasFocus() const override;
  void focus() override;

  // Notifications, reflected by the top-level window (directly or through
  // the group boxes, which forward them).
  virtual void onCommand(int code) { (void)code; }
  virtual LRESULT onNotify(NMHDR& header) { (void)header; return 0; }
  virtual bool onDrawItem(const DRAWITEMSTRUCT& item) { (void)item; return false; }
  // The brush for a WM_CTLCOLOR* message, after setting the DC's colours;
  // nullptr leaves the system's default.
  virtual HBRUSH onCtlColor(HDC dc) { (void)dc; return nullptr; }
  virtual void onComboSelected() {}

 protected:
  // Destroys the window now (a derived control does so before it releases
  // what the window still uses); the destructor does it otherwise.
  void destroyWindow();
  // The font of the component's font property, set on the control.
  void applyFont(int index);
  // Text and background colours from two colour properties (text colour,
  // background colour that may be the default). Returns the brush.
  HBRUSH paintColours(HDC dc, int textIndex, int backIndex, COLORREF defaultBack);

  ControlHost& host_;
  HWND hwnd_ = nullptr;
  OwnedFont font_;
  SolidBrush back_;
};

// Creates a child window for `host` at its template rectangle: hidden,
// disabled from flag bit 1, tab stop from flag bit 2, clipped against its
// siblings (group boxes overlap as pages).
HWND createChild(ControlHost& host, HWND parent, int controlId, const wchar_t* className,
                 DWORD style, DWORD exStyle, const std::wstring& text = {});

// Extended styles of the border table shared by every kind with a border
// property: 0 none, 1 sunken, 2 raised (modal frame), 3 static edge, 4 sunken
// and modal frame, 5 thin line (a plain style bit, returned in `style`).
DWORD borderExStyle(int border, DWORD& style);

// Positions in a control's text: the system counts UTF-16 units, the
// application counts GBK bytes.
int wideOffsetOfByte(const std::string& gbk, int byteOffset);
int byteOffsetOfWide(const std::wstring& wide, int wideOffset);
// Cuts the text of an edit field to its first whole characters that fit in
// `limit` GBK bytes, with the caret after them; nothing for a limit of 0 or a
// text that fits. The system's own limit counts UTF-16 units instead.
void limitToBytes(HWND edit, int limit);

// The text of a window, as the system holds it and as GBK.
std::wstring wideWindowText(HWND hwnd);
std::string windowText(HWND hwnd);

// Handles a notification a parent received for one of its child controls.
// Returns true with `result` set when a control of ours took it.
bool reflectNotification(HWND parent, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

}  // namespace ui::win32
