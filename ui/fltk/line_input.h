#pragma once
// The single-line input of edit boxes and combo boxes. Drags never reach it
// (the window routes drops to drop targets, so a dropped file's URI is never
// typed into the box); typed and pasted text keeps to the byte limit and the
// case conversion of its box. `onKey` sees keys before the input does.
// `onEdit` hears of every change the user makes to the text.
#include <FL/Fl.H>
#include <FL/Fl_Input.H>

#include <cctype>
#include <functional>
#include <string>

#include "ui/fltk/fltk_style.h"

namespace ui::fltk {

class LineInput final : public Fl_Input {
 public:
  LineInput() : Fl_Input(0, 0, 1, 1) {}

  int maxBytes = 0;        // GBK bytes; 0 = no limit
  int caseConversion = 0;  // 1 lower, 2 upper
  std::function<bool(int key)> onKey;
  std::function<void()> onPush;
  // Called after the user changed the text (typing, pasting, deleting).
  std::function<void()> onEdit;

  int handle(int event) override {
    switch (event) {
      case FL_DND_ENTER:
      case FL_DND_DRAG:
      case FL_DND_LEAVE:
      case FL_DND_RELEASE: return 0;
      case FL_PUSH:
        if (onPush && readonly()) {
          onPush();
          return 1;
        }
        return Fl_Input::handle(event);
      case FL_KEYBOARD:
        if (onKey && onKey(Fl::event_key())) return 1;
        break;
      case FL_PASTE: break;
      default: return Fl_Input::handle(event);
    }
    std::string before = value();
    int pos = position(), mk = mark();
    int used = Fl_Input::handle(event);
    if (before != value()) enforce(before, pos, mk);
    if (before != value() && onEdit) onEdit();
    return used;
  }

 private:
  void enforce(const std::string& before, int pos, int mk) {
    if (maxBytes > 0 && toGbk(value()).size() > static_cast<size_t>(maxBytes)) {
      // Input beyond the limit is refused, as a limited edit control does.
      value(before.c_str());
      position(pos, mk);
      return;
    }
    if (caseConversion != 1 && caseConversion != 2) return;
    std::string s = value();
    for (auto& ch : s) {
      auto u = static_cast<unsigned char>(ch);
      ch = static_cast<char>(caseConversion == 1 ? std::tolower(u) : std::toupper(u));
    }
    int p = position(), m = mark();
    value(s.c_str());
    position(p, m);
  }
};

}  // namespace ui::fltk
