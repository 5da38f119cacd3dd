/*
 * Sets the program's look and its text and colour conversions for FLTK on X11. installStyle picks
 * the scheme and colours, registers five box types drawn with one-pixel bevels from the system
 * colours, and chooses the CJK font family. chooseFont maps a font's face to an installed family
 * and gives each family four consecutive FLTK font slots, kept in a shared table, so bold and
 * italic are an offset from the first slot. Until installStyle has run, the CJK family is plain
 * "sans". The other helpers convert GBK and CRLF text, turn colour values into FLTK colours, map
 * border styles to box types and insets, and decode pictures with a key colour turned transparent.
 */
#include "ui/fltk/fltk_style.h"
#include "platform/encoding.h"
#include "vocabulary/image/picture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <map>

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>
#include <fontconfig/fontconfig.h>

namespace ui::fltk {

namespace {

// Box types registered by installStyle, in FL_FREE_BOXTYPE order.
enum : int {
  // The five values are consecutive from FL_FREE_BOXTYPE, and borderBox maps border styles 1 to 5
  // onto them in this order.
  kSunken = FL_FREE_BOXTYPE,
  kRaisedFrame,
  kStaticEdge,
  kSunkenInFrame,
  kThinLine,
};

Fl_Boxtype boxOf(int b) { return static_cast<Fl_Boxtype>(b); }

// One-pixel bevel: top and left in `tl`, bottom and right in `br`.
void bevel(int x, int y, int w, int h, Fl_Color tl, Fl_Color br) {
  if (w <= 0 || h <= 0) return;
  fl_color(tl);
  // The end coordinate x + w - 1 is the last pixel column: with x = 10 and w = 5 the lines cover
  // columns 10 to 14.
  fl_xyline(x, y, x + w - 1);
  fl_yxline(x, y, y + h - 1);
  fl_color(br);
  fl_xyline(x, y + h - 1, x + w - 1);
  fl_yxline(x + w - 1, y, y + h - 1);
}

void fill(int x, int y, int w, int h, Fl_Color c) {
  if (w <= 0 || h <= 0) return;
  fl_color(c);
  fl_rectf(x, y, w, h);
}

// The client edge as a themed desktop draws it: a grey line and one pixel of
// the control's own background inside.
void drawSunken(int x, int y, int w, int h, Fl_Color c) {
  fill(x, y, w, h, c);
  fl_color(sys(syscolour::kFrame));
  fl_rect(x, y, w, h);
}

// The raised modal-dialog frame: a raised double bevel and a face-coloured line.
void drawRaisedFrameOnly(int x, int y, int w, int h) {
  // Three rings of one pixel each (outer bevel, inner bevel, face line), which matches the inset
  // of 3 registered for kRaisedFrame.
  bevel(x, y, w, h, sys(syscolour::kLight), sys(syscolour::kDarkShadow));
  bevel(x + 1, y + 1, w - 2, h - 2, sys(syscolour::kHilight), sys(syscolour::kShadow));
  fl_color(sys(syscolour::kFace));
  fl_rect(x + 2, y + 2, w - 4, h - 4);
}

void drawRaisedFrame(int x, int y, int w, int h, Fl_Color c) {
  fill(x, y, w, h, c);
  drawRaisedFrameOnly(x, y, w, h);
}

void drawStaticEdge(int x, int y, int w, int h, Fl_Color c) {
  fill(x, y, w, h, c);
  bevel(x, y, w, h, sys(syscolour::kShadow), sys(syscolour::kHilight));
}

void drawSunkenInFrame(int x, int y, int w, int h, Fl_Color c) {
  fill(x, y, w, h, c);
  // Three pixels of raised frame and then a grey line on the fourth ring; the registered inset of
  // 5 leaves one pixel of background inside, as drawSunken does.
  drawRaisedFrameOnly(x, y, w, h);
  fl_color(sys(syscolour::kFrame));
  fl_rect(x + 3, y + 3, w - 6, h - 6);
}

void drawThinLine(int x, int y, int w, int h, Fl_Color c) {
  fill(x, y, w, h, c);
  fl_color(fl_rgb_color(100, 100, 100));
  fl_rect(x, y, w, h);
}

// Font families by name, lower case: the first of four FLTK fonts (regular,
// bold, italic, bold italic) registered for it.
std::map<std::string, Fl_Font>& families() {
  static std::map<std::string, Fl_Font> table;
  return table;
}
// A deque does not move its elements on push_back, so the name pointers handed to Fl::set_font
// stay valid.
std::deque<std::string>& fontNames() {  // FLTK keeps the name pointers
  static std::deque<std::string> names;
  return names;
}
// The next free FLTK font slot; each newly registered family takes four.
Fl_Font g_nextFont = FL_FREE_FONT;
std::string g_cjkFamily = "sans";

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

bool familyInstalled(const std::string& family) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  bool found = set && set->nfont > 0;
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

// The best sans family that fontconfig offers for simplified Chinese, when it
// really has the glyphs.
std::string chineseFamily() {
  // Otherwise fontconfig is asked for a sans face for zh-cn after its substitutions, and its match
  // is kept only if its character set holds the checked code point; failing that, "sans".
  if (familyInstalled("WenQuanYi Micro Hei")) return "WenQuanYi Micro Hei";
  std::string family;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans:lang=zh-cn"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* name = nullptr;
    FcCharSet* chars = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch &&
        FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch && FcCharSetHasChar(chars, 0x4E2D))
      family = reinterpret_cast<const char*>(name);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return family.empty() ? "sans" : family;
}

void registerFamily(Fl_Font base, const std::string& family) {
  // The prefixes are FLTK's X11 convention for regular, bold, italic and bold italic; base + 1 to
  // base + 3 match the style offsets that chooseFont adds.
  static const char kStyles[] = {' ', 'B', 'I', 'P'};
  for (int i = 0; i < 4; ++i) {
    fontNames().push_back(kStyles[i] + family);
    Fl::set_font(static_cast<Fl_Font>(base + i), fontNames().back().c_str());
  }
  families()[lower(family)] = base;
}

// Lookup ignores case, so "DejaVu Sans" and "dejavu sans" share one set of slots; a new family
// takes g_nextFont, e.g. FL_FREE_FONT, and the next one gets FL_FREE_FONT + 4.
Fl_Font familyFont(const std::string& family) {
  auto it = families().find(lower(family));
  if (it != families().end()) return it->second;
  Fl_Font base = g_nextFont;
  g_nextFont = static_cast<Fl_Font>(g_nextFont + 4);
  registerFamily(base, family);
  return base;
}

// Windows faces and the families that stand in for them here; faces made for
// Chinese map to the CJK family.
struct FaceMapping {
  std::string_view windowsFace;
  std::string_view family;  // empty: the CJK family
};
constexpr FaceMapping kFaces[] = {
    {"verdana", "DejaVu Sans"},         {"tahoma", "DejaVu Sans"},
    {"arial", "DejaVu Sans"},           {"segoe ui", "DejaVu Sans"},
    {"ms sans serif", "DejaVu Sans"},   {"microsoft sans serif", "DejaVu Sans"},
    {"courier new", "DejaVu Sans Mono"}, {"consolas", "DejaVu Sans Mono"},
    {"courier", "DejaVu Sans Mono"},    {"times new roman", "DejaVu Serif"},
    {"ms shell dlg", ""},               {"ms shell dlg 2", ""},
    {"system", ""},                     {"simsun", ""},
    {"nsimsun", ""},                    {"microsoft yahei", ""},
    {"simhei", ""},
};

std::string familyForFace(const std::string& faceGbk) {
  // A face in the table yields its family only if fontconfig has it; an empty mapping or a missing
  // family yields the CJK family. For example, "Arial" becomes "DejaVu Sans" if that is installed.
  if (faceGbk.empty()) return g_cjkFamily;
  std::string face = lower(faceGbk);
  for (const auto& m : kFaces) {
    if (face != m.windowsFace) continue;
    std::string family(m.family);
    return !family.empty() && familyInstalled(family) ? family : g_cjkFamily;
  }
  // Any byte above ASCII: a Chinese face name such as 宋体 or 微软雅黑.
  bool ascii = std::all_of(face.begin(), face.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
  // Only an ASCII name is passed to fontconfig, in its own case; names with GBK bytes go to the
  // CJK family.
  if (ascii && familyInstalled(faceGbk)) return faceGbk;
  return g_cjkFamily;
}

bool needsCjk(std::string_view gbk) {
  return std::any_of(gbk.begin(), gbk.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; });
}

}  // namespace

