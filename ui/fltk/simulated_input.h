#pragma once
// User actions delivered to FLTK as its X event loop delivers them: the event
// fields set, then Fl::handle on the window. Coordinates are those of the
// window. Used by the suites and by the screenshot program.
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

#include <string>

namespace ui::fltk {

void moveTo(Fl_Window& window, int x, int y);
void clickAt(Fl_Window& window, int x, int y);
// Clicks a widget at (dx, dy) inside it, its centre by default.
void click(Fl_Widget& w, int dx = -1, int dy = -1);
// Types UTF-8 text into the focused widget, one character per key.
void typeText(Fl_Window& window, const std::string& utf8);
void pressKey(Fl_Window& window, int key, int state = 0);
// Turns the mouse wheel over (x, y) by `lines` (positive: down).
void turnWheel(Fl_Window& window, int x, int y, int lines);

}  // namespace ui::fltk
