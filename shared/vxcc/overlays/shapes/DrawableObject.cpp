/*
 * Keeps a shape's inclusive Mercator box: points widen it one at a time, truncated to integers
 * with saturation, and coverWorld makes it the whole world.
 */
#include "shared/vxcc/overlays/shapes/DrawableObject.h"

#include <algorithm>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/Mercator.h"

void DrawableObject::growBounds(double x, double y) {
  const int32_t ix = saturatingTruncate(x);
  const int32_t iy = saturatingTruncate(y);
  // From the empty box, the first point sets both bounds.
  minX = std::min(minX, ix);
  minY = std::min(minY, iy);
  maxX = std::max(maxX, ix);
  maxY = std::max(maxY, iy);
}

void DrawableObject::coverWorld() {
  minX = 0;
  minY = 0;
  maxX = kMercatorWorldSize;
  maxY = kMercatorWorldSize;
}