void installStyle() {
  // Later calls return at once, so the Helvetica slots and the box types are set up only once.
  static bool installed = false;
  if (installed) return;
  installed = true;
  Fl::scheme("gtk+");
  Fl::background(0xF0, 0xF0, 0xF0);
  Fl::background2(0xFF, 0xFF, 0xFF);
  Fl::foreground(0, 0, 0);
  Fl::set_color(FL_SELECTION_COLOR, sys(syscolour::kHighlight));
  Fl::visible_focus(1);
  Fl::scrollbar_size(17);
  // A selected text is not dragged out of an edit box, as on Windows.
  Fl::dnd_text_ops(0);

  FcInit();
  // The chosen family is registered over FL_HELVETICA to FL_HELVETICA + 3 and recorded in the
  // table, so familyFont for the CJK family reuses these slots.
  g_cjkFamily = chineseFamily();
  // FLTK's own dialogs and menus use Helvetica: make it the CJK family.
  registerFamily(FL_HELVETICA, g_cjkFamily);

  // The insets are dx, dy, dw, dh, with dw and dh twice the edge; the edge equals borderWidth for
  // the matching style.
  Fl::set_boxtype(boxOf(kSunken), drawSunken, 2, 2, 4, 4);
  Fl::set_boxtype(boxOf(kRaisedFrame), drawRaisedFrame, 3, 3, 6, 6);
  Fl::set_boxtype(boxOf(kStaticEdge), drawStaticEdge, 1, 1, 2, 2);
  Fl::set_boxtype(boxOf(kSunkenInFrame), drawSunkenInFrame, 5, 5, 10, 10);
  Fl::set_boxtype(boxOf(kThinLine), drawThinLine, 1, 1, 2, 2);
}

