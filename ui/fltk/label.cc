// The label: owner-drawn static text with its border, font, text colour and
// background (the parent's colour when the background is the default). Its
// lines break as Windows breaks word-broken static text, also between
// Chinese characters, which FLTK's own wrapping (at blanks only) does not.
#include "ui/fltk/fltk_kinds.h"
#include "ui/fltk/fltk_style.h"
#include "ui/fltk/label_lines.h"

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

namespace ui::fltk {

namespace {

using namespace rt::label;

// Text widths in the current font.
double measureText(std::string_view s) { return fl_width(s.data(), static_cast<int>(s.size())); }

class LabelWidget final : public Fl_Widget {
 public:
  LabelWidget() : Fl_Widget(0, 0, 1, 1) {}
  std::string text;  // UTF-8
  FontChoice font;
  Fl_Color textColour = FL_BLACK;
  int32_t back = static_cast<int32_t>(rt::kDefaultColour);
  Fl_Boxtype border = FL_FLAT_BOX;
  std::unique_ptr<Picture> picture;

  void draw() override {
    draw_box(border, colourOf(back, parentColour(*this)));
    int bx = x() + Fl::box_dx(border), by = y() + Fl::box_dy(border);
    int bw = w() - Fl::box_dw(border), bh = h() - Fl::box_dh(border);
    fl_push_clip(bx, by, bw, bh);
    if (picture) picture->image().draw(bx, by);
    fl_font(font.face, font.size);
    fl_color(active_r() ? textColour : sys(syscolour::kGrayText));
    // FLTK draws the lines, centred as a block in the height as before.
    std::vector<std::string> lines = breakLabelLines(text, bw, measureText);
    std::string shown = lines.front();
    for (size_t i = 1; i < lines.size(); ++i) shown += '\n' + lines[i];
    fl_draw(shown.c_str(), bx, by, bw, bh, FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP, nullptr, 0);
    fl_pop_clip();
  }

  int handle(int) override { return 0; }
};

class Label final : public FltkControl {
 public:
  Label(FltkBackend& b, ControlHost& h, FltkControl* p, int id) : FltkControl(b, h, p, id) {
    label_ = new LabelWidget;
    attach(label_);
    label_->clear_visible_focus();
    style();
  }

  bool apply(int) override {
    style();
    return false;
  }

 private:
  void style() {
    const std::string& caption = host_.textProp(Caption);
    label_->text = toUtf8(caption);
    label_->font = chooseFont(host_.fontProp(rt::label::Font), caption);
    label_->textColour = colourOf(host_.intProp(TextColor), FL_BLACK);
    label_->back = host_.intProp(BackColor);
    label_->border = borderBox(host_.intProp(BorderStyle));
    label_->picture = Picture::decode(host_.textProp(BackPicture), static_cast<int32_t>(rt::kDefaultColour));
    label_->redraw();
  }

  LabelWidget* label_;
};

}  // namespace

std::unique_ptr<FltkControl> makeLabel(FltkBackend& b, ControlHost& h, FltkControl* parent, int id) {
  return std::make_unique<Label>(b, h, parent, id);
}

}  // namespace ui::fltk
