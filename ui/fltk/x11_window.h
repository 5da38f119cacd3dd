#pragma once
// What FLTK 1.3 does not say to the window manager: keep above, activate,
// the frame's buttons, the taskbar entry, the owner and maximising. Each call
// acts on a shown window; without a window manager the state is written to
// the window's own properties and the window is raised or focused directly.
#include <FL/Fl_Window.H>

namespace ui::fltk::x11 {

bool windowManagerRunning();

// _NET_WM_STATE_ABOVE.
void setAbove(Fl_Window& window, bool on);
// Raises the window and gives it the input focus (_NET_ACTIVE_WINDOW).
void activate(Fl_Window& window);

struct FrameFunctions {
  bool decorated = true;  // border and caption bar
  bool resize = false, move = true, minimise = true, maximise = false, close = true;
};
// _MOTIF_WM_HINTS: which frame buttons and commands the window has.
void setFrameFunctions(Fl_Window& window, const FrameFunctions& f);
// _NET_WM_STATE_SKIP_TASKBAR.
void setSkipTaskbar(Fl_Window& window, bool on);
// WM_TRANSIENT_FOR: an owned window stays with its owner.
void setOwner(Fl_Window& window, Fl_Window& owner);
// _NET_WM_STATE_MAXIMIZED_VERT and _HORZ.
void setMaximised(Fl_Window& window, bool on);

}  // namespace ui::fltk::x11
