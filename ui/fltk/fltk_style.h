#pragma once
// How the components look on Linux: fonts chosen from stored LOGFONTs, colours
// from COLORREF values, the border styles as FLTK box types, and the text
// conversion at the widget edge (GBK inside the system, UTF-8 in FLTK).
#include <FL/Enumerations.H>
#include <FL/Fl_Widget.H>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vocabulary/property.h"

class Fl_RGB_Image;

namespace ui::fltk {

// Sets up colours, box types and fonts once the display is open. Chinese
// texts need a font with CJK glyphs: FLTK 1.3 draws a missing glyph as a box
// and never falls back to another font by itself.
void installStyle();

// The family used for Chinese texts and for every font the system has no
// match for ("WenQuanYi Micro Hei" when installed).
const std::string& cjkFamily();

// GBK texts to FLTK and back.
std::string toUtf8(std::string_view gbk);
std::string toGbk(std::string_view utf8);
// Multi-line boxes hold LF line ends; the system's texts use CR LF.
std::string toDisplayLines(std::string_view gbk);
std::string fromDisplayLines(std::string_view utf8);

struct FontChoice {
  Fl_Font face = FL_HELVETICA;
  Fl_Fontsize size = 12;
};
// The FLTK font for a stored LOGFONT (no value: the default GUI font, 12 px).
// A negative height is the character height in pixels, as FLTK sizes are.
// `sample` is the text to be drawn: a face without Chinese glyphs is only
// kept for texts that need none.
FontChoice chooseFont(const rt::FontValue& font, std::string_view sampleGbk = {});
// The pixel size a LOGFONT asks for (12 for the default GUI font).
int fontPixelSize(const rt::FontValue& font);

// A COLORREF (0x00BBGGRR); the default colour 0xFF000000 gives `fallback`.
Fl_Color colourOf(int32_t colorref, Fl_Color fallback);

// System colours as a Windows desktop shows them.
namespace syscolour {
inline constexpr unsigned kFace = 0xF0F0F000;       // button face, window background
inline constexpr unsigned kWindow = 0xFFFFFF00;     // edit background
inline constexpr unsigned kText = 0x00000000;
inline constexpr unsigned kGrayText = 0x6D6D6D00;
inline constexpr unsigned kHighlight = 0x0078D700;  // selection
inline constexpr unsigned kShadow = 0xA0A0A000;
inline constexpr unsigned kDarkShadow = 0x69696900;
inline constexpr unsigned kLight = 0xE3E3E300;
inline constexpr unsigned kHilight = 0xFFFFFF00;
inline constexpr unsigned kFrame = 0x7A7A7A00;      // themed edit frame
}  // namespace syscolour
inline Fl_Color sys(unsigned c) { return static_cast<Fl_Color>(c); }

// Box types of the border table shared by edit boxes, labels and process
// bars: 0 none, 1 sunken client edge, 2 raised modal frame, 3 static edge,
// 4 sunken edge inside a modal frame, 5 thin line. Values outside become 0.
Fl_Boxtype borderBox(int style);
// The width of that border on each side.
int borderWidth(int style);

// A push button's face as a themed desktop draws it.
enum class ButtonLook { Normal, Hover, Pressed, Focused, Disabled };
void drawButtonFace(int x, int y, int w, int h, ButtonLook look);

// The background a transparent child shows: its parent's colour.
Fl_Color parentColour(const Fl_Widget& w);

// Alignment flags from the system's picks: horizontal 0 left, 1 centre,
// 2 right; vertical 0 top, 1 centre, 2 bottom.
Fl_Align alignOf(int horizontal, int vertical);

// A picture from a template (PNG, JPEG, BMP or ICO bytes) that FLTK can draw,
// alpha blended. Pixels of `keyColour` (a COLORREF; the default colour keys
// nothing) become transparent. nullptr for empty or unreadable data.
class Picture {
 public:
  static std::unique_ptr<Picture> decode(std::string_view bytes, int32_t keyColour);
  ~Picture();
  Fl_RGB_Image& image() { return *image_; }

 private:
  Picture() = default;
  std::vector<uint8_t> pixels_;
  std::unique_ptr<Fl_RGB_Image> image_;
};

// Draws an etched frame line (the group box frame).
void drawEtchedFrame(int x, int y, int w, int h);

}  // namespace ui::fltk
