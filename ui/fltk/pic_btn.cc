// The picture button: draws the picture of its display state, state 0 at
// rest, 1 under the pointer, 2 pressed (and while a toggle is on), 3 when
// disabled; a state without a picture shows state 0.
#include "ui/fltk/fltk_kinds.h"
#include "ui/fltk/fltk_style.h"

#include <array>

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

namespace ui::fltk {

namespace {

using namespace rt::picbtn;

class PicButton;

class PicWidget final : public Fl_Widget {
 public:
  PicWidget() : Fl_Widget(0, 0, 1, 1) {}
  std::array<std::unique_ptr<Picture>, 4> pictures;
  bool toggle = false, checked = false;

  int displayState() const {
    if (!active_r()) return pictures[3] ? 3 : 0;
    if (pressed_ || (toggle && checked)) return 2;
    return hover_ ? 1 : 0;
  }

  void draw() override {
    fl_color(parentColour(*this));
    fl_rectf(x(), y(), w(), h());
    int state = displayState();
    Picture* p = pictures[static_cast<size_t>(state)] ? pictures[static_cast<size_t>(state)].get() : pictures[0].get();
    if (!p) return;
    fl_push_clip(x(), y(), w(), h());
    Fl_RGB_Image& img = p->image();
    img.draw(x() + (w() - img.w()) / 2, y() + (h() - img.h()) / 2);
    fl_pop_clip();
    if (Fl::focus() == this && Fl::visible_focus()) {
      fl_color(FL_BLACK);
      fl_line_style(FL_DOT);
      fl_rect(x(), y(), w(), h());
      fl_line_style(0);
    }
  }

  int handle(int event) override;

 private:
  bool hover_ = false, pressed_ = false;
};

class PicButton final : public FltkControl {
 public:
  PicButton(FltkBackend& b, ControlHost& h, FltkControl* p, int id) : FltkControl(b, h, p, id) {
    button_ = new PicWidget;
    attach(button_);
    // Reached with Tab when the template makes it a tab stop, and pressed
    // with the space bar then.
    if (!h.unit().tabStop()) button_->clear_visible_focus();
    button_->checked = h.intProp(Checked) != 0;
    loadPictures();
  }

  bool apply(int index) override {
    switch (index) {
      case Checked: button_->checked = host_.intProp(Checked) != 0; break;
      case ButtonType: button_->toggle = host_.intProp(ButtonType) == 1; break;
      default: loadPictures(); break;
    }
    button_->redraw();
    return false;
  }

  std::optional<rt::PropValue> read(int index) override {
    if (index == Checked) return static_cast<int32_t>(button_->checked ? 1 : 0);
    return std::nullopt;
  }

  // Released over the button: a toggle flips first, then the click event.
  void clicked() {
    if (button_->toggle) button_->checked = !button_->checked;
    button_->redraw();
    host_.raiseEvent(0);
  }

 private:
  void loadPictures() {
    button_->toggle = host_.intProp(ButtonType) == 1;
    int32_t key = host_.intProp(TransparentColor);
    for (int i = 0; i < 4; ++i)
      button_->pictures[static_cast<size_t>(i)] = Picture::decode(host_.textProp(Picture0 + i), key);
  }

  PicWidget* button_;
};

int PicWidget::handle(int event) {
  switch (event) {
    case FL_ENTER:
    case FL_LEAVE:
      hover_ = event == FL_ENTER;
      redraw();
      return 1;
    case FL_FOCUS:
    case FL_UNFOCUS:
      redraw();
      return visible_focus() ? 1 : 0;
    case FL_KEYBOARD:
      if (Fl::focus() != this || Fl::event_key() != ' ') return 0;
      if (auto* owner = static_cast<PicButton*>(ownerOf(this))) owner->clicked();
      return 1;
    case FL_PUSH:
      if (Fl::event_button() != FL_LEFT_MOUSE) return 0;
      pressed_ = true;
      redraw();
      return 1;
    case FL_DRAG: {
      bool inside = Fl::event_inside(this) != 0;
      if (inside != pressed_) {
        pressed_ = inside;
        redraw();
      }
      return 1;
    }
    case FL_RELEASE: {
      bool click = pressed_ && Fl::event_inside(this);
      pressed_ = false;
      redraw();
      if (click)
        if (auto* owner = static_cast<PicButton*>(ownerOf(this))) owner->clicked();
      return 1;
    }
    default: return 0;
  }
}

}  // namespace

std::unique_ptr<FltkControl> makePicButton(FltkBackend& b, ControlHost& h, FltkControl* parent, int id) {
  return std::make_unique<PicButton>(b, h, parent, id);
}

}  // namespace ui::fltk
