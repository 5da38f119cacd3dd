/*
 * Turns stored property values into GDI objects: colours with a default sentinel, fonts rebuilt
 * from a stored LOGFONT, reusable solid brushes, bitmaps of decoded pictures, and icons. Decoded
 * pictures arrive as RGBA pixels and are copied into 32-bit top-down DIB sections in BGRA order.
 * They are either blended over a background into an opaque bitmap or kept with their alpha in an
 * icon whose mask stays clear. OwnedFont and SolidBrush each own one handle and delete it when it
 * is replaced or they are destroyed. The program icon is read from the executable's icon group
 * resource once per size and cached for the life of the process.
 */
#include "ui/win32/gdi.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/encoding.h"
#include "ui/win32/dpi.h"

namespace ui::win32 {

std::optional<COLORREF> colourOf(int32_t stored) {
  // The default sentinel has no colour; any other value keeps only its low 24 bits, the red, green
  // and blue of a COLORREF.
  if (static_cast<uint32_t>(stored) == rt::kDefaultColour) return std::nullopt;
  return static_cast<COLORREF>(stored) & 0x00FFFFFFu;
}

LOGFONTW logFontOf(const rt::LogFont& f) {
  LOGFONTW lf{};
  // Font sizes are pixels at 96 dpi, as the layouts are.
  lf.lfHeight = scaled(f.height);
  lf.lfWidth = scaled(f.width);
  lf.lfEscapement = f.escapement;
  lf.lfOrientation = f.orientation;
  lf.lfWeight = f.weight;
  lf.lfItalic = f.italic;
  lf.lfUnderline = f.underline;
  lf.lfStrikeOut = f.strikeOut;
  // The stored character set, precisions, quality and pitch are replaced, so
  // that the system picks a face for the user's own script.
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = 0;
  lf.lfClipPrecision = 0;
  lf.lfQuality = PROOF_QUALITY;
  lf.lfPitchAndFamily = 0;
  std::wstring face = platform::gbkToWide(f.face());
  // At most LF_FACESIZE-1 characters are copied, so the terminating zero left by the zeroed
  // LOGFONTW stays in place.
  face.resize(std::min<size_t>(face.size(), LF_FACESIZE - 1));
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  return lf;
}

void OwnedFont::set(const rt::FontValue& font) {
  // The new font is made before the old one is deleted. An empty value or a failed creation leaves
  // font_ null, and get() then answers with the stock GUI font.
  HFONT next = nullptr;
  if (font) {
    LOGFONTW lf = logFontOf(*font);
    next = CreateFontIndirectW(&lf);
  }
  reset();
  font_ = next;
}

void OwnedFont::reset() {
  if (font_) DeleteObject(font_);
  font_ = nullptr;
}

HBRUSH SolidBrush::get(COLORREF colour) {
  // The brush is reused while the colour is unchanged. A new colour deletes the old brush, so a
  // handle returned earlier is no longer valid.
  if (brush_ && colour == colour_) return brush_;
  reset();
  brush_ = CreateSolidBrush(colour);
  colour_ = colour;
  return brush_;
}

void SolidBrush::reset() {
  if (brush_) DeleteObject(brush_);
  brush_ = nullptr;
}

namespace {

// A 32-bit top-down DIB section; `bits` receives its BGRA pixels.
HBITMAP dibSection(int width, int height, uint8_t** bits) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  // A negative height makes the rows run top-down, so pixel i of the decoded image is pixel i of
  // the bitmap.
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* p = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
  *bits = static_cast<uint8_t*>(p);
  return bits && *bits ? bmp : nullptr;
}

HICON iconOfImage(const rt::RgbaImage& image) {
  uint8_t* bits = nullptr;
  HBITMAP colour = dibSection(image.width, image.height, &bits);
  if (!colour) return nullptr;
  const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* s = &image.pixels[i * 4];
    uint8_t* d = bits + i * 4;
    // Decoded pixels are RGBA and the DIB wants BGRA, so red and blue swap places and alpha is
    // kept.
    d[0] = s[2];
    d[1] = s[1];
    d[2] = s[0];
    d[3] = s[3];
  }
  // The alpha channel of the colour bitmap decides; the mask stays clear.
  std::vector<uint8_t> zeros(static_cast<size_t>((image.width + 15) / 16 * 2) * static_cast<size_t>(image.height));
  HBITMAP mask = CreateBitmap(image.width, image.height, 1, 1, zeros.data());
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour;
  info.hbmMask = mask;
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies the bitmaps, so both are deleted here whether or not the icon was
  // made.
  DeleteObject(colour);
  DeleteObject(mask);
  return icon;
}

