#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/style/StyleCollectionSlot.h"

class RenderQueue;

// The drawing of the host's shapes, built once when a shape is added: fills through the span
// fillers, the circle's fan, and solid outlines and lines through the route drawing's polyline
// builder. Geometry is relative to the shape's origin, in Mercator units. Any thread; line
// builds take the builder's lock.
class DrawableObjectGeometry {
 public:
  // The fan's rim: this many points, the first kRimOutlinePoints of them the circle's outline.
  static constexpr int kRimPoints = 71;
  static constexpr int kRimOutlinePoints = 70;
  // Lines are built for the zoom whose map scale is 1; being wide lines, they keep their screen
  // width at every other.
  static constexpr int kLineBuildZoom = 17;
  static constexpr float kLineBuildScale = 1.0f;

  DrawableObjectGeometry();
  DrawableObjectGeometry(const DrawableObjectGeometry&) = delete;
  DrawableObjectGeometry& operator=(const DrawableObjectGeometry&) = delete;

  // The fan's rim of a circle of `radius` about the origin, stepped in single precision.
  static std::vector<vec2<float>> circleRim(float radius);
  // n + 1 points (closed) or n points of a circle about the origin, at angles k × 2π / n.
  static std::vector<vec2<float>> circleRing(float radius, int segments, bool closed);

  // The polygon's ring, in whole units, filled in `colour`.
  static void fillPolygon(RenderQueue& queue, const std::vector<vec2<float>>& ring,
                          const GLColor& colour);
  // The area between `boundary` and `ring`; an empty boundary is the world's edge, placed by
  // the origin. Whole units for polygons, floats for circles.
  static void fillMask(RenderQueue& queue, const std::vector<vec2<float>>& ring,
                       const std::vector<vec2<float>>& boundary, double originX, double originY,
                       bool wholeUnits, const GLColor& colour);
  // The circle's fan: its centre and rim.
  static void fillCircle(RenderQueue& queue, float radius, const GLColor& colour);

  // A solid line of `width` screen points along the points, into the queue's front list; the
  // line keeps that width at every zoom. False when the builder made nothing.
  bool buildLine(RenderQueue& queue, const std::vector<vec2<float>>& points, const GLColor& colour,
                 int width);

  // Records in a line's queue what its widths were built for, as styled queues do: the build
  // scale and its zoom, and the half width in Mercator units at that scale for each of twenty
  // zoom levels.
  static void recordLineWidths(RenderQueue& queue, int width);

  // The widest first item of the queue's lists, in screen points; 0 without items.
  static float firstItemWidth(const RenderQueue& queue);

 private:
  // The builder reads no map style: a shape's colours and widths are its own.
  StyleCollectionSlot noStyle_{nullptr};
  TileRenderBuilder builder_;
};
