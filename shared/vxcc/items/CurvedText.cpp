/*
 * Turns a path's points into cumulative whole-unit distances from its first point. An empty path
 * gives an empty list, and a single point gives {0}.
 */
#include "shared/vxcc/items/CurvedText.h"

#include <cmath>
#include <limits>

std::vector<uint32_t> computeCumulativeLengths(const std::vector<vec2<int32_t>>& points) {
  std::vector<uint32_t> distances;
  distances.reserve(points.size());
  uint64_t total = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) {
      const double dx = static_cast<double>(points[i].x) - points[i - 1].x;
      const double dy = static_cast<double>(points[i].y) - points[i - 1].y;
      // Each segment's length is truncated before it is added, and the total saturates at the
      // uint32 maximum: (0,0), (3,4), (3,5) gives 0, 5, 6.
      total += static_cast<uint64_t>(std::sqrt(dx * dx + dy * dy));
    }
    distances.push_back(total > std::numeric_limits<uint32_t>::max()
                            ? std::numeric_limits<uint32_t>::max()
                            : static_cast<uint32_t>(total));
  }
  return distances;
}
