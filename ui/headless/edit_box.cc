/*
 * Simulates an edit box whose live text starts from the stored Content; applying Content
 * overwrites typed text, and typing obeys read-only mode and the byte length limit.
 */
#include "ui/headless/kinds.h"

namespace ui::headless {

HeadlessEditBox::HeadlessEditBox(HeadlessBackend& b, ControlHost& h, HeadlessControl* p, int id)
    : HeadlessControl(b, h, p, id), text_(h.textProp(rt::edit::Content)) {}

bool HeadlessEditBox::apply(int index) {
  if (index == rt::edit::Content) text_ = host_.textProp(index);
  return false;
}

std::optional<rt::PropValue> HeadlessEditBox::read(int index) {
  if (index == rt::edit::Content) return text_;
  return std::nullopt;
}

// InputMode 1 makes the box refuse typing.
bool HeadlessEditBox::readOnly() const { return host_.intProp(rt::edit::InputMode) == 1; }

bool HeadlessEditBox::type(const std::string& text) {
  if (!isVisible() || !isEnabled() || readOnly()) return false;
  int limit = host_.intProp(rt::edit::MaxLength);
  // As in the combo box, the limit counts bytes and 0 means none.
  text_ = limit > 0 && text.size() > static_cast<size_t>(limit) ? text.substr(0, limit) : text;
  return true;
}

}  // namespace ui::headless
