#pragma once

#include <limits>
#include <memory>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"

class RenderQueue;

// One stretch of the recorded trail: points as float offsets from a double origin, so that
// long walks keep their precision, with the box of the absolute points and the pedestrian
// drawing built from them.
struct TrailSegment {
  TrailSegment();
  ~TrailSegment();
  TrailSegment(TrailSegment&&) noexcept;
  TrailSegment& operator=(TrailSegment&&) noexcept;

  // The offset becomes part of the segment; the first point sets the origin.
  void append(double x, double y);
  // The last point moves to (x, y).
  void replaceLast(double x, double y);
  vec2<double> point(std::size_t index) const;
  bool empty() const { return offsets.empty(); }

  double originX = 0.0;
  double originY = 0.0;
  std::vector<vec2<float>> offsets;
  double minX = std::numeric_limits<double>::max();
  double minY = std::numeric_limits<double>::max();
  double maxX = std::numeric_limits<double>::lowest();
  double maxY = std::numeric_limits<double>::lowest();
  // Made at the first pedestrian draw; its dirty byte asks for a rebuild.
  std::unique_ptr<RenderQueue> renderCache;
  // The 3D state the drawing was built for.
  int builtPass = 0;

 private:
  void grow(double x, double y);
};
