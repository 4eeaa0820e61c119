/*
 * Keeps one trail stretch as float offsets from the double origin set by its first point, and
 * widens the box of absolute points with every point written, whether appended or moved.
 */
#include "shared/vxcc/overlays/trail/TrailSegment.h"

#include <algorithm>

#include "shared/vxcc/items/pipeline/RenderQueue.h"

TrailSegment::TrailSegment() = default;
TrailSegment::~TrailSegment() = default;
TrailSegment::TrailSegment(TrailSegment&&) noexcept = default;
TrailSegment& TrailSegment::operator=(TrailSegment&&) noexcept = default;

void TrailSegment::append(double x, double y) {
  // The first point becomes the origin, so its offset is (0, 0).
  if (offsets.empty()) {
    originX = x;
    originY = y;
  }
  offsets.emplace_back(static_cast<float>(x - originX), static_cast<float>(y - originY));
  grow(x, y);
}

void TrailSegment::replaceLast(double x, double y) {
  offsets.back() = {static_cast<float>(x - originX), static_cast<float>(y - originY)};
  // The box only grows, so the old position of a moved point stays inside it.
  grow(x, y);
}

vec2<double> TrailSegment::point(std::size_t index) const {
  return {originX + offsets[index].x, originY + offsets[index].y};
}

void TrailSegment::grow(double x, double y) {
  minX = std::min(minX, x);
  minY = std::min(minY, y);
  maxX = std::max(maxX, x);
  maxY = std::max(maxY, y);
}
