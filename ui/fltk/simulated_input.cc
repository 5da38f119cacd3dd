/*
 * Drives FLTK with made-up user input by filling in Fl's event fields and then calling Fl::handle
 * on the window. The pointer position is written both relative to the window and relative to the
 * root (window origin plus x, y). clickAt moves the pointer first, then sends a left-button press
 * and release at the same point. typeText sends one FL_KEYBOARD per UTF-8 character. turnWheel
 * moves the pointer, then sends one wheel event. After each event the button state, wheel delta or
 * text is cleared, so a later event does not inherit it.
 */
#include "ui/fltk/simulated_input.h"

#include <string>

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>

namespace ui::fltk {

namespace {

void setPointer(Fl_Window& window, int x, int y) {
  Fl::e_x = x;
  Fl::e_y = y;
  Fl::e_x_root = window.x() + x;
  Fl::e_y_root = window.y() + y;
}

}  // namespace

void moveTo(Fl_Window& window, int x, int y) {
  setPointer(window, x, y);
  Fl::e_state = 0;
  Fl::handle(FL_MOVE, &window);
}

void clickAt(Fl_Window& window, int x, int y) {
  moveTo(window, x, y);
  // The pointer is written again before the press and again before the release, so each event
  // carries the same point whatever the earlier handling left in the fields.
  setPointer(window, x, y);
  Fl::e_keysym = FL_Button + 1;
  Fl::e_state = FL_BUTTON1;
  Fl::e_clicks = 0;
  Fl::e_is_click = 1;
  Fl::handle(FL_PUSH, &window);
  setPointer(window, x, y);
  Fl::e_state = 0;
  Fl::handle(FL_RELEASE, &window);
}

void click(Fl_Widget& w, int dx, int dy) {
  // A negative offset aims at the middle of the widget: a 100x30 widget at (10, 20) is clicked at
  // (60, 35).
  if (Fl_Window* win = w.window()) clickAt(*win, w.x() + (dx < 0 ? w.w() / 2 : dx), w.y() + (dy < 0 ? w.h() / 2 : dy));
}

void typeText(Fl_Window& window, const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    size_t n = 1;
    auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the character: 0xF0 and up means 4 bytes, 0xE0 means 3,
    // 0xC0 means 2, anything lower means 1. So "é" (0xC3 0xA9) goes out as a single 2-byte piece.
    if (lead >= 0xF0) n = 4;
    else if (lead >= 0xE0) n = 3;
    else if (lead >= 0xC0) n = 2;
    std::string piece = text.substr(i, n);
    i += n;
    // Only single-byte characters carry a keysym; a multi-byte character reaches the widget
    // through e_text alone.
    Fl::e_keysym = n == 1 ? lead : 0;
    Fl::e_state = 0;
    Fl::e_text = piece.data();
    Fl::e_length = static_cast<int>(piece.size());
    Fl::handle(FL_KEYBOARD, &window);
  }
  // During the loop e_text points into `piece`, which is destroyed after each pass, so it is
  // pointed at a literal once the loop ends.
  Fl::e_text = const_cast<char*>("");
  Fl::e_length = 0;
}

void pressKey(Fl_Window& window, int key, int state) {
  static char none[1] = {0};
  Fl::e_keysym = key;
  Fl::e_state = state;
  Fl::e_text = none;
  Fl::e_length = 0;
  Fl::handle(FL_KEYBOARD, &window);
  Fl::e_state = 0;
}

void turnWheel(Fl_Window& window, int x, int y, int lines) {
  moveTo(window, x, y);
  Fl::e_dx = 0;
  Fl::e_dy = lines;
  Fl::handle(FL_MOUSEWHEEL, &window);
  Fl::e_dy = 0;
}

}  // namespace ui::fltk
