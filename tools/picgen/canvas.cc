/*
 * Rasterizes shapes into a premultiplied RGBA float canvas. A Shape maps a point to a value that
 * is at most zero inside; coverage samples it 8 by 8 times per pixel to build a 0 to 1 mask, which
 * may be blurred, shifted, multiplied or inverted before fill blends a Paint through it. shadow
 * chains coverage, blur and fill, and rgba turns the stored values back into straight 8-bit RGBA.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace picgen {
namespace {

// 64 samples per pixel, so coverage moves in steps of 1/64.
constexpr int kSamples = 8;  // per axis

// One pass of a box blur of half-width `r` along rows (step 1) or columns.
void boxPass(std::vector<float>& v, int width, int height, int r, bool alongRows) {
  const int lines = alongRows ? height : width;
  const int length = alongRows ? width : height;
  std::vector<float> line(length);
  for (int l = 0; l < lines; ++l) {
    auto at = [&](int i) -> float& {
      return alongRows ? v[size_t(l) * width + i] : v[size_t(i) * width + l];
    };
    // Copies the line first, so every sum reads values not yet blurred.
    for (int i = 0; i < length; ++i) line[i] = at(i);
    for (int i = 0; i < length; ++i) {
      float sum = 0;
      for (int k = -r; k <= r; ++k) {
        const int j = i + k;
        if (j >= 0 && j < length) sum += line[j];
      }
      // Samples past the edge add nothing, yet the divisor stays 2r+1, so values fade toward zero
      // at the borders.
      at(i) = sum / float(2 * r + 1);
    }
  }
}

}  // namespace

// 0xFF8000 gives r 1, g 128/255 and b 0.
Colour hex(uint32_t rrggbb, float alpha) {
  return {float((rrggbb >> 16) & 0xFF) / 255, float((rrggbb >> 8) & 0xFF) / 255,
          float(rrggbb & 0xFF) / 255, alpha};
}

Colour mix(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

Paint solid(Colour c) {
  return [c](double, double) { return c; };
}

Paint linear(double x0, double y0, Colour from, double x1, double y1, Colour to) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double lengthSquared = dx * dx + dy * dy;
  return [=](double x, double y) {
    // t is the point's projection onto the segment over its squared length, clamped so the end
    // colours hold beyond either end.
    const double t = ((x - x0) * dx + (y - y0) * dy) / lengthSquared;
    return mix(from, to, float(std::clamp(t, 0.0, 1.0)));
  };
}

Mask coverage(int width, int height, const Shape& shape) {
  Mask mask{width, height, std::vector<float>(size_t(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int inside = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // Samples sit at sub-cell centres, (sx + 0.5) / 8 into the pixel.
          inside += shape(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples) <= 0;
        }
      }
      mask.value[size_t(y) * width + x] = float(inside) / (kSamples * kSamples);
    }
  }
  return mask;
}

Mask blurred(const Mask& mask, double radius) {
  Mask out = mask;
  // Three passes of a box of half-width r blur like a Gaussian of
  // sigma = sqrt(((2r + 1)^2 - 1) / 4), close to 1.2 r.
  const int r = std::max(1, int(std::lround(radius / 1.2)));
  for (int pass = 0; pass < 3; ++pass) {
    boxPass(out.value, out.width, out.height, r, true);
    boxPass(out.value, out.width, out.height, r, false);
  }
  return out;
}

Mask shifted(const Mask& mask, int dx, int dy) {
  // Pixels whose source falls outside the mask stay zero.
  Mask out{mask.width, mask.height, std::vector<float>(mask.value.size(), 0.0f)};
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      const int sx = x - dx, sy = y - dy;
      if (sx >= 0 && sy >= 0 && sx < mask.width && sy < mask.height) {
        out.value[size_t(y) * mask.width + x] = mask.at(sx, sy);
      }
    }
  }
  return out;
}

// b must have at least as many values as a; values multiply index by index.
Mask multiplied(const Mask& a, const Mask& b) {
  Mask out = a;
  for (size_t i = 0; i < out.value.size(); ++i) out.value[i] *= b.value[i];
  return out;
}

Mask inverted(const Mask& mask) {
  Mask out = mask;
  for (float& v : out.value) v = 1 - v;
  return out;
}

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), pixels_(size_t(width) * height * 4, 0.0f) {}

void Canvas::fill(const Shape& shape, const Paint& paint) {
  fill(coverage(width_, height_, shape), paint);
}

void Canvas::fill(const Mask& mask, const Paint& paint) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const float cover = mask.at(x, y);
      // Pixels with no coverage are left as they are, and the paint is never evaluated there.
      if (cover <= 0) continue;
      const Colour c = paint(x + 0.5, y + 0.5);
      const float a = c.a * cover;
      float* px = &pixels_[(size_t(y) * width_ + x) * 4];
      // Source-over on premultiplied values: the colour times its effective alpha, plus the
      // existing value times 1 - a.
      px[0] = c.r * a + px[0] * (1 - a);
      px[1] = c.g * a + px[1] * (1 - a);
      px[2] = c.b * a + px[2] * (1 - a);
      px[3] = a + px[3] * (1 - a);
    }
  }
}

void Canvas::shadow(const Shape& shape, double dx, double dy, double radius, Colour colour) {
  // Captures shape, dx and dy by reference; the lambda is used only within this call.
  const Shape moved = [&](double x, double y) { return shape(x - dx, y - dy); };
  fill(blurred(coverage(width_, height_, moved), radius), solid(colour));
}

std::vector<uint8_t> Canvas::rgba() const {
  std::vector<uint8_t> out(pixels_.size());
  for (size_t i = 0; i < pixels_.size(); i += 4) {
    const float a = pixels_[i + 3];
    for (int c = 0; c < 3; ++c) {
      // Divides out the premultiplied alpha; a fully transparent pixel gets colour 0.
      const float v = a > 0 ? pixels_[i + c] / a : 0;
      out[i + c] = uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    }
    out[i + 3] = uint8_t(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
  }
  return out;
}

}  // namespace picgen
