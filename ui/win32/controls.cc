// The native control of each component kind.
#include "ui/win32/controls.h"

#include "ui/win32/dpi.h"
#include "ui/win32/win32_backend.h"

namespace ui::win32 {

// Subclasses that do not override this get default window handling.
LRESULT PrivateControl::onMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

// The handle check also sends a message to default handling when the object found is bound to a
// different window.
LRESULT CALLBACK PrivateControl::proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages that arrive while the window is being created, before the
  // object is bound, get the default treatment.
  if (auto* c = static_cast<PrivateControl*>(Win32Control::fromHwnd(hwnd)); c && c->hwnd() == hwnd)
    return c->onMessage(msg, wParam, lParam);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND createHiddenChild(ControlHost& host, HWND parent, int controlId, WNDPROC proc, const wchar_t* className) {
  registerClass(className, proc, nullptr, nullptr, 0);
  const auto& u = host.unit();
  // WS_VISIBLE is not set, so the window stays hidden; its rectangle is the unit's, scaled.
  return CreateWindowExW(0, className, L"", WS_CHILD, scaled(u.left), scaled(u.top), scaled(u.width), scaled(u.height),
                         parent,
                         reinterpret_cast<HMENU>(static_cast<intptr_t>(controlId)), GetModuleHandleW(nullptr),
                         nullptr);
}

// The class is registered on each call before the window is made, and attach() failing gives
// nullptr.
std::unique_ptr<Win32Control> makeInvisible(ControlHost& host, HWND parent, int controlId) {
  auto c = std::make_unique<InvisibleControl>(host);
  if (!c->attach(createHiddenChild(host, parent, controlId, PrivateControl::proc, L"MuxbriskInvisible")))
    return nullptr;
  return c;
}

std::unique_ptr<Win32Control> makeControl(ControlHost& host, HWND parent, int controlId) {
  switch (host.kind()) {
    case rt::Kind::EditBox: return makeEditBox(host, parent, controlId);
    case rt::Kind::ComboBox: return makeComboBox(host, parent, controlId);
    case rt::Kind::Button: return makeButton(host, parent, controlId);
    case rt::Kind::CheckBox: return makeCheckBox(host, parent, controlId);
    case rt::Kind::Label: return makeLabel(host, parent, controlId);
    case rt::Kind::GroupBox: return makeGroupBox(host, parent, controlId);
    case rt::Kind::ProcessBar: return makeProcessBar(host, parent, controlId);
    case rt::Kind::PicBtn: return makePicButton(host, parent, controlId);
    case rt::Kind::Timer: return makeTimer(host, parent, controlId);
    case rt::Kind::CommonDlg:
    case rt::Kind::DropTarget: return makeInvisible(host, parent, controlId);
    // Top-level windows are made by makeWindow(), so the Window kind has no child control here.
    case rt::Kind::Window: return nullptr;
  }
  // This is reached only for a kind value outside the listed cases.
  return nullptr;
}

}  // namespace ui::win32
