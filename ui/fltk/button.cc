// The push button: raises its click event when released over it.
#include "ui/fltk/fltk_kinds.h"
#include "ui/fltk/fltk_style.h"

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>

namespace ui::fltk {

namespace {

using namespace rt::button;

// Fl_Button that draws its own face, picture and UTF-8 text instead of FLTK's label; the fields
// are filled by Button::style before each redraw.
class ButtonWidget final : public Fl_Button {
 public:
  ButtonWidget() : Fl_Button(0, 0, 1, 1) {}
  std::string text;  // UTF-8
  FontChoice font;
  Fl_Align align = FL_ALIGN_INSIDE;
  bool isDefault = false;
  std::unique_ptr<Picture> picture;

  // Tracks the pointer for the hover look; OR-ing 1 into the result for FL_ENTER and FL_LEAVE
  // reports them as used, which FLTK needs before it will send this widget the matching FL_LEAVE.
  int handle(int event) override {
    switch (event) {
      case FL_ENTER:
      case FL_LEAVE:
        hover_ = event == FL_ENTER;
        redraw();
        return Fl_Button::handle(event) | 1;
      default: return Fl_Button::handle(event);
    }
  }

  void draw() override {
    // One look is chosen in order of priority: disabled, then pressed, then hovered, then default
    // or focused, so a pressed default button draws as pressed.
    ButtonLook look = ButtonLook::Normal;
    if (!active_r())
      look = ButtonLook::Disabled;
    else if (value())
      look = ButtonLook::Pressed;
    else if (hover_)
      look = ButtonLook::Hover;
    else if (isDefault || Fl::focus() == this)
      look = ButtonLook::Focused;
    drawButtonFace(x(), y(), w(), h(), look);
    int pad = 3;
    // The picture is centred, and the text is drawn over it: an 80 px wide button with a 16 px
    // image puts the image at x() + 32.
    if (picture) {
      Fl_RGB_Image& img = picture->image();
      img.draw(x() + (w() - img.w()) / 2, y() + (h() - img.h()) / 2);
    }
    fl_font(font.face, font.size);
    fl_color(active_r() ? FL_BLACK : sys(syscolour::kGrayText));
    // The text box is inset by pad on every side, so a 75x23 button aligns its text within 69x17.
    fl_draw(text.c_str(), x() + pad, y() + pad, w() - 2 * pad, h() - 2 * pad, align, nullptr, 0);
  }

 private:
  bool hover_ = false;
};

class Button final : public FltkControl {
 public:
  Button(FltkBackend& b, ControlHost& h, FltkControl* p, int id) : FltkControl(b, h, p, id) {
    button_ = new ButtonWidget;
    attach(button_);
    // Fires the callback only on release, so pressing and dragging off the button raises nothing.
    button_->when(FL_WHEN_RELEASE);
    style();
  }

  bool apply(int) override {
    style();
    return false;
  }

  void onCallback(Fl_Widget*) override { host_.raiseEvent(0); }

 private:
  // Rebuilds every drawn property from the host at once, so apply can restyle for any property
  // index; the picture is decoded again each time and replaces the previous one.
  void style() {
    const std::string& caption = host_.textProp(Caption);
    button_->text = toUtf8(caption);
    button_->font = chooseFont(host_.fontProp(rt::button::Font), caption);
    button_->align = alignOf(host_.intProp(HorizontalAlign), host_.intProp(VerticalAlign));
    // A ButtonType of 1 makes it the default button, which draws with the focused look even
    // without focus.
    button_->isDefault = host_.intProp(ButtonType) == 1;
    button_->picture = Picture::decode(host_.textProp(rt::button::Picture), static_cast<int32_t>(rt::kDefaultColour));
    button_->redraw();
  }

  ButtonWidget* button_;
};

}  // namespace

std::unique_ptr<FltkControl> makeButton(FltkBackend& b, ControlHost& h, FltkControl* parent, int id) {
  return std::make_unique<Button>(b, h, parent, id);
}

}  // namespace ui::fltk
