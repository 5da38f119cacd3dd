#include "shapes.h"

#include <algorithm>
#include <cmath>

namespace picgen {
namespace {

constexpr double kPi = 3.14159265358979323846;

double segmentDistance(Point p, Point a, Point b) {
  const double abx = b.x - a.x, aby = b.y - a.y;
  const double apx = p.x - a.x, apy = p.y - a.y;
  const double lengthSquared = abx * abx + aby * aby;
  const double t = lengthSquared > 0 ? std::clamp((apx * abx + apy * aby) / lengthSquared, 0.0, 1.0) : 0;
  return std::hypot(apx - abx * t, apy - aby * t);
}

Point onCircle(Point centre, double radius, double degrees) {
  const double a = degrees * kPi / 180;
  return {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
}

// Moves each edge of a clockwise convex polygon inwards by `by`.
std::vector<Point> inset(const std::vector<Point>& corners, double by) {
  const size_t n = corners.size();
  std::vector<Point> out(n);
  for (size_t i = 0; i < n; ++i) {
    const Point prev = corners[(i + n - 1) % n], here = corners[i], next = corners[(i + 1) % n];
    // Inward normals of the two edges meeting here (clockwise order, y down).
    auto normal = [](Point a, Point b) {
      const double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
      return Point{-dy / l, dx / l};
    };
    const Point n1 = normal(prev, here), n2 = normal(here, next);
    const double dot = n1.x * n2.x + n1.y * n2.y;
    const double scale = by / (1 + dot);
    out[i] = {here.x + (n1.x + n2.x) * scale, here.y + (n1.y + n2.y) * scale};
  }
  return out;
}

}  // namespace

Shape circle(Point centre, double radius) {
  return [=](double x, double y) { return std::hypot(x - centre.x, y - centre.y) - radius; };
}

Shape roundedRect(double left, double top, double right, double bottom, double radius) {
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  const double hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
  return [=](double x, double y) {
    const double qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) -
           radius;
  };
}

Shape stroke(Point from, Point to, double width) {
  return [=](double x, double y) { return segmentDistance({x, y}, from, to) - width / 2; };
}

Shape arc(Point centre, double radius, double from, double to, double width) {
  const Point start = onCircle(centre, radius, from), end = onCircle(centre, radius, to);
  const double sweep = std::fmod(std::fmod(to - from, 360) + 360, 360);
  return [=](double x, double y) {
    double angle = std::atan2(y - centre.y, x - centre.x) * 180 / kPi - from;
    angle = std::fmod(std::fmod(angle, 360) + 360, 360);
    if (angle <= sweep) return std::abs(std::hypot(x - centre.x, y - centre.y) - radius) - width / 2;
    return std::min(std::hypot(x - start.x, y - start.y), std::hypot(x - end.x, y - end.y)) -
           width / 2;
  };
}

Shape polygon(std::vector<Point> corners, double rounding) {
  if (rounding > 0) corners = inset(corners, rounding);
  return [corners, rounding](double x, double y) {
    const size_t n = corners.size();
    double nearest = 1e9;
    bool inside = true;
    for (size_t i = 0; i < n; ++i) {
      const Point a = corners[i], b = corners[(i + 1) % n];
      nearest = std::min(nearest, segmentDistance({x, y}, a, b));
      // Clockwise with y down: inside lies to the right of each edge.
      if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0) inside = false;
    }
    return (inside ? -nearest : nearest) - rounding;
  };
}

Shape unite(Shape a, Shape b) {
  return [=](double x, double y) { return std::min(a(x, y), b(x, y)); };
}

Shape subtract(Shape a, Shape b) {
  return [=](double x, double y) { return std::max(a(x, y), -b(x, y)); };
}

Shape moved(Shape shape, double dx, double dy) {
  return [=](double x, double y) { return shape(x - dx, y - dy); };
}

}  // namespace picgen
