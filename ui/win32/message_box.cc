// The message box: MessageBoxW with the caller's flags. The system sizes the
// box by its text and buttons only, so a caption wider than a short text is
// cut in the title bar; the box is widened to hold the whole caption.
#include <cwchar>

#include "platform/encoding.h"
#include "ui/win32/win32_backend.h"
#include "ui/win32/win32_control.h"

namespace ui::win32 {

namespace {

thread_local HHOOK t_widenHook = nullptr;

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

// Widens the message box when it is first activated, before it is shown,
// keeping it centred where it was and its contents centred in it.
LRESULT CALLBACK widenForCaption(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wParam);
    wchar_t className[8] = {};
    GetClassNameW(box, className, 8);
    if (std::wcscmp(className, L"#32770") == 0) {
      RECT r{};
      GetWindowRect(box, &r);
      const int extra = widthForCaption(box) - (r.right - r.left);
      if (extra > 0) {
        SetWindowPos(box, nullptr, r.left - extra / 2, r.top, r.right - r.left + extra, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
          RECT c{};
          GetWindowRect(child, &c);
          MapWindowPoints(HWND_DESKTOP, box, reinterpret_cast<POINT*>(&c), 2);
          SetWindowPos(child, nullptr, c.left + extra / 2, c.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
      }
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
  const int answer = MessageBoxW(toHwnd(request.parent), platform::gbkToWide(request.text).c_str(),
                                 platform::gbkToWide(request.caption).c_str(), request.flags);
  if (t_widenHook) UnhookWindowsHookEx(t_widenHook);
  t_widenHook = nullptr;
  return answer;
}

}  // namespace ui::win32
