#include "png_write.h"

#include <png.h>

#include <csetjmp>
#include <stdexcept>

namespace picgen {
namespace {

void append(png_structp png, png_bytep data, size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}
void flushNothing(png_structp) {}

void appendLe16(std::string& out, uint32_t v) {
  out += char(v & 0xFF);
  out += char((v >> 8) & 0xFF);
}

// libpng's errors longjmp back here; this frame holds only plain data.
bool writeImage(png_structp png, png_infop info, std::string* out, int width, int height,
                const uint8_t* rgba) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, append, flushNothing);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, rgba + size_t(y) * width * 4);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::string encodePng(int width, int height, const std::vector<uint8_t>& rgba) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool written = info && writeImage(png, info, &out, width, height, rgba.data());
  png_destroy_write_struct(&png, &info);
  if (!written) throw std::runtime_error("libpng could not write the picture");
  return out;
}

std::string encodePngIcon(int width, int height, const std::string& png) {
  std::string out;
  appendLe16(out, 0);  // reserved
  appendLe16(out, 1);  // icon
  appendLe16(out, 1);  // one entry
  out += char(width >= 256 ? 0 : width);
  out += char(height >= 256 ? 0 : height);
  out += '\0';  // no palette
  out += '\0';
  appendLe16(out, 1);   // planes
  appendLe16(out, 32);  // bits per pixel
  const uint32_t size = uint32_t(png.size());
  appendLe16(out, size & 0xFFFF);
  appendLe16(out, size >> 16);
  appendLe16(out, 22);  // the entry follows the directory
  appendLe16(out, 0);
  return out + png;
}

}  // namespace picgen
