#pragma once
// The native control of each component kind, one file per kind.
#include <windows.h>

#include <memory>
#include <string>

#include "ui/win32/win32_control.h"

namespace ui::win32 {

// The top-level window of a `window` unit, owned by `owner` (may be null).
std::unique_ptr<Win32Control> makeWindow(ControlHost& host, HWND owner);
// The control of a component, a child of `parent`; nullptr when it cannot
// be created.
std::unique_ptr<Win32Control> makeControl(ControlHost& host, HWND parent, int controlId);

std::unique_ptr<Win32Control> makeEditBox(ControlHost& host, HWND parent, int controlId);
std::unique_ptr<Win32Control> makeComboBox(ControlHost& host, HWND parent, int controlId);
std::unique_ptr<Win32Control> makeButton(ControlHost& host, HWND parent, int controlId);
std::unique_ptr<Win32Control> makeCheckBox(ControlHost& host, HWND parent, int controlId);
std::unique_ptr<Win32Control> makeLabel(ControlHost& host, HWND parent, int controlId);
std::unique_ptr<Win32Control> makeGroupBox(ControlHost& host, HWND parent, int controlId);
std::unique_ptr<Win32Control> makeProcessBar(ControlHost& host, HWND parent, int controlId);
std::unique_ptr<Win32Control> makePicButton(ControlHost& host, HWND parent, int controlId);
std::unique_ptr<Win32Control> makeTimer(ControlHost& host, HWND parent, int controlId);
// The kinds without a face at run time (common dialog, drop target) keep a
// hidden window of their own, so that they have a handle like the others.
std::unique_ptr<Win32Control> makeInvisible(ControlHost& host, HWND parent, int controlId);

// Button styles for the alignment picks: horizontal 0 left, 1 centre, 2
// right; vertical 0 top, 1 centre, 2 bottom.
DWORD buttonAlignStyle(int horizontal, int vertical);
// Shows `bytes` (a picture, or nothing) on a BUTTON control as its bitmap;
// `owned` keeps the bitmap until it is replaced or the control goes.
void setButtonPicture(HWND button, const std::string& bytes, HBITMAP& owned);

// A hidden child window of the private class every invisible kind uses.
HWND createHiddenChild(ControlHost& host, HWND parent, int controlId, WNDPROC proc, const wchar_t* className);

// Owner-drawn private controls of one class share this window procedure: it
// sends each message to the control object's onMessage().
class PrivateControl : public Win32Control {
 public:
  using Win32Control::Win32Control;
  virtual LRESULT onMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

// An invisible kind stays hidden whatever its Visible property says; the
// property still reads back as written.
class InvisibleControl : public PrivateControl {
 public:
  using PrivateControl::PrivateControl;
  void setVisible(bool visible) override { visible_ = visible; }
  bool isVisible() const override { return visible_; }

 private:
  bool visible_ = false;
};

}  // namespace ui::win32
