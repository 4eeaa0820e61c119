#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/base/text/GLColor.h"

// Debug drawings over the map: lists of Mercator positions as points, and the place
// tracker's picture (the places it tracks and the polyline it watches). Positions are
// drawn about `origin`, the Mercator point the current matrices are placed at, so that
// world coordinates keep their precision in floats. GL thread only.
class DebugPoints {
 public:
  // One 4-pixel point per position in `colour`; nothing for an empty list.
  void drawPositionPoints(const std::vector<vec2<int32_t>>& points, const GLColor& colour,
                          vec2<double> origin);
  // With two or more tracked places, each as an orange point; the last place (unless it is
  // (0, 0)) again in red; the watched polyline as a 5-pixel line with its vertices as points.
  void drawTrackerDebug(const std::vector<vec2<int32_t>>& places,
                        const std::vector<vec2<int32_t>>& watched, vec2<double> origin);

  // The scratch list of the last draw: x, y pairs about the origin. It grows to the
  // largest list drawn and is reused.
  const std::vector<float>& vertices() const { return vertices_; }

 private:
  // Copies positions [first, last) into the scratch list.
  void load(const vec2<int32_t>* first, const vec2<int32_t>* last, vec2<double> origin);
  void drawLoaded(unsigned mode, const GLColor& colour);

  std::vector<float> vertices_;
};
