/*
 * Computes the integer bounding box of four points: two set behind a centre at the near distance
 * and two ahead at the far distance, along the directions of angles e and g.
 */
#include "shared/vxcc/base/geometry/WedgeBounds.h"

#include <cmath>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"

IntBox wedgeBounds(float centerX, float centerY, float nearDistance, float farDistance, float e,
                   float g) {
  const float cosE = std::cos(e);
  const float sinE = std::sin(e);
  const float cosG = std::cos(g);
  const float sinG = std::sin(g);
  const float points[4][2] = {{centerX - nearDistance * cosE, centerY - nearDistance * sinE},
                              {centerX - nearDistance * cosG, centerY - nearDistance * sinG},
                              {centerX + farDistance * cosE, centerY + farDistance * sinE},
                              {centerX + farDistance * cosG, centerY + farDistance * sinG}};
  // Example: centre (0, 0), near 10, far 20, e 0 and g π/2 give points of about (−10, 0), (0,
  // −10), (20, 0) and (0, 20). Both x and y then span −10 to 20.
  IntBox box;
  for (const auto& point : points) {
    box.add({saturatingTruncate(point[0]), saturatingTruncate(point[1])});
  }
  return box;
}