// The bytes of the icon image that resource group `id` holds for `size`.
std::string_view resourceIconBytes(int id, int size) {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC group = FindResourceW(self, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  if (!group) return {};
  auto* dir = static_cast<BYTE*>(LockResource(LoadResource(self, group)));
  if (!dir) return {};
  // Picks the image id in the group that best fits size, or 0 when none does.
  int entry = LookupIconIdFromDirectoryEx(dir, TRUE, size, size, LR_DEFAULTCOLOR);
  HRSRC image = entry ? FindResourceW(self, MAKEINTRESOURCEW(entry), MAKEINTRESOURCEW(3)) : nullptr;  // RT_ICON
  if (!image) return {};
  auto* bytes = static_cast<const char*>(LockResource(LoadResource(self, image)));
  return bytes ? std::string_view(bytes, SizeofResource(self, image)) : std::string_view();
}

}  // namespace

HBITMAP bitmapOfPicture(std::string_view bytes, COLORREF background, std::optional<COLORREF> transparent,
                        SIZE* size) {
  if (bytes.empty()) return nullptr;
  auto image = rt::decodePicture(bytes);
  if (!image || image->width <= 0 || image->height <= 0) return nullptr;
  uint8_t* bits = nullptr;
  HBITMAP bmp = dibSection(image->width, image->height, &bits);
  if (!bmp) return nullptr;
  const int back[3] = {GetRValue(background), GetGValue(background), GetBValue(background)};
  const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* s = &image->pixels[i * 4];
    int a = s[3];
    // A pixel of exactly the transparent colour is treated as fully transparent, whatever its own
    // alpha.
    if (transparent && RGB(s[0], s[1], s[2]) == *transparent) a = 0;
    uint8_t* d = bits + i * 4;
    // Blends over the background with rounding and writes BGR order: a channel of 200 at alpha 128
    // over 0 gives (25600+127)/255 = 100.
    for (int c = 0; c < 3; ++c) d[2 - c] = static_cast<uint8_t>((s[c] * a + back[c] * (255 - a) + 127) / 255);
    // The composed result is always opaque.
    d[3] = 255;
  }
  if (size) *size = {image->width, image->height};
  return bmp;
}

HICON iconOfIco(std::string_view ico, int size) {
  if (ico.empty()) return nullptr;
  auto image = rt::decodeIconEntry(ico, size);
  return image ? iconOfImage(*image) : nullptr;
}

HICON programIcon(int size) {
  static std::map<int, HICON> cache;
  // One icon per size for the whole process; cached handles are shared and never released.
  if (auto it = cache.find(size); it != cache.end()) return it->second;
  HICON icon = nullptr;
  std::string_view bytes = resourceIconBytes(1, size);
  if (!bytes.empty()) {
    // An entry is a PNG file or a bitmap without its file header.
    if (auto image = rt::decodePicture(bytes)) {
      // A decoded entry of another size is scaled, so the icon is exactly size pixels square.
      if (image->width != size || image->height != size) *image = rt::scalePicture(*image, size, size);
      icon = iconOfImage(*image);
    } else {
      // Entries that do not decode as pictures are handed to the system as raw icon resource
      // bytes.
      icon = CreateIconFromResourceEx(reinterpret_cast<PBYTE>(const_cast<char*>(bytes.data())),
                                      static_cast<DWORD>(bytes.size()), TRUE, 0x00030000, size, size,
                                      LR_DEFAULTCOLOR);
    }
  }
  if (!icon) icon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
  // The system icon fallback is cached too, so a missing resource is looked up only once per size.
  cache[size] = icon;
  return icon;
}

}  // namespace ui::win32
