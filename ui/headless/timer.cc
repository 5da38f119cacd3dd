/*
 * Raises event 0 each time the backend clock reaches the due time; restart recomputes that time
 * from Interval, and an Interval of zero or less leaves the timer stopped with due -1.
 */
#include "ui/headless/headless_backend.h"
#include "ui/headless/kinds.h"

namespace ui::headless {

HeadlessTimer::HeadlessTimer(HeadlessBackend& b, ControlHost& h, HeadlessControl* p, int id)
    : HeadlessControl(b, h, p, id) {
  restart();
}

bool HeadlessTimer::apply(int index) {
  if (index == rt::timer::Interval) restart();
  return false;
}

void HeadlessTimer::restart() {
  interval_ = host_.intProp(rt::timer::Interval);
  due_ = interval_ > 0 ? backend_.now() + interval_ : -1;
}

bool HeadlessTimer::fireIfDue(int64_t now) {
  if (due_ < 0 || due_ > now) return false;
  // Stepping from the old due time keeps the schedule. With due 100, interval 50 and now 220, it
  // fires and sets due to 150, so the next call fires again.
  due_ += interval_;
  host_.raiseEvent(0);
  return true;
}

}  // namespace ui::headless
