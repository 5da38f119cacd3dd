#pragma once
// The format readers behind decodePicture. Each takes the whole file (or, for
// an icon entry, the entry's bytes) and gives nullopt on any fault.
#include <cstdint>
#include <optional>
#include <string_view>

#include "vocabulary/image/picture.h"

namespace rt::picture_formats {

std::optional<RgbaImage> decodePng(std::string_view bytes);
std::optional<RgbaImage> decodeJpeg(std::string_view bytes);

// A BMP file: file header, then a DIB.
std::optional<RgbaImage> decodeBmp(std::string_view bytes);
// A DIB as stored in an icon: the header's height counts the colour rows and
// the 1-bit transparency mask that follows them.
std::optional<RgbaImage> decodeIconDib(std::string_view bytes);

inline bool sizeAcceptable(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

inline bool startsWith(std::string_view bytes, std::string_view magic) {
  return bytes.substr(0, magic.size()) == magic;
}

inline uint32_t readLe16(const unsigned char* p) { return p[0] | (p[1] << 8); }
inline uint32_t readLe32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace rt::picture_formats
