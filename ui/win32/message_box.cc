// The message box: MessageBoxW with the caller's flags. The system sizes the
// box by its text and buttons only, so a caption wider than a short text is
// cut in the title bar; the box is widened to hold the whole caption, as far
// as the screen allows. The system breaks lines at blanks only, so a long
// path would make the box as wide as itself, beyond the screen: a run
// without blanks wider than half the screen gets line breaks of its own.
#include <algorithm>
#include <cwchar>
#include <string>

#include "platform/encoding.h"
#include "ui/win32/win32_backend.h"
#include "ui/win32/win32_control.h"

namespace ui::win32 {

namespace {

thread_local HHOOK t_widenHook = nullptr;

// The work area of the monitor that holds `window` (the primary one when
// there is none).
RECT workArea(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &info)) area = info.rcWork;
  return area;
}

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// `text` with a line break put into every run without blanks that is wider
// than `width` pixels in the message font: after the last path separator
// that fits on the line, or else after the last character that fits.
// Everything else is left to the system's own breaking at blanks.
std::wstring withBreaks(const std::wstring& text, int width) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return text;
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  std::wstring out;
  size_t at = 0;
  while (at < text.size()) {
    // A run: up to the next blank or line end.
    size_t end = at;
    while (end < text.size() && !isBlank(text[end]) && text[end] != L'\r' && text[end] != L'\n') ++end;
    while (end - at > 1) {
      int fit = 0;
      SIZE size{};
      const int length = static_cast<int>(end - at);
      if (!GetTextExtentExPointW(dc, text.data() + at, length, width, &fit, nullptr, &size) ||
          size.cx <= width)
        break;
      size_t cut = static_cast<size_t>(std::clamp(fit, 1, length - 1));
      // Never between the halves of a surrogate pair.
      if (cut > 1 && text[at + cut] >= 0xDC00 && text[at + cut] <= 0xDFFF) --cut;
      for (size_t k = cut; k > cut / 2; --k)
        if (text[at + k - 1] == L'\\' || text[at + k - 1] == L'/') {
          cut = k;
          break;
        }
      out.append(text, at, cut);
      out += L"\r\n";
      at += cut;
    }
    out.append(text, at, end - at);
    at = end;
    while (at < text.size() && (isBlank(text[at]) || text[at] == L'\r' || text[at] == L'\n')) out += text[at++];
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return out;
}

// The outer width that shows `box`'s whole caption: the text in the
// caption font, the close button, the frame and some room on both sides.
int widthForCaption(HWND box) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return 0;
  std::wstring caption(static_cast<size_t>(GetWindowTextLengthW(box)) + 1, L'\0');
  caption.resize(static_cast<size_t>(GetWindowTextW(box, caption.data(), static_cast<int>(caption.size()))));
  HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
  HDC dc = GetDC(box);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(box, dc);
  DeleteObject(font);
  return size.cx + 2 * metrics.iCaptionWidth + 2 * GetSystemMetrics(SM_CXFIXEDFRAME) + 2 * metrics.iCaptionHeight;
}

constexpr wchar_t kBoxProcProperty[] = L"MuxbriskMessageBoxProc";

// The box's window procedure while it lives: every move or resize, the
// system's own included, keeps it wholly on the screen's work area.
LRESULT CALLBACK keepOnScreen(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto boxProc = reinterpret_cast<WNDPROC>(GetPropW(box, kBoxProcProperty));
  if (message == WM_WINDOWPOSCHANGING) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    RECT r{};
    GetWindowRect(box, &r);
    const RECT area = workArea(box);
    int x = pos->flags & SWP_NOMOVE ? r.left : pos->x, y = pos->flags & SWP_NOMOVE ? r.top : pos->y;
    int cx = pos->flags & SWP_NOSIZE ? r.right - r.left : pos->cx;
    const int cy = pos->flags & SWP_NOSIZE ? r.bottom - r.top : pos->cy;
    const int width = std::min(cx, static_cast<int>(area.right - area.left));
    const int left = std::max(static_cast<int>(area.left), std::min(x, static_cast<int>(area.right) - width));
    const int top = std::max(static_cast<int>(area.top), std::min(y, static_cast<int>(area.bottom) - cy));
    if (width != cx) {
      pos->cx = width;
      pos->cy = cy;
      pos->flags &= ~SWP_NOSIZE;
    }
    if (left != x || top != y) {
      pos->x = left;
      pos->y = top;
      pos->flags &= ~SWP_NOMOVE;
    }
  }
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(boxProc));
    RemovePropW(box, kBoxProcProperty);
  }
  return CallWindowProcW(boxProc, box, message, wParam, lParam);
}

// Widens the message box when it is first activated, before it is shown,
// keeping it centred where it was and its contents centred in it, or
// narrows it to the screen when it is wider; from then on it stays wholly on
// the screen.
LRESULT CALLBACK widenForCaption(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wParam);
    wchar_t className[8] = {};
    GetClassNameW(box, className, 8);
    if (std::wcscmp(className, L"#32770") == 0) {
      SetPropW(box, kBoxProcProperty, reinterpret_cast<HANDLE>(GetWindowLongPtrW(box, GWLP_WNDPROC)));
      SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(keepOnScreen));
      RECT r{};
      GetWindowRect(box, &r);
      const RECT area = workArea(box);
      // A caption too long for the screen is cut in the title bar instead,
      // and a box that the system made wider than the screen for it is
      // narrowed to the screen.
      const int areaWidth = static_cast<int>(area.right - area.left), width = static_cast<int>(r.right - r.left);
      int extra = std::min(widthForCaption(box), areaWidth) - width;
      if (width > areaWidth) extra = areaWidth - width;
      if (extra != 0 && (extra > 0 || width > areaWidth)) {
        SetWindowPos(box, nullptr, r.left - extra / 2, r.top, r.right - r.left + extra, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
          // Narrowed, the icon and the text keep their place at the left
          // and only the buttons move, to stay centred.
          wchar_t kind[8] = {};
          GetClassNameW(child, kind, 8);
          if (extra < 0 && _wcsicmp(kind, L"Button") != 0) continue;
          RECT c{};
          GetWindowRect(child, &c);
          MapWindowPoints(HWND_DESKTOP, box, reinterpret_cast<POINT*>(&c), 2);
          SetWindowPos(child, nullptr, c.left + extra / 2, c.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
      }
      // Wholly on the screen, as near its place as it can be.
      GetWindowRect(box, &r);
      SetWindowPos(box, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      // One box per call: the hook is done.
      UnhookWindowsHookEx(t_widenHook);
      t_widenHook = nullptr;
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

int Win32Backend::messageBox(const MessageBoxRequest& request) {
  t_widenHook = SetWindowsHookExW(WH_CBT, widenForCaption, nullptr, GetCurrentThreadId());
  const RECT area = workArea(toHwnd(request.parent));
  const std::wstring text = withBreaks(platform::gbkToWide(request.text), std::max(200L, (area.right - area.left) / 2));
  const int answer =
      MessageBoxW(toHwnd(request.parent), text.c_str(), platform::gbkToWide(request.caption).c_str(), request.flags);
  if (t_widenHook) UnhookWindowsHookEx(t_widenHook);
  t_widenHook = nullptr;
  return answer;
}

}  // namespace ui::win32
