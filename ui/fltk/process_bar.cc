// The process bar. The range shown is (smaller, larger) of the two limits
// and the position is clamped into it; the stored values stay as written.
#include "ui/fltk/fltk_kinds.h"
#include "ui/fltk/fltk_style.h"

#include <algorithm>

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

namespace ui::fltk {

namespace {

using namespace rt::processbar;

class BarWidget final : public Fl_Widget {
 public:
  BarWidget() : Fl_Widget(0, 0, 1, 1) {}
  Fl_Boxtype border = FL_FLAT_BOX;
  bool vertical = false;
  double fraction = 0;

  void draw() override {
    draw_box(border, fl_rgb_color(230, 230, 230));
    int bx = x() + Fl::box_dx(border), by = y() + Fl::box_dy(border);
    int bw = w() - Fl::box_dw(border), bh = h() - Fl::box_dh(border);
    fl_color(active_r() ? fl_rgb_color(6, 176, 37) : sys(syscolour::kShadow));
    if (vertical) {
      int fh = static_cast<int>(bh * fraction + 0.5);
      fl_rectf(bx, by + bh - fh, bw, fh);
    } else {
      fl_rectf(bx, by, static_cast<int>(bw * fraction + 0.5), bh);
    }
  }

  int handle(int) override { return 0; }
};

class ProcessBar final : public FltkControl {
 public:
  ProcessBar(FltkBackend& b, ControlHost& h, FltkControl* p, int id) : FltkControl(b, h, p, id) {
    bar_ = new BarWidget;
    attach(bar_);
    bar_->clear_visible_focus();
    update();
  }

  bool apply(int) override {
    update();
    return false;
  }

 private:
  void update() {
    int a = host_.intProp(Minimum), b = host_.intProp(Maximum);
    int lo = std::min(a, b), hi = std::max(a, b);
    int shown = std::clamp(host_.intProp(Position), lo, hi);
    bar_->fraction = hi > lo ? static_cast<double>(shown - lo) / (hi - lo) : 0.0;
    bar_->border = borderBox(host_.intProp(BorderStyle));
    bar_->vertical = host_.intProp(Vertical) != 0;
    bar_->redraw();
  }

  BarWidget* bar_;
};

}  // namespace

std::unique_ptr<FltkControl> makeProcessBar(FltkBackend& b, ControlHost& h, FltkControl* parent, int id) {
  return std::make_unique<ProcessBar>(b, h, parent, id);
}

}  // namespace ui::fltk
