/*
 * Writes the corner points of a polyline as float pairs into a part range. It keeps both ends and
 * each inner point where the run changes between mostly horizontal and mostly vertical, provided
 * that point is far enough from the last point written, by Manhattan distance.
 */
#include "shared/vxcc/base/geometry/SimplifiedPolyline.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

namespace {

// |b − a|: 64-bit for int points so that no difference overflows, float otherwise.
std::int64_t absoluteDifference(int a, int b) {
  return std::llabs(static_cast<std::int64_t>(b) - static_cast<std::int64_t>(a));
}
float absoluteDifference(float a, float b) {
  return std::fabs(b - a);
}

template <typename T>
void writePoint(std::vector<float>& out, const vec2<T>& p) {
  out.push_back(static_cast<float>(p.x));
  out.push_back(static_cast<float>(p.y));
}

template <typename T>
bool mostlyVertical(const vec2<T>& a, const vec2<T>& b) {
  // A tie between |dx| and |dy| counts as horizontal.
  return absoluteDifference(a.x, b.x) < absoluteDifference(a.y, b.y);
}

}  // namespace

template <typename T>
void appendSimplifiedPolyline(std::vector<float>& positions, const vec2<T>* points, int count,
                              int minimumSpacing, PartRange* range) {
  openPartRange(range, positions, 2);
  if (points == nullptr || count <= 0) {
    return;
  }
  if (count <= 3) {
    for (int i = 0; i < count; ++i) {
      writePoint(positions, points[i]);
    }
    closePartRange(range, positions);
    return;
  }
  using Distance = std::conditional_t<std::is_integral_v<T>, std::int64_t, float>;
  const Distance spacing = static_cast<Distance>(minimumSpacing);
  writePoint(positions, points[0]);
  vec2<T> kept = points[0];
  for (int i = 1; i + 1 < count; ++i) {
    // Example with spacing 5: for (0,0), (10,0), (10,10), (20,10), both inner points turn and each
    // lies 10 from the point kept before it. All four points are written.
    const bool turns =
        mostlyVertical(points[i], points[i + 1]) != mostlyVertical(points[i], points[i - 1]);
    if (turns &&
        absoluteDifference(points[i].x, kept.x) + absoluteDifference(points[i].y, kept.y) >=
            spacing) {
      writePoint(positions, points[i]);
      kept = points[i];
    }
  }
  writePoint(positions, points[count - 1]);
  closePartRange(range, positions);
}

template void appendSimplifiedPolyline<int>(std::vector<float>&, const vec2<int>*, int, int,
                                            PartRange*);
template void appendSimplifiedPolyline<float>(std::vector<float>&, const vec2<float>*, int, int,
                                              PartRange*);
