/*
 * Implements the float-batch helpers for the geometry tests: `positionsOf` pulls the x, y pairs
 * out of a strip, and `stripArea` sums the areas of the triangles those vertices form.
 */
#include "tests/shared/vxcc/base/geometry/GeometryTestSupport.h"

#include <cmath>

std::vector<std::pair<float, float>> positionsOf(const std::vector<float>& floats, int stride) {
  std::vector<std::pair<float, float>> out;
  // Takes the first two floats of each stride-wide vertex. A trailing partial vertex is dropped.
  for (std::size_t i = 0; i + static_cast<std::size_t>(stride) <= floats.size(); i += stride) {
    out.emplace_back(floats[i], floats[i + 1]);
  }
  return out;
}

double stripArea(const std::vector<float>& floats, int stride) {
  const auto vertices = positionsOf(floats, stride);
  double sum = 0;
  // Each consecutive triple is one strip triangle, and its area is half the cross product's
  // magnitude. For example, (0,0), (10,0), (0,10) gives |10·10 − 0·0| / 2 = 50.
  for (std::size_t i = 2; i < vertices.size(); ++i) {
    const auto& [ax, ay] = vertices[i - 2];
    const auto& [bx, by] = vertices[i - 1];
    const auto& [cx, cy] = vertices[i];
    sum += std::fabs((static_cast<double>(bx) - ax) * (static_cast<double>(cy) - ay) -
                     (static_cast<double>(cx) - ax) * (static_cast<double>(by) - ay)) /
           2;
  }
  return sum;
}
