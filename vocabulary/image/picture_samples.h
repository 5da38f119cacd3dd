#pragma once
// Encoders that make test pictures in memory, in the stored forms the decoder
// has to read back.
#include <cstdint>
#include <string>
#include <vector>

#include "vocabulary/image/picture.h"

namespace rt::samples {

RgbaImage makeImage(int width, int height, const std::vector<uint32_t>& rgba);  // 0xRRGGBBAA

// colorType and bitDepth as libpng names them: RGBA 8, RGB 8, grey 1 (black
// and white only), grey+alpha 16, palette 8 (with a tRNS chunk).
std::string encodePng(const RgbaImage& image, int colorType, int bitDepth, bool interlaced);

// samples: `components` bytes per pixel in the given libjpeg colour space.
std::string encodeJpeg(int width, int height, int components, int colorSpace,
                       const std::vector<uint8_t>& samples, int quality);

// An uncompressed DIB of 8 (palette), 16 (5-6-5 bit fields), 24 or 32 bits.
// An icon DIB is bottom-up with doubled height and a 1-bit mask (alpha below
// 128 is transparent); zeroAlpha leaves a 32-bit image's alpha bytes at zero.
std::string encodeDib(const RgbaImage& image, int bitCount, bool forIcon, bool topDown = false,
                      bool zeroAlpha = false);
std::string encodeBmp(const RgbaImage& image, int bitCount, bool topDown = false,
                      bool zeroAlpha = false);

struct IconPart {
  int statedSize;
  int bitCount;
  std::string bytes;
};
std::string encodeIco(const std::vector<IconPart>& parts);

}  // namespace rt::samples
