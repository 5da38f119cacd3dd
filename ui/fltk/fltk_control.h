#pragma once
// The common part of every FLTK control: its handle, its rectangle relative to
// the parent's client area, visibility, enabling, stacking and focus.
//
// FLTK places every widget in window coordinates, while the system keeps a
// component's rectangle relative to its parent (the window's client area or a
// group box). Each control therefore keeps the relative rectangle and maps it
// through its parent's client origin.
//
// Stacking and tabbing: the system stacks an earlier sibling above a later one
// in template order. FLTK draws and hit-tests a group's children from the end
// of its array as the top, so siblings are kept in reverse template order
// there; the Tab key is handled by the window, in the order a person reads
// the window (ui/ui.h).
#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>

#include "ui/ui.h"

namespace ui::fltk {

class FltkBackend;
class FltkWindow;

class FltkControl : public NativeControl {
 public:
  FltkControl(FltkBackend& backend, ControlHost& host, FltkControl* parent, int controlId);
  ~FltkControl() override;
  FltkControl(const FltkControl&) = delete;
  FltkControl& operator=(const FltkControl&) = delete;

  bool apply(int index) override;
  void setRect(int left, int top, int width, int height) override;
  void getRect(int& left, int& top, int& width, int& height) const override;
  void setVisible(bool visible) override;
  bool isVisible() const override;
  void setEnabled(bool enabled) override;
  bool isEnabled() const override;
  NativeHandle handle() const override { return handle_; }
  void placeAfter(NativeControl* previous) override;
  bool hasFocus() const override;
  void focus() override;

  ControlHost& host() const { return host_; }
  FltkBackend& backend() const { return backend_; }
  FltkControl* parent() const { return parent_; }
  Fl_Widget* widget() const { return widget_; }
  int controlId() const { return controlId_; }
  // The top-level window this control belongs to (itself for a window).
  FltkWindow* topWindow() const { return window_; }

  // Window coordinates of the origin of this control's client area, where
  // its children's rectangles start.
  virtual void clientOrigin(int& x, int& y) const;
  // The FLTK group that holds the widgets of this control's children.
  virtual Fl_Group* childGroup() const { return nullptr; }
  // Moves this control onto `group` (a group box), keeping its rectangle
  // relative to the new parent.
  void reparent(FltkControl& group);
  // Called by the widget's callback; `source` is the widget that fired.
  virtual void onCallback(Fl_Widget* source) { (void)source; }
  // Whether the Tab key may move the focus here now.
  bool canTabTo() const;
  // The widget a following sibling is stacked below: this control's, or for
  // a control without a widget, that of the sibling before it.
  Fl_Widget* stackWidget() const { return widget_ ? widget_ : stackAnchor_; }

 protected:
  // Makes `w` this control's widget: hidden at first, inside the parent's
  // group, at the stored rectangle, enabled as the unit says.
  void attach(Fl_Widget* w);
  // Puts the widget at the stored rectangle; kinds whose widget differs from
  // it (the closed combo box) override.
  virtual void placeWidget();

  FltkBackend& backend_;
  ControlHost& host_;
  FltkControl* parent_;
  FltkWindow* window_;
  int controlId_;
  NativeHandle handle_;
  Fl_Widget* widget_ = nullptr;
  Fl_Widget* stackAnchor_ = nullptr;
  int left_, top_, width_, height_;
  // Controls without a widget (timers, dialogs, drop targets) keep these.
  bool visible_ = false;
  bool enabled_;
};

// Before a group draws its children again: a child that is drawn again
// would cover the siblings stacked above it where they overlap, so those are
// drawn again whole after it.
void damageSiblingsAbove(Fl_Group& group);
// Whether a visible group box stacked above the widget (at its own level or
// at any of its parents') covers all of it, or it lies outside its groups: a
// person cannot see it, click it or tab to it.
bool coveredByGroupAbove(const FltkBackend& backend, const Fl_Widget& w);

// The control that owns a widget, or nullptr once the control is gone.
inline FltkControl* ownerOf(const Fl_Widget* w) { return w ? static_cast<FltkControl*>(w->user_data()) : nullptr; }
// The callback of every widget: hands the event to its control.
void controlCallback(Fl_Widget* w, void*);

}  // namespace ui::fltk
