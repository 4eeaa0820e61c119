#include "shared/vxcc/base/geometry/GridDecimation.h"

#include <cmath>

namespace {

// NaN compares unequal to itself, so such a point always counts as a new cell.
template <typename T>
bool sameCell(T a, T b, float cell) {
  return std::floor(static_cast<float>(a) / cell) == std::floor(static_cast<float>(b) / cell);
}

}  // namespace

template <typename T>
int decimatePointsByGrid(const vec2<T>* points, int count, float cellSize,
                         std::vector<vec2<T>>& out) {
  if (points == nullptr || count <= 0) {
    return 0;
  }
  // A cell below one unit (or no number) is taken as one unit.
  const float cell = cellSize >= 1.0f ? std::ceil(cellSize) : 1.0f;
  out.push_back(points[0]);
  vec2<T> lastKept = points[0];
  for (int i = 1; i < count - 1; ++i) {
    const vec2<T>& point = points[i];
    if (point.x == lastKept.x && point.y == lastKept.y) {
      continue;
    }
    const vec2<T>& previous = points[i - 1];
    if (!sameCell(previous.x, point.x, cell) || !sameCell(previous.y, point.y, cell)) {
      out.push_back(point);
      lastKept = point;
    }
  }
  if (count > 1) {
    out.push_back(points[count - 1]);
  }
  return 1;
}

template int decimatePointsByGrid<int>(const vec2<int>*, int, float, std::vector<vec2<int>>&);
template int decimatePointsByGrid<float>(const vec2<float>*, int, float,
                                         std::vector<vec2<float>>&);
