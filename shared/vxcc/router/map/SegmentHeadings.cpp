/*
 * Measures a segment's polyline: its length is the sum of its sub-segment lengths. For long enough
 * polylines, it also takes a heading at each end from the summed vectors over a window walked
 * inwards from that end.
 */
#include "shared/vxcc/router/map/SegmentHeadings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "shared/vxcc/router/map/RoutingSegment.h"

namespace {

double subSegmentLength(const MercatorPosition& from, const MercatorPosition& to) {
  return std::hypot(static_cast<double>(to.x) - from.x, static_cast<double>(to.y) - from.y);
}

uint8_t headingByte(double dx, double dy) {
  // 180 degrees is 127.
  const double heading = std::atan2(dy, dx) * 127.0 / std::numbers::pi;
  // The heading is clamped, truncated towards zero, then stored as a signed byte. For example, a
  // vector straight along +y gives π/2, heading 63.5, byte 63.
  const auto truncated = static_cast<int32_t>(std::clamp(heading, -127.0, 127.0));
  return static_cast<uint8_t>(static_cast<int8_t>(truncated));
}

// The direction of the summed sub-segment vectors walked from `first` by `step`, up to and
// including the one at which the summed length reaches the window.
uint8_t headingFrom(const MercatorPosition* points, int32_t count, int32_t first, int32_t step,
                    double window) {
  double dx = 0.0;
  double dy = 0.0;
  double walked = 0.0;
  // The walk stops before leaving the array. From the last point with step -1, it sums vectors
  // pointing back into the polyline.
  for (int32_t i = first; i + step >= 0 && i + step < count; i += step) {
    dx += static_cast<double>(points[i + step].x) - points[i].x;
    dy += static_cast<double>(points[i + step].y) - points[i].y;
    walked += subSegmentLength(points[i], points[i + step]);
    if (walked >= window)
      break;
  }
  return headingByte(dx, dy);
}

}  // namespace

SegmentShape measureSegment(const MercatorPosition* points, int32_t count, bool withHeadings,
                            double headingWindow, double minimumHeadingLength) {
  double length = 0.0;
  for (int32_t i = 0; i + 1 < count; ++i)
    length += subSegmentLength(points[i], points[i + 1]);
  SegmentShape shape;
  shape.length = static_cast<uint32_t>(
      std::clamp(length, 1.0, static_cast<double>(RoutingSegment::kMaxLength)));
  // The untruncated length decides this, and short polylines keep both headings at 128.
  if (withHeadings && length >= minimumHeadingLength) {
    shape.startHeading = headingFrom(points, count, 0, 1, headingWindow);
    shape.endHeading = headingFrom(points, count, count - 1, -1, headingWindow);
  }
  return shape;
}
