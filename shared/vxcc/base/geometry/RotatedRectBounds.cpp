/*
 * Fills a label box for a rectangle turned by the given sine and cosine about its centre: four
 * float corners, the integer box of their truncated coordinates, and two edge axes whose
 * projection intervals LabelBox then computes.
 */
#include "shared/vxcc/base/geometry/RotatedRectBounds.h"

#include <algorithm>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"

void rotatedRectBounds(LabelBox& box, float centerX, float centerY, float width, float height,
                       float sine, float cosine) {
  const float ux = width / 2 * cosine;
  const float uy = width / 2 * sine;
  const float vx = height / 2 * sine;
  const float vy = -(height / 2 * cosine);
  box.corners[0] = {centerX - ux - vx, centerY - uy - vy};
  box.corners[1] = {centerX + ux - vx, centerY + uy - vy};
  box.corners[2] = {centerX - ux + vx, centerY - uy + vy};
  box.corners[3] = {centerX + ux + vx, centerY + uy + vy};
  // Reset first so that only these four corners widen the bounds. Example: a 4 × 2 box at (10, 10)
  // with cosine 1 gives corners (8, 11), (12, 11), (8, 9), (12, 9) and bounds 8..12 by 9..11.
  box.bounds = IntBox();
  for (const vec2<float>& c : box.corners) {
    box.bounds.add(vec2<int>(saturatingTruncate(c.x), saturatingTruncate(c.y)));
  }
  box.center = {centerX, centerY};
  box.radius = std::max(width, height);
  // For that box the axes come out as (4, 0) and (0, 2).
  box.axes[0] = {box.corners[1].x - box.corners[0].x, box.corners[1].y - box.corners[0].y};
  box.axes[1] = {box.corners[1].x - box.corners[3].x, box.corners[1].y - box.corners[3].y};
  LabelBox::computeAxisInterval(box, 0);
  LabelBox::computeAxisInterval(box, 1);
}
