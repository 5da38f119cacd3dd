// Format detection, the ICO container and resampling.
#include "vocabulary/image/picture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "vocabulary/image/picture_formats.h"

namespace rt {
namespace {

using namespace picture_formats;

constexpr std::string_view kPngMagic{"\x89PNG\r\n\x1a\n", 8};
constexpr std::string_view kJpegMagic{"\xFF\xD8\xFF", 3};
// Lengths are given explicitly because the icon signature contains zero bytes, where a view built
// from the bare literal would stop.
constexpr std::string_view kIconMagic{"\0\0\1\0", 4};

// bytes is a view into the container passed to readIconDirectory, which must outlive the entries.
struct IconEntry {
  int size = 0;  // the larger of the stated width and height
  int bitCount = 0;
  std::string_view bytes;
};

std::optional<std::vector<IconEntry>> readIconDirectory(std::string_view ico) {
  if (ico.size() < 6 || !startsWith(ico, kIconMagic)) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(ico.data());
  const uint32_t count = readLe16(p + 4);
  // Each directory entry is 16 bytes after the 6-byte header, so count entries need 6 + 16 * count
  // bytes.
  if (count == 0 || 6 + size_t{count} * 16 > ico.size()) return std::nullopt;

  std::vector<IconEntry> entries;
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char* e = p + 6 + i * 16;
    const uint32_t size = readLe32(e + 8);
    const uint32_t offset = readLe32(e + 12);
    // The offset is checked first so that ico.size() - offset cannot wrap; one bad entry rejects
    // the whole directory, unlike a decode failure later.
    if (offset > ico.size() || size > ico.size() - offset || size == 0) return std::nullopt;
    // A stored width or height of 0 means 256.
    const int width = e[0] ? e[0] : 256;
    const int height = e[1] ? e[1] : 256;
    entries.push_back({std::max(width, height), static_cast<int>(readLe16(e + 6)),
                       ico.substr(offset, size)});
  }
  return entries;
}

std::optional<RgbaImage> decodeIconImage(std::string_view entry) {
  if (startsWith(entry, kPngMagic)) return decodePng(entry);
  return decodeIconDib(entry);
}

// Entries in the order they should be tried for an icon of `preferredSize`:
// the ones at least that large from the smallest up, then the smaller ones
// from the largest down; deeper colour first among equal sizes.
void orderForSize(std::vector<IconEntry>& entries, int preferredSize) {
  // Stable, so entries equal in size and depth keep directory order; sizes 16, 48, 32 with
  // preferred 17 sort to 32, 48, 16.
  std::stable_sort(entries.begin(), entries.end(), [&](const IconEntry& a, const IconEntry& b) {
    const bool aFits = a.size >= preferredSize;
    const bool bFits = b.size >= preferredSize;
    if (aFits != bFits) return aFits;
    if (a.size != b.size) return aFits ? a.size < b.size : a.size > b.size;
    return a.bitCount > b.bitCount;
  });
}

std::optional<RgbaImage> decodeAny(std::string_view bytes) {
  if (startsWith(bytes, kPngMagic)) return decodePng(bytes);
  if (startsWith(bytes, kJpegMagic)) return decodeJpeg(bytes);
  // Icons decode their largest entry at its own size here, through preferred size 0.
  if (startsWith(bytes, kIconMagic)) return decodeIconEntry(bytes, 0);
  if (startsWith(bytes, "BM")) return decodeBmp(bytes);
  return std::nullopt;
}

// For each target index, the source indices it covers and their share of it.
struct Tap {
  int source;
  float weight;
};

// Above scale 1, each target cell averages every source sample it overlaps, weighted by overlap /
// scale so the weights sum to 1: 5 to 2 gives scale 2.5, and target 0 takes samples 0, 1 and 2 at
// 0.4, 0.4 and 0.2.
std::vector<std::vector<Tap>> areaTaps(int sourceLength, int targetLength) {
  std::vector<std::vector<Tap>> taps(targetLength);
  const double scale = double(sourceLength) / targetLength;
  for (int t = 0; t < targetLength; ++t) {
    if (scale <= 1) {
      // Enlarging: linear interpolation between the two nearest samples.
      const double centre = std::clamp((t + 0.5) * scale - 0.5, 0.0, sourceLength - 1.0);
      const int left = static_cast<int>(centre);
      const double f = centre - left;
      taps[t].push_back({left, float(1 - f)});
      // At the last sample f is 0 after clamping, and no right tap is added past the end.
      if (left + 1 < sourceLength) taps[t].push_back({left + 1, float(f)});
      continue;
    }
    const double begin = t * scale;
    const double end = begin + scale;
    for (int s = static_cast<int>(begin); s < sourceLength && s < end; ++s) {
      const double covered = std::min<double>(s + 1, end) - std::max<double>(s, begin);
      // Skips zero-width overlaps where a cell edge falls exactly on a sample edge.
      if (covered > 0) taps[t].push_back({s, float(covered / scale)});
    }
  }
  return taps;
}

}  // namespace

