// JPEG through libjpeg. Errors longjmp back to the setjmp in readImage, which,
// like the message hooks, holds only plain data; the decompressor belongs to
// JpegReader. A stream that runs out early is an error here: libjpeg would
// only warn and pad the picture with grey.
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <climits>
#include <vector>

#include "vocabulary/image/picture_formats.h"

namespace rt::picture_formats {
namespace {

struct ErrorTrap {
  jpeg_error_mgr manager;  // first member: libjpeg hands back a pointer to it
  jmp_buf jump;
};

ErrorTrap* trapOf(j_common_ptr common) { return reinterpret_cast<ErrorTrap*>(common->err); }

[[noreturn]] void failDecode(j_common_ptr common) { longjmp(trapOf(common)->jump, 1); }

void onMessage(j_common_ptr common, int level) {
  if (level < 0 && common->err->msg_code == JWRN_JPEG_EOF) longjmp(trapOf(common)->jump, 1);
}

class JpegReader {
 public:
  JpegReader() {
    jpeg_std_error(&trap_.manager);
    trap_.manager.error_exit = failDecode;
    trap_.manager.emit_message = onMessage;
    info_.err = &trap_.manager;
  }
  ~JpegReader() {
    if (created_) jpeg_destroy_decompress(&info_);
  }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;

  jpeg_decompress_struct* info() { return &info_; }
  ErrorTrap* trap() { return &trap_; }
  void markCreated() { created_ = true; }

 private:
  ErrorTrap trap_{};
  jpeg_decompress_struct info_{};
  bool created_ = false;
};

// Adobe applications store CMYK inverted and say so in their APP14 marker.
void cmykToRgba(const JSAMPLE* in, uint8_t* out, int width, bool inverted) {
  for (int x = 0; x < width; ++x, in += 4, out += 4) {
    const int k = inverted ? in[3] : 255 - in[3];
    for (int c = 0; c < 3; ++c) {
      const int ink = inverted ? in[c] : 255 - in[c];
      out[c] = static_cast<uint8_t>((ink * k + 127) / 255);
    }
    out[3] = 255;
  }
}

void rgbToRgba(const JSAMPLE* in, uint8_t* out, int width) {
  for (int x = 0; x < width; ++x, in += 3, out += 4) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    out[3] = 255;
  }
}

bool readImage(JpegReader& reader, std::string_view bytes, RgbaImage& image,
               std::vector<JSAMPLE>& row) {
  jpeg_decompress_struct* info = reader.info();
  if (setjmp(reader.trap()->jump)) return false;

  jpeg_create_decompress(info);
  reader.markCreated();
  jpeg_mem_src(info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(info, TRUE);
  if (!sizeAcceptable(info->image_width, info->image_height)) return false;

  const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
  info->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(info);

  const int width = static_cast<int>(info->output_width);
  const int height = static_cast<int>(info->output_height);
  image.width = width;
  image.height = height;
  image.pixels.resize(size_t(width) * height * 4);
  row.resize(size_t(width) * info->output_components);
  while (info->output_scanline < info->output_height) {
    uint8_t* out = image.pixels.data() + size_t(info->output_scanline) * width * 4;
    JSAMPROW rowPointer = row.data();
    if (jpeg_read_scanlines(info, &rowPointer, 1) != 1) return false;
    if (cmyk) {
      cmykToRgba(row.data(), out, width, info->saw_Adobe_marker);
    } else {
      rgbToRgba(row.data(), out, width);
    }
  }
  // Reads on to the end-of-image marker, so a stream cut short is caught.
  jpeg_finish_decompress(info);
  return true;
}

}  // namespace

std::optional<RgbaImage> decodeJpeg(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > ULONG_MAX) return std::nullopt;
  JpegReader reader;
  RgbaImage image;
  std::vector<JSAMPLE> row;
  if (!readImage(reader, bytes, image, row)) return std::nullopt;
  return image;
}

}  // namespace rt::picture_formats
