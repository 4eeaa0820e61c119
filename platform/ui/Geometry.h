/*
 * Plain value types for points, sizes and rectangles, each compared memberwise by defaulted
 * equality.
 */
#pragma once

namespace platform {

// Screen geometry in points.
struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  Point origin;
  Size size;
  bool operator==(const Rect&) const = default;
};

}  // namespace platform
