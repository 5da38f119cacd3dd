/*
 * Converts between layout pixels at 96 dpi and screen pixels at the system dpi using MulDiv, which
 * rounds to the nearest. Outer window sizes are converted by scaling the client part and adding
 * back the frame that AdjustWindowRectEx reports for the style.
 */
#include "ui/win32/dpi.h"

namespace ui::win32 {

namespace {

constexpr int kLayoutDpi = 96;

SIZE frameOf(DWORD style, DWORD exStyle) {
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  return {r.right - r.left, r.bottom - r.top};
}

}  // namespace

int systemDpi() {
  // Worked out on the first call only; falls back to 96 when there is no screen DC or when it
  // reports a non-positive value.
  static const int dpi = [] {
    HDC screen = GetDC(nullptr);
    const int d = screen ? GetDeviceCaps(screen, LOGPIXELSY) : kLayoutDpi;
    if (screen) ReleaseDC(nullptr, screen);
    return d > 0 ? d : kLayoutDpi;
  }();
  return dpi;
}

int scaled(int layoutPixels) { return MulDiv(layoutPixels, systemDpi(), kLayoutDpi); }

int unscaled(int screenPixels) { return MulDiv(screenPixels, kLayoutDpi, systemDpi()); }

SIZE outerSizeFor(int layoutWidth, int layoutHeight, DWORD style, DWORD exStyle) {
  const SIZE frame = frameOf(style, exStyle);
  return {scaled(layoutWidth - unscaled(frame.cx)) + frame.cx, scaled(layoutHeight - unscaled(frame.cy)) + frame.cy};
}

SIZE layoutSizeFor(int outerWidth, int outerHeight, DWORD style, DWORD exStyle) {
  const SIZE frame = frameOf(style, exStyle);
  return {unscaled(outerWidth - frame.cx) + unscaled(frame.cx), unscaled(outerHeight - frame.cy) + unscaled(frame.cy)};
}

}  // namespace ui::win32
