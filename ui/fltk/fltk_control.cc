#include "ui/fltk/fltk_control.h"
#include "ui/fltk/fltk_backend.h"
#include "ui/fltk/fltk_kinds.h"

#include <algorithm>

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>

namespace ui::fltk {

void controlCallback(Fl_Widget* w, void*) {
  if (FltkControl* c = ownerOf(w)) c->onCallback(w);
}

FltkControl::FltkControl(FltkBackend& backend, ControlHost& host, FltkControl* parent, int controlId)
    : backend_(backend), host_(host), parent_(parent), controlId_(controlId) {
  // The window outlives its components: they are destroyed before it.
  window_ = parent ? parent->topWindow() : static_cast<FltkWindow*>(this);
  const auto& u = host.unit();
  left_ = u.left;
  top_ = u.top;
  width_ = u.width;
  height_ = u.height;
  enabled_ = !u.disabled();
  handle_ = backend_.addControl(this);
}

FltkControl::~FltkControl() {
  backend_.revokeDrop(handle_);
  backend_.removeControl(this);
  if (!widget_) return;
  // The widget may be inside a callback right now: it is cut off from this
  // control and from its parent at once, and deleted from the loop.
  widget_->user_data(nullptr);
  if (Fl::focus() && widget_->contains(Fl::focus())) Fl::focus(nullptr);
  if (Fl::belowmouse() && widget_->contains(Fl::belowmouse())) Fl::belowmouse(nullptr);
  if (Fl::pushed() && widget_->contains(Fl::pushed())) Fl::pushed(nullptr);
  if (Fl_Group* g = widget_->parent()) {
    g->remove(widget_);
    g->redraw();  // a control made again leaves no picture of the old one
  }
  if (Fl_Window* w = widget_->as_window())
    w->hide();
  else
    widget_->clear_visible();  // gone with its window: no focus moves while it goes
  Fl::delete_widget(widget_);
}

void FltkControl::attach(Fl_Widget* w) {
  widget_ = w;
  backend_.noteWidget(w, this);
  w->user_data(this);
  w->callback(controlCallback, this);
  w->clear_visible();
  if (!enabled_) w->deactivate();
  if (Fl_Group* g = parent_ ? parent_->childGroup() : nullptr) g->add(w);
  placeWidget();
}

void FltkControl::clientOrigin(int& x, int& y) const {
  if (widget_) {
    x = widget_->x();
    y = widget_->y();
  } else {
    x = y = 0;
  }
}

void FltkControl::placeWidget() {
  if (!widget_) return;
  int ox = 0, oy = 0;
  if (parent_) parent_->clientOrigin(ox, oy);
  widget_->resize(ox + left_, oy + top_, width_, height_);
  if (Fl_Window* w = widget_->window()) w->redraw();
}

bool FltkControl::apply(int) { return false; }

void FltkControl::setRect(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  placeWidget();
}

void FltkControl::getRect(int& left, int& top, int& width, int& height) const {
  left = left_;
  top = top_;
  width = width_;
  height = height_;
}

void FltkControl::setVisible(bool visible) {
  visible_ = visible;
  if (!widget_) return;
  if (visible)
    widget_->show();
  else
    widget_->hide();
}

bool FltkControl::isVisible() const {
  if (!widget_) return visible_ && (!parent_ || parent_->isVisible());
  Fl_Window* w = widget_->window();
  return widget_->visible_r() && w && w->shown();
}

void FltkControl::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (!widget_) return;
  if (enabled)
    widget_->activate();
  else
    widget_->deactivate();
}

bool FltkControl::isEnabled() const { return widget_ ? widget_->active() != 0 : enabled_; }

void FltkControl::placeAfter(NativeControl* previous) {
  auto* prev = static_cast<FltkControl*>(previous);
  Fl_Widget* pw = prev ? prev->stackWidget() : nullptr;
  if (!widget_) {
    // No widget to stack: the next sibling is placed after the one before.
    stackAnchor_ = pw;
    return;
  }
  Fl_Group* g = widget_->parent();
  if (!g) return;
  // Reverse template order in the array: the previous sibling follows.
  int index = pw && pw->parent() == g ? g->find(pw) : g->children();
  g->insert(*widget_, index);
}

bool FltkControl::hasFocus() const {
  Fl_Widget* f = Fl::focus();
  return widget_ && f && (f == widget_ || widget_->contains(f));
}

void FltkControl::focus() {
  if (widget_) widget_->take_focus();
}


void FltkControl::reparent(FltkControl& group) {
  parent_ = &group;
  if (widget_)
    if (Fl_Group* g = group.childGroup()) g->add(widget_);
  placeWidget();
}

bool FltkControl::canTabTo() const {
  return host_.unit().tabStop() && widget_ && widget_->visible_r() && widget_->active_r() &&
         widget_->visible_focus() && !coveredByGroupAbove(backend_, *widget_);
}

namespace {

bool overlap(const Fl_Widget& a, const Fl_Widget& b) {
  return a.x() < b.x() + b.w() && b.x() < a.x() + a.w() && a.y() < b.y() + b.h() && b.y() < a.y() + a.h();
}

struct Box {
  int left, top, right, bottom;
};

Box boxOf(const Fl_Widget& w) { return {w.x(), w.y(), w.x() + w.w(), w.y() + w.h()}; }

// The part of a widget that can show: its rectangle cut to its groups'.
Box showingPart(const Fl_Widget& w) {
  Box b = boxOf(w);
  for (Fl_Group* g = w.parent(); g && !g->as_window(); g = g->parent()) {
    Box p = boxOf(*g);
    b = {std::max(b.left, p.left), std::max(b.top, p.top), std::min(b.right, p.right), std::min(b.bottom, p.bottom)};
  }
  return b;
}

bool inside(const Box& inner, const Fl_Widget& outer) {
  Box o = boxOf(outer);
  return inner.left >= o.left && inner.top >= o.top && inner.right <= o.right && inner.bottom <= o.bottom;
}

}  // namespace

void damageSiblingsAbove(Fl_Group& group) {
  int n = group.children();
  for (int i = 0; i < n; ++i) {
    Fl_Widget* below = group.child(i);
    if (!below->visible() || !below->damage()) continue;
    for (int j = i + 1; j < n; ++j) {
      Fl_Widget* above = group.child(j);
      // Set directly: the group is drawing, nothing needs to be scheduled.
      if (above->visible() && overlap(*below, *above)) above->clear_damage(FL_DAMAGE_ALL);
    }
  }
}

bool coveredByGroupAbove(const FltkBackend& backend, const Fl_Widget& w) {
  Box part = showingPart(w);
  if (part.left >= part.right || part.top >= part.bottom) return true;  // outside its groups
  for (const Fl_Widget* level = &w; Fl_Group* g = level->parent(); level = g) {
    for (int j = g->find(level) + 1; j < g->children(); ++j) {
      const Fl_Widget* above = g->child(j);
      FltkControl* c = backend.controlOfWidget(above);
      if (c && above->visible() && c->host().kind() == rt::Kind::GroupBox && inside(part, *above)) return true;
    }
  }
  return false;
}

}  // namespace ui::fltk
