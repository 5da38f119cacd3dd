#pragma once
// The layouts are in pixels of a 96 dpi screen. On a screen set to more
// (125 %, 150 %, 200 %: 120, 144, 192 dpi) every rectangle and font is
// scaled by the system's dpi, as the system scales its own frames, check
// boxes and scroll bars for a program that declares itself dpi aware (the
// manifest does): the window keeps its proportions and nothing is cut.
#include <windows.h>

namespace ui::win32 {

// The system's dpi (LOGPIXELSY of the screen), read once.
int systemDpi();

// Layout pixels to screen pixels, and back; rounded to the nearest.
int scaled(int layoutPixels);
int unscaled(int screenPixels);

// A top-level window's outer size on this screen for a layout's outer size:
// the layout's client area (its outer size less the frame the style gives
// at 96 dpi) scaled, plus the frame the style gives here. At 96 dpi it is
// the layout's size.
SIZE outerSizeFor(int layoutWidth, int layoutHeight, DWORD style, DWORD exStyle);
// The layout's outer size for a window's outer size on this screen.
SIZE layoutSizeFor(int outerWidth, int outerHeight, DWORD style, DWORD exStyle);

}  // namespace ui::win32