const std::string& cjkFamily() { return g_cjkFamily; }

std::string toUtf8(std::string_view gbk) { return platform::gbkToUtf8(gbk); }
std::string toGbk(std::string_view utf8) { return platform::utf8ToGbk(utf8); }

std::string toDisplayLines(std::string_view gbk) {
  std::string utf8 = platform::gbkToUtf8(gbk);
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    // Only the \r of a \r\n pair is dropped, so "a\r\nb" becomes "a\nb" while a lone \r stays.
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
    out += utf8[i];
  }
  return out;
}

std::string fromDisplayLines(std::string_view utf8) {
  std::string crlf;
  crlf.reserve(utf8.size() + 16);
  for (char ch : utf8) {
    // Every \n gets a \r before it, so "a\nb" becomes "a\r\nb".
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  return platform::utf8ToGbk(crlf);
}

int fontPixelSize(const rt::FontValue& font) {
  // A missing font or a height of 0 gives 12 px; a negative height counts by its size, so -15
  // gives 15.
  if (!font || font->height == 0) return 12;
  return std::abs(font->height);
}

FontChoice chooseFont(const rt::FontValue& font, std::string_view sampleGbk) {
  // Without a font the result is FL_HELVETICA, which installStyle made the CJK family.
  if (!font) return {FL_HELVETICA, 12};
  std::string family = familyForFace(font->face());
  // Text with any byte of 0x80 or above needs the CJK family even when the face maps to a Latin
  // one.
  if (family != g_cjkFamily && needsCjk(sampleGbk)) family = g_cjkFamily;
  // Weight 600 or more adds 1 and italic adds 2, so bold italic is the family's fourth slot.
  int style = (font->weight >= 600 ? 1 : 0) + (font->italic ? 2 : 0);
  return {static_cast<Fl_Font>(familyFont(family) + style), fontPixelSize(font)};
}

Fl_Color colourOf(int32_t colorref, Fl_Color fallback) {
  auto v = static_cast<uint32_t>(colorref);
  // Any bit in the top byte gives the fallback; otherwise the bytes are read as red, green and
  // blue from low to high, so 0x0000FF gives pure red.
  if (v & 0xFF000000u) return fallback;
  return fl_rgb_color(static_cast<uchar>(v & 0xFF), static_cast<uchar>((v >> 8) & 0xFF),
                      static_cast<uchar>((v >> 16) & 0xFF));
}

Fl_Boxtype borderBox(int style) {
  switch (style) {
    case 1: return boxOf(kSunken);
    case 2: return boxOf(kRaisedFrame);
    case 3: return boxOf(kStaticEdge);
    case 4: return boxOf(kSunkenInFrame);
    case 5: return boxOf(kThinLine);
    default: return FL_FLAT_BOX;
  }
}

// These widths must stay equal to the insets registered in installStyle.
int borderWidth(int style) {
  switch (style) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 1;
    case 4: return 5;
    case 5: return 1;
    default: return 0;
  }
}

