#pragma once
// The FLTK control of each component kind. The top-level window is declared
// here because drops, focus and the declared window functions reach it; the
// other kinds live in their own files behind a make function.
#include <FL/Fl_Window.H>

#include <memory>
#include <vector>

#include "ui/fltk/fltk_control.h"

namespace ui::fltk {

// The frame around the client area that a border style implies, as Windows
// draws it: 3 px for fixed frames, 4 px for sizable ones, a 23 px caption
// (17 px for tool windows). The 2 px sunken client edge of styles 5 and 6 is
// drawn inside the FLTK window, so it is not part of this frame.
struct Frame {
  int left = 0, top = 0, right = 0, bottom = 0;
};
Frame frameFor(int borderStyle, bool captionBar);
int clientEdgeFor(int borderStyle);

class FltkWindow final : public FltkControl {
 public:
  FltkWindow(FltkBackend& backend, ControlHost& host, NativeHandle owner);
  ~FltkWindow() override;

  bool apply(int index) override;
  // The rectangle is the outer one (frame included), in screen coordinates.
  void setRect(int left, int top, int width, int height) override;
  void getRect(int& left, int& top, int& width, int& height) const override;
  void setVisible(bool visible) override;
  bool isVisible() const override;
  void setEnabled(bool enabled) override;
  bool isEnabled() const override { return enabled_; }
  void showWindow(bool activate) override;
  bool isMinimised() const override;
  void restore() override;
  void activate() override;
  int windowState() const override;
  void clientOrigin(int& x, int& y) const override;
  Fl_Group* childGroup() const override;
  void onCallback(Fl_Widget* source) override;

  Fl_Window* flWindow() const { return static_cast<Fl_Window*>(widget_); }
  Frame frame() const;
  // Focus in the order a person reads the window: the first control that
  // takes it, or the next (previous) one after the focused control.
  bool focusFirst();
  bool moveFocus(bool backwards);
  // Remembers which control holds the focus, and gives it back to it when
  // the window takes the input focus again.
  void noteFocus();
  bool restoreFocus();
  void setTopMost(bool on);
  bool topMost() const { return topMost_; }

 protected:
  void placeWidget() override;

 private:
  void applyIcon();
  // The controls Tab reaches now, in reading order.
  std::vector<FltkControl*> tabStops() const;
  // Window-manager settings that belong to the X window; run after every
  // show that made a new one.
  void applyWindowManagerState();

  NativeHandle owner_;
  NativeHandle lastFocus_ = 0;
  bool topMost_ = false;
  bool maximised_ = false;
  unsigned long lastXid_ = 0;
};

std::unique_ptr<FltkControl> makeEditBox(FltkBackend& b, ControlHost& h, FltkControl* parent, int id);
std::unique_ptr<FltkControl> makeComboBox(FltkBackend& b, ControlHost& h, FltkControl* parent, int id);
std::unique_ptr<FltkControl> makeButton(FltkBackend& b, ControlHost& h, FltkControl* parent, int id);
std::unique_ptr<FltkControl> makeCheckBox(FltkBackend& b, ControlHost& h, FltkControl* parent, int id);
std::unique_ptr<FltkControl> makeLabel(FltkBackend& b, ControlHost& h, FltkControl* parent, int id);
std::unique_ptr<FltkControl> makeGroupBox(FltkBackend& b, ControlHost& h, FltkControl* parent, int id);
std::unique_ptr<FltkControl> makeProcessBar(FltkBackend& b, ControlHost& h, FltkControl* parent, int id);
std::unique_ptr<FltkControl> makePicButton(FltkBackend& b, ControlHost& h, FltkControl* parent, int id);
std::unique_ptr<FltkControl> makeTimer(FltkBackend& b, ControlHost& h, FltkControl* parent, int id);
// Kinds without a face at run time (the common dialog, the drop target).
std::unique_ptr<FltkControl> makeInvisible(FltkBackend& b, ControlHost& h, FltkControl* parent, int id);

}  // namespace ui::fltk
