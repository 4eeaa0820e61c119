#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"

// Helpers shared by the geometry tests: point lists of either coordinate type and
// reference areas computed independently of the sweep.

template <typename T>
std::vector<vec2<T>> pointsOf(std::initializer_list<std::pair<double, double>> xy) {
  std::vector<vec2<T>> out;
  for (const auto& [x, y] : xy) {
    out.emplace_back(static_cast<T>(x), static_cast<T>(y));
  }
  return out;
}

// Vertices (x, y) of a float batch with the given stride.
std::vector<std::pair<float, float>> positionsOf(const std::vector<float>& floats, int stride);

// Sum of |triangle area| over a triangle strip of 2- or 4-float vertices.
double stripArea(const std::vector<float>& floats, int stride);

// Even-odd area of rings whose orientation already alternates (outer rings one way,
// holes the other): |sum of signed shoelace areas|.
template <typename T>
double signedRingArea(const vec2<T>* ring, int count) {
  double sum = 0;
  for (int i = 0; i < count; ++i) {
    const vec2<T>& a = ring[i];
    const vec2<T>& b = ring[(i + 1) % count];
    sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return sum / 2;
}

// Distance from (x, y) to the nearest edge of a closed ring.
template <typename T>
double distanceToRing(double x, double y, const vec2<T>* ring, int count) {
  double best = INFINITY;
  for (int i = 0; i < count; ++i) {
    const double ax = ring[i].x, ay = ring[i].y;
    const double bx = ring[(i + 1) % count].x, by = ring[(i + 1) % count].y;
    const double dx = bx - ax, dy = by - ay;
    const double lengthSquared = dx * dx + dy * dy;
    double t = lengthSquared > 0 ? ((x - ax) * dx + (y - ay) * dy) / lengthSquared : 0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
  }
  return best;
}

// Even-odd reference: parity of ray crossings over all rings (crossing number).
template <typename T>
bool insideEvenOdd(double x, double y, const vec2<T>* points,
                   const std::vector<std::uint16_t>& sizes) {
  bool inside = false;
  int start = 0;
  for (std::uint16_t size : sizes) {
    for (int i = 0; i < size; ++i) {
      const vec2<T>& a = points[start + i];
      const vec2<T>& b = points[start + (i + 1) % size];
      if ((a.y > y) != (b.y > y)) {
        const double cx =
            a.x + (y - a.y) * (static_cast<double>(b.x) - a.x) / (static_cast<double>(b.y) - a.y);
        if (cx < x)
          inside = !inside;
      }
    }
    start += size;
  }
  return inside;
}
