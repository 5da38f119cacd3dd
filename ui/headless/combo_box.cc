/*
 * Simulates a combo box that keeps its items, per-item data, current index and edit text apart
 * from the stored properties. Properties applied by the host replace that state. comboAdd and
 * comboClear change it and report the new list back through noteProp. type and pick stand for the
 * user's actions. After construction, apply and pick, the current index lies in -1 to size-1.
 */
#include "ui/headless/kinds.h"

#include <algorithm>

namespace ui::headless {

HeadlessComboBox::HeadlessComboBox(HeadlessBackend& b, ControlHost& h, HeadlessControl* p, int id)
    : HeadlessControl(b, h, p, id),
      items_(h.itemsProp(rt::combo::Items)),
      data_(items_.size(), 0),
      text_(h.textProp(rt::combo::Content)) {
  // The stored index is clamped into the list at creation.
  current_ = std::clamp(h.intProp(rt::combo::CurrentIndex), -1, static_cast<int>(items_.size()) - 1);
  if (current_ >= 0) text_ = items_[static_cast<size_t>(current_)];
}

bool HeadlessComboBox::apply(int index) {
  switch (index) {
    case rt::combo::Items:
      items_ = host_.itemsProp(index);
      // A new list drops the selection and zeroes per-item data but keeps the edit text.
      data_.assign(items_.size(), 0);
      current_ = -1;
      break;
    case rt::combo::CurrentIndex:
      current_ = std::clamp(host_.intProp(index), -1, static_cast<int>(items_.size()) - 1);
      // An index of -1 clears the text.
      text_ = current_ >= 0 ? items_[static_cast<size_t>(current_)] : std::string();
      break;
    case rt::combo::Content: text_ = host_.textProp(index); break;
    default: break;
  }
  return false;
}

std::optional<rt::PropValue> HeadlessComboBox::read(int index) {
  switch (index) {
    case rt::combo::Content: return text_;
    case rt::combo::CurrentIndex: return static_cast<int32_t>(current_);
    case rt::combo::Items: return items_;
    default: return std::nullopt;
  }
}

// Returns the new item's index; its data stays parallel to items_.
int HeadlessComboBox::comboAdd(const std::string& text, int32_t data) {
  items_.push_back(text);
  data_.push_back(data);
  host_.noteProp(rt::combo::Items, items_);
  return static_cast<int>(items_.size()) - 1;
}

void HeadlessComboBox::comboClear() {
  items_.clear();
  data_.clear();
  current_ = -1;
  text_.clear();
  host_.noteProp(rt::combo::Items, items_);
}

bool HeadlessComboBox::type(const std::string& text) {
  // ComboType 2 refuses typing.
  if (!isVisible() || !isEnabled() || host_.intProp(rt::combo::ComboType) == 2) return false;
  int limit = host_.intProp(rt::combo::MaxLength);
  // The limit counts bytes: limit 3 turns "hello" into "hel"; 0 or less means no limit.
  text_ = limit > 0 && text.size() > static_cast<size_t>(limit) ? text.substr(0, limit) : text;
  // Typing leaves the list selection to the control's own matching; the
  // selection event is not raised.
  return true;
}

bool HeadlessComboBox::pick(int index) {
  if (!isVisible() || !isEnabled() || index < 0 || index >= static_cast<int>(items_.size())) return false;
  current_ = index;
  text_ = items_[static_cast<size_t>(index)];
  // The selection event reaches the handler after the change, from the loop.
  host_.postEvent(0);
  return true;
}

}  // namespace ui::headless
