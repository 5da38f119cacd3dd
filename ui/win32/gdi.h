#pragma once
// Fonts, brushes, bitmaps and icons made from the components' stored values.
#include <windows.h>

#include <optional>
#include <string_view>

#include "vocabulary/image/picture.h"
#include "vocabulary/property.h"

namespace ui::win32 {

// A colour property: nullopt for the stored "system default" value.
std::optional<COLORREF> colourOf(int32_t stored);

// The font of a font property: a stored LOGFONT with the character set
// forced to DEFAULT_CHARSET, precisions 0, PROOF_QUALITY and pitch 0, its face
// converted from GBK; no stored font is the system's default GUI font.
class OwnedFont {
 public:
  OwnedFont() = default;
  ~OwnedFont() { reset(); }
  OwnedFont(const OwnedFont&) = delete;
  OwnedFont& operator=(const OwnedFont&) = delete;
  void set(const rt::FontValue& font);
  HFONT get() const { return font_ ? font_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

 private:
  void reset();
  HFONT font_ = nullptr;  // owned; nullptr = the stock default GUI font
};

LOGFONTW logFontOf(const rt::LogFont& stored);

// A solid brush that follows one colour.
class SolidBrush {
 public:
  SolidBrush() = default;
  ~SolidBrush() { reset(); }
  SolidBrush(const SolidBrush&) = delete;
  SolidBrush& operator=(const SolidBrush&) = delete;
  HBRUSH get(COLORREF colour);

 private:
  void reset();
  HBRUSH brush_ = nullptr;
  COLORREF colour_ = 0;
};

// A bitmap of the picture (PNG, JPEG, BMP, ICO bytes) composed over
// `background`; pixels of exactly the colour `transparent` show the
// background too. nullptr for an empty or unreadable picture.
HBITMAP bitmapOfPicture(std::string_view bytes, COLORREF background,
                        std::optional<COLORREF> transparent, SIZE* size);

// An icon of `size` pixels from the bytes of an ICO file; nullptr when they
// hold no readable icon.
HICON iconOfIco(std::string_view ico, int size);
// The program's own icon (resource 1 of the executable) at `size` pixels,
// else the system's application icon. Shared: never destroyed by callers.
HICON programIcon(int size);

}  // namespace ui::win32
