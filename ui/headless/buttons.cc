// Push buttons, check boxes and picture buttons.
#include "ui/headless/kinds.h"

namespace ui::headless {

// A hidden control (or one with a hidden ancestor) or a disabled one refuses. Event 0 is raised
// through the host before click returns.
bool HeadlessButton::click() {
  if (!isVisible() || !isEnabled()) return false;
  host_.raiseEvent(0);
  return true;
}

// Any nonzero stored Checked starts the box ticked (1); the indeterminate state 2 never comes from
// the property.
HeadlessCheckBox::HeadlessCheckBox(HeadlessBackend& b, ControlHost& h, HeadlessControl* p, int id)
    : HeadlessControl(b, h, p, id), state(h.intProp(rt::check::Checked) ? 1 : 0) {}

bool HeadlessCheckBox::apply(int index) {
  // Applying Checked overwrites the live tick; other indexes are ignored.
  if (index == rt::check::Checked) state = host_.intProp(index) ? 1 : 0;
  return false;
}

std::optional<rt::PropValue> HeadlessCheckBox::read(int index) {
  // Only the fully ticked state reads as checked.
  if (index == rt::check::Checked) return static_cast<int32_t>(state == 1);
  return std::nullopt;
}

bool HeadlessCheckBox::click() {
  if (!isVisible() || !isEnabled()) return false;
  // An automatic check box: the tick changes first, then the click event.
  state = state == 1 ? 0 : 1;
  host_.raiseEvent(0);
  return true;
}

HeadlessPicButton::HeadlessPicButton(HeadlessBackend& b, ControlHost& h, HeadlessControl* p, int id)
    : HeadlessControl(b, h, p, id), checked_(h.intProp(rt::picbtn::Checked) != 0) {}

bool HeadlessPicButton::apply(int index) {
  if (index == rt::picbtn::Checked) checked_ = host_.intProp(index) != 0;
  return false;
}

std::optional<rt::PropValue> HeadlessPicButton::read(int index) {
  if (index == rt::picbtn::Checked) return static_cast<int32_t>(checked_);
  return std::nullopt;
}

bool HeadlessPicButton::click() {
  if (!isVisible() || !isEnabled()) return false;
  // Only ButtonType 1 toggles the checked state; other types raise the event without changing it.
  if (host_.intProp(rt::picbtn::ButtonType) == 1) checked_ = !checked_;
  host_.raiseEvent(0);
  return true;
}

}  // namespace ui::headless
