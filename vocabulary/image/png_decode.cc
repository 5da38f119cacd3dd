// PNG through libpng. libpng reports errors by longjmp back to the setjmp in
// readImage; that function and the read callback hold only plain data, so the
// jump skips no destructor. The structures themselves belong to PngReader.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "vocabulary/image/picture_formats.h"

namespace rt::picture_formats {
namespace {

struct Source {
  const unsigned char* data;
  size_t left;
};

void readBytes(png_structp png, png_bytep out, size_t length) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (length > source->left) png_error(png, "truncated");
  std::memcpy(out, source->data, length);
  source->data += length;
  source->left -= length;
}

// Silent: a picture that fails to decode is reported by the caller, once.
[[noreturn]] void failDecode(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignoreWarning(png_structp, png_const_charp) {}

class PngReader {
 public:
  PngReader() {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failDecode, ignoreWarning);
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~PngReader() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

bool readImage(png_structp png, png_infop info, Source* source, RgbaImage& image,
               std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png))) return false;

  png_set_read_fn(png, source, readBytes);
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!sizeAcceptable(width, height)) return false;

  // Whatever the stored form (palette, grey, 1 to 16 bits, tRNS), ask libpng
  // for 8-bit RGBA.
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{width} * 4) return false;

  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.resize(size_t{width} * height * 4);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.pixels.data() + size_t{y} * width * 4;
  png_read_image(png, rows.data());
  // Reads up to IEND, so a file cut anywhere is caught by its chunk CRCs.
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

std::optional<RgbaImage> decodePng(std::string_view bytes) {
  PngReader reader;
  if (!reader.png() || !reader.info()) return std::nullopt;
  Source source{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
  RgbaImage image;
  std::vector<png_bytep> rows;
  if (!readImage(reader.png(), reader.info(), &source, image, rows)) return std::nullopt;
  return image;
}

}  // namespace rt::picture_formats
