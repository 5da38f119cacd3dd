// The Tab key in our windows: the focus moves through the visible, enabled
// tab stops in the order a person reads the window, also out of a
// multi-line box (which would keep the key for itself), and never to a
// control that a page stacked above it hides.
#include <vector>

#include "ui/win32/controls.h"
#include "ui/win32/win32_backend.h"

namespace ui::win32 {

namespace {

RECT clientRectIn(HWND hwnd, HWND root) {
  RECT r;
  GetWindowRect(hwnd, &r);
  MapWindowPoints(nullptr, root, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool isGroupBox(HWND hwnd) {
  Win32Control* c = Win32Control::fromHwnd(hwnd);
  return c && c->hwnd() == hwnd && c->host().kind() == rt::Kind::GroupBox;
}

// Whether a visible group box stacked above the control, at its own level
// or its parents', covers the part of it that its parents leave showing.
bool coveredByGroupAbove(HWND hwnd, HWND root) {
  RECT part = clientRectIn(hwnd, root);
  for (HWND up = GetParent(hwnd); up && up != root; up = GetParent(up)) {
    RECT p = clientRectIn(up, root);
    if (!IntersectRect(&part, &part, &p)) return true;
  }
  for (HWND level = hwnd; level && level != root; level = GetParent(level)) {
    for (HWND above = GetWindow(level, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
      if (!IsWindowVisible(above) || !isGroupBox(above)) continue;
      RECT a = clientRectIn(above, root), both;
      if (IntersectRect(&both, &part, &a) && EqualRect(&both, &part)) return true;
    }
  }
  return false;
}

struct Stops {
  HWND root;
  std::vector<HWND> windows;
  std::vector<ClientRect> rects;
};

BOOL CALLBACK collect(HWND hwnd, LPARAM param) {
  auto& stops = *reinterpret_cast<Stops*>(param);
  Win32Control* c = Win32Control::fromHwnd(hwnd);
  // Parts of a control (a combo box's edit field) are reached through it.
  if (!c || c->hwnd() != hwnd) return TRUE;
  if (!(GetWindowLongW(hwnd, GWL_STYLE) & WS_TABSTOP) || !IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd) ||
      coveredByGroupAbove(hwnd, stops.root))
    return TRUE;
  RECT r = clientRectIn(hwnd, stops.root);
  stops.windows.push_back(hwnd);
  stops.rects.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
  return TRUE;
}

}  // namespace

bool moveFocusByTab(HWND root, bool backwards) {
  Stops stops{root, {}, {}};
  EnumChildWindows(root, collect, reinterpret_cast<LPARAM>(&stops));
  std::vector<HWND> order;
  for (size_t i : readingOrder(stops.rects)) order.push_back(stops.windows[i]);
  const auto n = static_cast<int>(order.size());
  if (n == 0) return false;
  int current = -1;
  HWND focus = GetFocus();
  for (int i = 0; i < n; ++i)
    if (focus && (focus == order[static_cast<size_t>(i)] || IsChild(order[static_cast<size_t>(i)], focus))) current = i;
  int next = current < 0 ? (backwards ? n - 1 : 0) : ((current + (backwards ? -1 : 1)) % n + n) % n;
  SetFocus(order[static_cast<size_t>(next)]);
  // As the dialog manager does: a text field reached with Tab has all its
  // text selected.
  HWND now = GetFocus();
  if (now && (SendMessageW(now, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)) SendMessageW(now, EM_SETSEL, 0, -1);
  return true;
}

}  // namespace ui::win32
