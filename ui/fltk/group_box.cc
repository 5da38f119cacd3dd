// The group box: an etched frame with the caption in its top edge, and the
// parent of the components placed on it, so that moving or hiding it moves
// or hides them. It paints its whole area, so a child that is hidden leaves
// nothing behind, and it hides what lies below it: one page over another.
#include "ui/fltk/fltk_kinds.h"
#include "ui/fltk/fltk_style.h"

#include <algorithm>

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

namespace ui::fltk {

namespace {

using namespace rt::group;

class GroupWidget final : public Fl_Group {
 public:
  GroupWidget() : Fl_Group(0, 0, 1, 1) {
    end();
    resizable(nullptr);
    // A filled box type: FLTK repaints this group when a child is hidden.
    box(FL_FLAT_BOX);
    clear_visible_focus();
  }
  std::string text;  // UTF-8
  FontChoice font;
  Fl_Color textColour = FL_BLACK;
  int align = 0;

  void draw() override {
    damageSiblingsAbove(*this);
    if (damage() & ~FL_DAMAGE_CHILD) {
      fl_color(color());
      fl_rectf(x(), y(), w(), h());
      // The frame starts half a text line down, with or without a caption.
      fl_font(font.face, font.size);
      int lineHeight = fl_height();
      int top = lineHeight / 2;
      drawEtchedFrame(x(), y() + top, w(), h() - top);
      if (!text.empty()) {
        int tw = static_cast<int>(fl_width(text.c_str())) + 4;
        int tx = x() + 8;
        if (align == 1) tx = x() + (w() - tw) / 2;
        if (align == 2) tx = x() + w() - 8 - tw;
        fl_color(color());
        fl_rectf(tx, y(), tw, lineHeight);
        fl_color(active_r() ? textColour : sys(syscolour::kGrayText));
        fl_draw(text.c_str(), tx + 2, y() + fl_height() - fl_descent());
      }
    }
    draw_children();
  }

  int handle(int event) override {
    // Keys the children leave go on to the window, which tabs in reading
    // order; FLTK's own navigation inside the group is not wanted.
    if (event == FL_KEYBOARD) return 0;
    int used = Fl_Group::handle(event);
    // The group is opaque: a click or a turn of the wheel on it reaches no
    // component stacked below it (a page hidden under another).
    if (!used && (event == FL_PUSH || event == FL_MOUSEWHEEL) && Fl::event_inside(this)) return 1;
    return used;
  }
};

class GroupBox final : public FltkControl {
 public:
  GroupBox(FltkBackend& b, ControlHost& h, FltkControl* p, int id) : FltkControl(b, h, p, id) {
    group_ = new GroupWidget;
    attach(group_);
    style();
  }

  bool apply(int) override {
    style();
    return false;
  }

  Fl_Group* childGroup() const override { return group_; }

 private:
  void style() {
    const std::string& caption = host_.textProp(Caption);
    group_->text = toUtf8(caption);
    group_->font = chooseFont(host_.fontProp(rt::group::Font), caption);
    group_->textColour = colourOf(host_.intProp(TextColor), FL_BLACK);
    group_->color(colourOf(host_.intProp(BackColor), sys(syscolour::kFace)));
    group_->align = std::clamp(host_.intProp(CaptionAlign), 0, 2);
    group_->redraw();
  }

  GroupWidget* group_;
};

}  // namespace

std::unique_ptr<FltkControl> makeGroupBox(FltkBackend& b, ControlHost& h, FltkControl* parent, int id) {
  return std::make_unique<GroupBox>(b, h, parent, id);
}

}  // namespace ui::fltk