void drawButtonFace(int x, int y, int w, int h, ButtonLook look) {
  // The normal look; Hover and Pressed change both colours, while Focused changes only the edge
  // and adds a second inner rectangle.
  Fl_Color face = fl_rgb_color(225, 225, 225), edge = fl_rgb_color(173, 173, 173);
  switch (look) {
    case ButtonLook::Hover: face = fl_rgb_color(229, 241, 251), edge = fl_rgb_color(0, 120, 215); break;
    case ButtonLook::Pressed: face = fl_rgb_color(204, 228, 247), edge = fl_rgb_color(0, 84, 153); break;
    case ButtonLook::Focused: edge = fl_rgb_color(0, 120, 215); break;
    case ButtonLook::Disabled: face = fl_rgb_color(204, 204, 204), edge = fl_rgb_color(191, 191, 191); break;
    default: break;
  }
  fill(x, y, w, h, face);
  fl_color(edge);
  fl_rect(x, y, w, h);
  if (look == ButtonLook::Focused) fl_rect(x + 1, y + 1, w - 2, h - 2);
}

// A widget without a parent takes the face colour.
Fl_Color parentColour(const Fl_Widget& w) { return w.parent() ? w.parent()->color() : sys(syscolour::kFace); }

Fl_Align alignOf(int horizontal, int vertical) {
  // A value of 1, or any other value besides 0 and 2, sets no side flag, so the text is centred on
  // that axis.
  Fl_Align a = FL_ALIGN_INSIDE | FL_ALIGN_CLIP;
  if (horizontal == 0) a |= FL_ALIGN_LEFT;
  if (horizontal == 2) a |= FL_ALIGN_RIGHT;
  if (vertical == 0) a |= FL_ALIGN_TOP;
  if (vertical == 2) a |= FL_ALIGN_BOTTOM;
  return a;
}

std::unique_ptr<Picture> Picture::decode(std::string_view bytes, int32_t keyColour) {
  // Empty bytes, a failed decode or a non-positive size give nullptr.
  if (bytes.empty()) return nullptr;
  auto decoded = rt::decodePicture(bytes);
  if (!decoded || decoded->width <= 0 || decoded->height <= 0) return nullptr;
  std::unique_ptr<Picture> p(new Picture);
  p->pixels_ = std::move(decoded->pixels);
  auto key = static_cast<uint32_t>(keyColour);
  if (!(key & 0xFF000000u)) {
    // Pixels are four bytes (red, green, blue, alpha), built into the same low-to-high order as
    // the key, and a match gets alpha 0; the i + 3 bound skips a trailing partial pixel.
    for (size_t i = 0; i + 3 < p->pixels_.size(); i += 4) {
      uint32_t rgb = p->pixels_[i] | (p->pixels_[i + 1] << 8) | (p->pixels_[i + 2] << 16);
      if (rgb == key) p->pixels_[i + 3] = 0;
    }
  }
  // Fl_RGB_Image reads pixels_ in place, so the buffer is kept in the Picture beside the image.
  p->image_ = std::make_unique<Fl_RGB_Image>(p->pixels_.data(), decoded->width, decoded->height, 4);
  return p;
}

Picture::~Picture() = default;

void drawEtchedFrame(int x, int y, int w, int h) {
  // Two rectangles one pixel apart, shadow then highlight, each w - 1 by h - 1, make an etched
  // line; below 2 px nothing is drawn.
  if (w < 2 || h < 2) return;
  fl_color(sys(syscolour::kShadow));
  fl_rect(x, y, w - 1, h - 1);
  fl_color(sys(syscolour::kHilight));
  fl_rect(x + 1, y + 1, w - 1, h - 1);
}

}  // namespace ui::fltk
