// The timer: an FLTK timeout that repeats every interval while it is
// positive. Writing the interval stops the running timer and starts a new one.
#include "ui/fltk/fltk_kinds.h"

#include <algorithm>

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>

namespace ui::fltk {

namespace {

class Timer final : public FltkControl {
 public:
  Timer(FltkBackend& b, ControlHost& h, FltkControl* p, int id) : FltkControl(b, h, p, id) { restart(); }
  ~Timer() override { Fl::remove_timeout(tick, this); }

  bool apply(int index) override {
    if (index == rt::timer::Interval) restart();
    return false;
  }

 private:
  void restart() {
    Fl::remove_timeout(tick, this);
    interval_ = std::max(0, host_.intProp(rt::timer::Interval));
    if (interval_ > 0) Fl::add_timeout(interval_ / 1000.0, tick, this);
  }

  static void tick(void* self) {
    auto* t = static_cast<Timer*>(self);
    // The next period is scheduled first: the handler may destroy the timer.
    Fl::repeat_timeout(t->interval_ / 1000.0, tick, self);
    t->host_.raiseEvent(0);
  }

  int interval_ = 0;
};

}  // namespace

std::unique_ptr<FltkControl> makeTimer(FltkBackend& b, ControlHost& h, FltkControl* parent, int id) {
  return std::make_unique<Timer>(b, h, parent, id);
}

}  // namespace ui::fltk
