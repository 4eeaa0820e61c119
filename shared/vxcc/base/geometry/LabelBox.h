#pragma once

#include <cstdint>

#include "shared/vxcc/base/geometry/BBox2.h"
#include "shared/vxcc/base/projection/Vec2.h"

// An oriented label rectangle prepared for the separating-axis test. Projections on
// an axis are scaled by the axis's squared length twice; that factor is the same for
// every box projected on the axis, so intervals compare without normalising. They are
// kept in double: in float they overflow for boxes longer than about 10^6 units.
struct LabelBox {
  std::uint32_t ownerA = 0;  // owner pair; (0, 0) is a box without owner
  std::uint32_t ownerB = 0;
  IntBox bounds;  // corners truncated toward zero
  vec2<float> center;
  vec2<float> corners[4];
  float radius = 0.0f;
  vec2<float> axes[2];
  double intervalMin[2] = {0.0, 0.0};
  double intervalMax[2] = {0.0, 0.0};
  double axisLengthSquared[2] = {0.0, 0.0};

  // The box of thickness `thickness` along the segment (x1, y1)→(x2, y2): corners
  // A + n, B + n, A − n, B − n with n the half-thickness normal, radius the larger of
  // length and thickness, axes B − A and across. Returns the segment length. A
  // zero-length segment collapses to its point. The owner pair is left as it was.
  static double initFromSegment(LabelBox& box, float x1, float y1, float x2, float y2,
                                float thickness);

  // Stores the squared length of axis `axis` (0 or 1) and the interval of the box's
  // corners projected on it.
  static void computeAxisInterval(LabelBox& box, int axis);

  // Projection of a point on axis `axis` of this box, on the scale of its intervals.
  double projectOnAxis(int axis, const vec2<float>& point) const;
};
