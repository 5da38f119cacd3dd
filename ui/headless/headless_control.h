#pragma once
// In-memory controls: the common state of every kind, and the kinds whose
// live state differs from their stored properties.
#include <string>
#include <vector>

#include "ui/ui.h"

namespace ui::headless {

class HeadlessBackend;

class HeadlessControl : public NativeControl {
 public:
  HeadlessControl(HeadlessBackend& backend, ControlHost& host, HeadlessControl* parent, int controlId);
  ~HeadlessControl() override;

  bool apply(int index) override;
  void setRect(int left, int top, int width, int height) override;
  void getRect(int& left, int& top, int& width, int& height) const override;
  void setVisible(bool visible) override { visible_ = visible; }
  bool isVisible() const override;
  void setEnabled(bool enabled) override { enabled_ = enabled; }
  bool isEnabled() const override { return enabled_; }
  NativeHandle handle() const override { return handle_; }
  void placeAfter(NativeControl* previous) override;
  bool hasFocus() const override;
  void focus() override;

  ControlHost& host() { return host_; }
  HeadlessControl* parent() const { return parent_; }
  void setParentControl(HeadlessControl* p) { parent_ = p; }
  int controlId() const { return controlId_; }
  bool ownVisible() const { return visible_; }
  // Position of this control among its siblings (stacking and tab order).
  int zOrder = 0;

  // User actions, as the driver performs them. Each returns false when the
  // control would not take the action (hidden, disabled, wrong kind).
  virtual bool click();
  virtual bool type(const std::string& text);
  virtual bool pick(int index);

 protected:
  HeadlessBackend& backend_;
  ControlHost& host_;
  HeadlessControl* parent_;
  int controlId_;
  NativeHandle handle_;
  int left_, top_, width_, height_;
  bool visible_ = false;
  bool enabled_;
};

// Builds the control for the component's kind.
std::unique_ptr<HeadlessControl> makeHeadlessControl(HeadlessBackend& backend, ControlHost& host,
                                                     HeadlessControl* parent, int controlId);

}  // namespace ui::headless
