/*
 * Sums integer path lengths for an int32 polyline in double precision, so coordinate differences
 * and their squares stay representable before flooring.
 */
#include "shared/vxcc/base/geometry/PathDistances.h"

#include <algorithm>
#include <cmath>
#include <limits>

void computeCumulativeLengths(const vec2<int32_t>* points, std::size_t count,
                              std::vector<uint32_t>& out) {
  out.clear();
  if (count == 0) {
    return;
  }
  out.reserve(count);
  constexpr double kLargest = std::numeric_limits<uint32_t>::max();
  double total = 0.0;
  out.push_back(0);
  for (std::size_t i = 1; i < count; ++i) {
    const double dx = static_cast<double>(points[i].x) - points[i - 1].x;
    const double dy = static_cast<double>(points[i].y) - points[i - 1].y;
    // Example: (0,0), (3,4), (4,5) give 0, 5, 6, because √2 ≈ 1.41 floors to 1. The min clamps the
    // total before the uint32 conversion.
    total = std::min(kLargest, total + std::floor(std::sqrt(dx * dx + dy * dy)));
    out.push_back(static_cast<uint32_t>(total));
  }
}
