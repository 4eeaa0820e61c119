#pragma once

#include <cstdint>
#include <limits>

#include "shared/vxcc/base/projection/Vec2.h"

// An inclusive axis-aligned box: minimum corner, then maximum corner. The empty box
// has its minima at the largest and its maxima at the smallest value, so that the
// first point added sets all four.
template <typename Point>
struct BBox2 {
  using Coordinate = decltype(Point::x);

  Point minimum{std::numeric_limits<Coordinate>::max(), std::numeric_limits<Coordinate>::max()};
  Point maximum{std::numeric_limits<Coordinate>::lowest(),
                std::numeric_limits<Coordinate>::lowest()};

  constexpr BBox2() = default;
  constexpr BBox2(Coordinate minX, Coordinate minY, Coordinate maxX, Coordinate maxY)
      : minimum(minX, minY), maximum(maxX, maxY) {}

  constexpr bool valid() const { return minimum.x <= maximum.x && minimum.y <= maximum.y; }

  constexpr void add(const Point& p) {
    if (p.x < minimum.x)
      minimum.x = p.x;
    if (p.y < minimum.y)
      minimum.y = p.y;
    if (p.x > maximum.x)
      maximum.x = p.x;
    if (p.y > maximum.y)
      maximum.y = p.y;
  }

  // An empty box adds nothing.
  constexpr void add(const BBox2& other) {
    if (!other.valid())
      return;
    add(other.minimum);
    add(other.maximum);
  }

  // Touching boxes overlap.
  constexpr bool overlaps(const BBox2& other) const {
    return minimum.x <= other.maximum.x && other.minimum.x <= maximum.x &&
           minimum.y <= other.maximum.y && other.minimum.y <= maximum.y;
  }

  constexpr bool contains(const BBox2& other) const {
    return minimum.x <= other.minimum.x && other.maximum.x <= maximum.x &&
           minimum.y <= other.minimum.y && other.maximum.y <= maximum.y;
  }

  // max + 1 − min along each axis, in 64 bits so that no int box overflows; an empty box
  // measures 0 × 0.
  constexpr std::int64_t width() const {
    return valid() ? static_cast<std::int64_t>(maximum.x) + 1 - minimum.x : 0;
  }
  constexpr std::int64_t height() const {
    return valid() ? static_cast<std::int64_t>(maximum.y) + 1 - minimum.y : 0;
  }

  // Width plus height, wide enough that no int box overflows it.
  constexpr std::int64_t halfPerimeter() const {
    return static_cast<std::int64_t>(maximum.x) - minimum.x + static_cast<std::int64_t>(maximum.y) -
           minimum.y;
  }

  friend constexpr bool operator==(const BBox2&, const BBox2&) = default;
};

using IntBox = BBox2<vec2<int>>;
