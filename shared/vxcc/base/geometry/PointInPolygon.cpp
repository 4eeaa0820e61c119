/*
 * Answers an even-odd point-in-ring test by running the scanline sweep with a counter as its
 * visitor. The counter ignores bands and waits for the first level strictly below the query y.
 * There it intersects each active edge with the horizontal line through the query and takes the
 * parity of the crossings at or left of the query x. If no such level is reached, result stays 0
 * and the point is outside.
 */
#include "shared/vxcc/base/geometry/PointInPolygon.h"

#include <cmath>
#include <span>

#include "shared/vxcc/base/geometry/ScanlineSweep.h"

namespace {

// Counts, at the first level below the query, the active edges at or left of it.
struct CrossingCounter {
  float queryX;
  float queryY;
  const vec2<float>* points;
  int result = 0;
  bool valid = true;

  bool beginLevel(float level, std::span<const SweepEdge> activeEdges) {
    // Levels at or above the query cannot count yet, so true is returned to keep receiving levels.
    if (level <= queryY) {
      return true;
    }
    int crossings = 0;
    for (const SweepEdge& e : activeEdges) {
      const float x = edgeXAt(points[e.upper], points[e.lower], queryY);
      if (!std::isfinite(x)) {
        valid = false;
        return false;
      }
      if (x <= queryX) {
        ++crossings;
      }
    }
    // Example: three crossings at or left of the query give 1 (inside), two give 0. Returning
    // false marks the count as done.
    result = crossings % 2;
    return false;
  }

  void band(float, float, const std::vector<float>&, const std::vector<float>&) {}
};

}  // namespace

int pointInPolygonScan(float queryX, float queryY, const vec2<float>* points, int count) {
  if (!std::isfinite(queryX) || !std::isfinite(queryY)) {
    return 0;
  }
  CrossingCounter counter{queryX, queryY, points};
  if (!runScanlineSweep(points, RingLayout::singleRing(count), counter) || !counter.valid) {
    return 0;
  }
  return counter.result;
}
