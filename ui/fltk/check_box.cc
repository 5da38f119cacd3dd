// The check box: an automatic check box with multi-line text. A click
// changes the tick first and then raises the click event.
#include "ui/fltk/fltk_kinds.h"
#include "ui/fltk/fltk_style.h"

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/fl_draw.H>

namespace ui::fltk {

namespace {

using namespace rt::check;

// Side of the tick square in pixels.
constexpr int kBox = 13;  // the square, as the system draws it
constexpr int kGap = 4;   // between square and text

class CheckWidget final : public Fl_Button {
 public:
  // As a toggle button FLTK flips value() on each click, which is why the tick has changed before
  // the callback runs.
  CheckWidget() : Fl_Button(0, 0, 1, 1) { type(FL_TOGGLE_BUTTON); }
  std::string text;  // UTF-8
  FontChoice font;
  Fl_Color textColour = FL_BLACK;
  int32_t back = static_cast<int32_t>(rt::kDefaultColour);
  int hAlign = 0, vAlign = 1;
  bool textOnLeft = false, pushLike = false;

  int handle(int event) override {
    if (event == FL_ENTER || event == FL_LEAVE) {
      hover_ = event == FL_ENTER;
      redraw();
    }
    return Fl_Button::handle(event);
  }

  // With pushLike set the widget draws as a button that stays pressed while ticked; otherwise the
  // square and the text sit side by side.
  void draw() override {
    bool on = value() != 0;
    Fl_Align align = alignOf(hAlign, vAlign) | FL_ALIGN_WRAP;
    if (pushLike) {
      drawButtonFace(x(), y(), w(), h(),
                     !active_r() ? ButtonLook::Disabled : on ? ButtonLook::Pressed
                                                             : hover_ ? ButtonLook::Hover : ButtonLook::Normal);
      drawText(x() + 3, y() + 3, w() - 6, h() - 6, align);
      return;
    }
    fl_color(colourOf(back, parentColour(*this)));
    fl_rectf(x(), y(), w(), h());
    // The square sits one pixel inside the right edge when the text is on the left, else one pixel
    // inside the left; it is centred vertically, so h() of 20 gives by = y() + 3.
    int bx = textOnLeft ? x() + w() - kBox - 1 : x() + 1;
    int by = y() + (h() - kBox) / 2;
    fl_color(active_r() ? FL_WHITE : sys(syscolour::kFace));
    fl_rectf(bx, by, kBox, kBox);
    // The border turns blue under the pointer and grey when disabled.
    fl_color(!active_r() ? sys(syscolour::kShadow) : hover_ ? fl_rgb_color(0, 120, 215) : fl_rgb_color(51, 51, 51));
    fl_rect(bx, by, kBox, kBox);
    if (on) {
      fl_color(active_r() ? fl_rgb_color(51, 51, 51) : sys(syscolour::kGrayText));
      fl_line_style(FL_SOLID, 2);
      // The tick is a two-segment polyline inside the 13 px square, drawn 2 px wide, with the line
      // style reset afterwards.
      fl_line(bx + 3, by + 6, bx + 5, by + 9, bx + 10, by + 3);
      fl_line_style(0);
    }
    int tx = textOnLeft ? x() : bx + kBox + kGap;
    // The text gets the width left after the square, the gap and one pixel: w() of 100 leaves 82.
    int tw = w() - kBox - kGap - 1;
    drawText(tx, y(), tw, h(), align);
    // The dotted focus rectangle surrounds the text, not the square, and appears only while FLTK
    // shows keyboard focus.
    if (Fl::focus() == this && Fl::visible_focus()) {
      fl_color(FL_BLACK);
      fl_line_style(FL_DOT);
      fl_rect(tx, y() + 1, tw, h() - 2);
      fl_line_style(0);
    }
  }

 private:
  void drawText(int tx, int ty, int tw, int th, Fl_Align align) {
    fl_font(font.face, font.size);
    fl_color(active_r() ? textColour : sys(syscolour::kGrayText));
    fl_draw(text.c_str(), tx, ty, tw, th, align, nullptr, 0);
  }

  bool hover_ = false;
};

class CheckBox final : public FltkControl {
 public:
  CheckBox(FltkBackend& b, ControlHost& h, FltkControl* p, int id) : FltkControl(b, h, p, id) {
    check_ = new CheckWidget;
    attach(check_);
    check_->when(FL_WHEN_RELEASE);
    // The starting tick comes from the host's Checked property; any non-zero value ticks it.
    check_->value(h.intProp(Checked) ? 1 : 0);
    style();
  }

  // A change to Checked only moves the tick; any other property restyles everything.
  bool apply(int index) override {
    if (index == Checked)
      check_->value(host_.intProp(Checked) ? 1 : 0);
    else
      style();
    return false;
  }

  // Reports the widget's live tick as 0 or 1, so the host sees a click without it being written
  // back; other properties come from the host itself.
  std::optional<rt::PropValue> read(int index) override {
    if (index == Checked) return static_cast<int32_t>(check_->value() ? 1 : 0);
    return std::nullopt;
  }

  // FLTK has flipped the value already: the tick changes before the event.
  void onCallback(Fl_Widget*) override { host_.raiseEvent(0); }

 private:
  void style() {
    const std::string& caption = host_.textProp(Caption);
    check_->text = toUtf8(caption);
    check_->font = chooseFont(host_.fontProp(rt::check::Font), caption);
    check_->textColour = colourOf(host_.intProp(TextColor), FL_BLACK);
    check_->back = host_.intProp(BackColor);
    check_->hAlign = host_.intProp(HorizontalAlign);
    check_->vAlign = host_.intProp(VerticalAlign);
    check_->textOnLeft = host_.intProp(TextOnLeft) != 0;
    check_->pushLike = host_.intProp(PushLike) != 0;
    check_->redraw();
  }

  CheckWidget* check_;
};

}  // namespace

std::unique_ptr<FltkControl> makeCheckBox(FltkBackend& b, ControlHost& h, FltkControl* parent, int id) {
  return std::make_unique<CheckBox>(b, h, parent, id);
}

}  // namespace ui::fltk
