#pragma once
// A small raster for drawing pictures: shapes are signed distance functions
// (negative inside), sampled 8 x 8 times per pixel for anti-aliased coverage,
// and painted onto premultiplied RGBA in floating point.
#include <cstdint>
#include <functional>
#include <vector>

namespace picgen {

struct Colour {
  float r = 0, g = 0, b = 0, a = 1;  // 0..1, not premultiplied
};

Colour hex(uint32_t rrggbb, float alpha = 1);
Colour mix(Colour a, Colour b, float t);  // t = 0 gives a

using Shape = std::function<double(double x, double y)>;  // signed distance in pixels
using Paint = std::function<Colour(double x, double y)>;

Paint solid(Colour c);
// Linear gradient from `from` at (x0, y0) to `to` at (x1, y1), clamped beyond.
Paint linear(double x0, double y0, Colour from, double x1, double y1, Colour to);

// Coverage per pixel, 0..1.
struct Mask {
  int width = 0, height = 0;
  std::vector<float> value;

  float at(int x, int y) const { return value[size_t(y) * width + x]; }
};

Mask coverage(int width, int height, const Shape& shape);
Mask blurred(const Mask& mask, double radius);  // three box passes, close to a Gaussian
Mask shifted(const Mask& mask, int dx, int dy);
Mask multiplied(const Mask& a, const Mask& b);
Mask inverted(const Mask& mask);

class Canvas {
 public:
  Canvas(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }

  void fill(const Shape& shape, const Paint& paint);
  void fill(const Mask& mask, const Paint& paint);
  // A soft shadow of `shape`, moved by (dx, dy) and blurred by `radius`.
  void shadow(const Shape& shape, double dx, double dy, double radius, Colour colour);

  // 8-bit RGBA, not premultiplied, top row first.
  std::vector<uint8_t> rgba() const;

 private:
  int width_, height_;
  std::vector<float> pixels_;  // premultiplied RGBA
};

}  // namespace picgen
