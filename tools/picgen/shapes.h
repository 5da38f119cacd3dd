#pragma once
// Signed distance functions of simple shapes, in pixel coordinates with y
// pointing down. Angles are in degrees, clockwise from the +x axis (so 270 is
// straight up).
#include <vector>

#include "canvas.h"

namespace picgen {

struct Point {
  double x, y;
};

Shape circle(Point centre, double radius);
Shape roundedRect(double left, double top, double right, double bottom, double radius);
// A line segment drawn with a round pen of the given width.
Shape stroke(Point from, Point to, double width);
// An arc of a circle drawn with a round pen, from angle `from` clockwise to `to`.
Shape arc(Point centre, double radius, double from, double to, double width);
// A convex polygon given clockwise; `rounding` rounds its corners, keeping
// its size.
Shape polygon(std::vector<Point> corners, double rounding = 0);

Shape unite(Shape a, Shape b);
Shape subtract(Shape a, Shape b);
Shape moved(Shape shape, double dx, double dy);

}  // namespace picgen