std::optional<RgbaImage> decodePicture(std::string_view bytes) {
  // An allocation failure inside any decoder becomes an ordinary failed decode.
  try {
    return decodeAny(bytes);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<RgbaImage> decodeIconEntry(std::string_view ico, int preferredSize) {
  auto entries = readIconDirectory(ico);
  if (!entries) return std::nullopt;
  // A preferred size of 0 or less becomes INT_MAX, so no entry fits and the sort tries the largest
  // first.
  orderForSize(*entries, preferredSize > 0 ? preferredSize : INT_MAX);
  try {
    for (const IconEntry& entry : *entries) {
      auto image = decodeIconImage(entry.bytes);
      if (!image) continue;
      // Only the first entry that decodes is used; unless it is already that size, it is scaled to
      // a preferredSize square, even when it is not square.
      if (preferredSize <= 0 || (image->width == preferredSize && image->height == preferredSize)) {
        return image;
      }
      return scalePicture(*image, preferredSize, preferredSize);
    }
  } catch (const std::bad_alloc&) {
  }
  return std::nullopt;
}

RgbaImage scalePicture(const RgbaImage& source, int width, int height) {
  const auto across = areaTaps(source.width, width);
  const auto down = areaTaps(source.height, height);

  // Horizontal pass into premultiplied floats, then the vertical pass.
  std::vector<float> wide(size_t(width) * source.height * 4, 0.0f);
  // The first pass scales rows into floats weighted by alpha, so transparent pixels add no colour;
  // the buffer is width by source height.
  for (int y = 0; y < source.height; ++y) {
    const uint8_t* row = source.pixels.data() + size_t(y) * source.width * 4;
    float* out = wide.data() + size_t(y) * width * 4;
    for (int x = 0; x < width; ++x, out += 4) {
      for (const Tap& tap : across[x]) {
        const uint8_t* px = row + size_t(tap.source) * 4;
        const float a = px[3] * tap.weight;
        out[0] += px[0] * a;
        out[1] += px[1] * a;
        out[2] += px[2] * a;
        out[3] += a;
      }
    }
  }

  RgbaImage result;
  result.width = width;
  result.height = height;
  result.pixels.resize(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    uint8_t* out = result.pixels.data() + size_t(y) * width * 4;
    for (int x = 0; x < width; ++x, out += 4) {
      float sum[4] = {0, 0, 0, 0};
      for (const Tap& tap : down[y]) {
        const float* px = wide.data() + (size_t(tap.source) * width + x) * 4;
        for (int c = 0; c < 4; ++c) sum[c] += px[c] * tap.weight;
      }
      // Dividing by the summed alpha undoes the weighting; where alpha is 0 the colour is written
      // as 0.
      const float alpha = sum[3];
      for (int c = 0; c < 3; ++c) {
        const float value = alpha > 0 ? sum[c] / alpha : 0.0f;
        out[c] = static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
      }
      // Alpha is rounded and clamped, so 127.5 becomes 128.
      out[3] = static_cast<uint8_t>(std::clamp(std::lround(alpha), 0L, 255L));
    }
  }
  return result;
}

}  // namespace rt
