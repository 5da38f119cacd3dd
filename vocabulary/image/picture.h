#pragma once
// Picture decoding shared by every backend: the pictures a template carries
// (button states, window icons, backgrounds) arrive as file bytes and leave as
// plain RGBA pixels that a backend turns into its own bitmap.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace rt {

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // RGBA, row-major, top row first, not premultiplied
};

// Largest width or height accepted; anything larger is treated as corrupt.
constexpr int kMaxPictureSide = 16384;
// Largest pixel count accepted (256 MiB of RGBA), so that a few header bytes
// cannot make us allocate gigabytes.
constexpr int64_t kMaxPicturePixels = int64_t{64} << 20;

// Decodes a PNG, JPEG, ICO (PNG entries or uncompressed DIB entries; the
// largest entry that decodes is taken) or BMP file held in memory. Corrupt, truncated,
// unknown or oversized input gives nullopt; it never throws or aborts.
std::optional<RgbaImage> decodePicture(std::string_view bytes);

// Picks the entry of an ICO file that suits an icon of preferredSize pixels
// (the smallest entry at least that large, else the largest) and returns it
// scaled to preferredSize x preferredSize; an entry that fails to decode is
// passed over for the next best. preferredSize <= 0 returns the largest entry
// unscaled. Input that is not a readable ICO gives nullopt.
std::optional<RgbaImage> decodeIconEntry(std::string_view ico, int preferredSize);

// Resamples an image to width x height by area averaging on premultiplied
// alpha, so that transparent pixels never bleed their colour into edges.
// Both sizes must be positive.
RgbaImage scalePicture(const RgbaImage& source, int width, int height);

}  // namespace rt
