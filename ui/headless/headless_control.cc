/*
 * Gives every in-memory control its common state: geometry and enablement copied from the
 * component's stored unit at construction, a fresh handle, and an entry in the backend's control
 * list. Destruction clears focus, revokes any drop registration and leaves the list. One focus
 * pointer in this file is shared by all controls. visible_ starts false, so a control stays hidden
 * until setVisible(true).
 */
#include "ui/headless/headless_control.h"

#include "ui/headless/headless_backend.h"

namespace ui::headless {

namespace {
// At most one focused control at a time; null when none is.
HeadlessControl* g_focus = nullptr;
}

HeadlessControl::HeadlessControl(HeadlessBackend& backend, ControlHost& host, HeadlessControl* parent,
                                 int controlId)
    : backend_(backend), host_(host), parent_(parent), controlId_(controlId), handle_(backend.newHandle()) {
  const auto& u = host.unit();
  left_ = u.left;
  top_ = u.top;
  width_ = u.width;
  height_ = u.height;
  enabled_ = !u.disabled();
  backend_.addControl(this);
}

HeadlessControl::~HeadlessControl() {
  // Focus is cleared so it never points at a destroyed control.
  if (g_focus == this) g_focus = nullptr;
  backend_.revokeDrop(handle_);
  backend_.removeControl(this);
}

bool HeadlessControl::apply(int) { return false; }

void HeadlessControl::setRect(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

void HeadlessControl::getRect(int& left, int& top, int& width, int& height) const {
  left = left_;
  top = top_;
  width = width_;
  height = height_;
}

bool HeadlessControl::isVisible() const {
  // Visible only if this control and every ancestor are visible.
  for (const HeadlessControl* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

void HeadlessControl::placeAfter(NativeControl* previous) {
  auto* p = static_cast<HeadlessControl*>(previous);
  // One past the previous sibling, or 0 when none: after a control at 3 comes 4.
  zOrder = p ? p->zOrder + 1 : 0;
}

bool HeadlessControl::hasFocus() const { return g_focus == this; }
void HeadlessControl::focus() { g_focus = this; }

// Base controls take no user action; kinds that do override these.
bool HeadlessControl::click() { return false; }
bool HeadlessControl::type(const std::string&) { return false; }
bool HeadlessControl::pick(int) { return false; }

}  // namespace ui::headless
