/*
 * Builds the shared geometry inputs. The Monaco areas and roads come from loadMonacoShapes, and
 * are cached in function-local statics the first time they are asked for. Synthetic shapes, a star
 * with holes, a comb and a staircase, give inputs whose size grows with a single parameter. Each
 * area holds all of its ring points in one list, and ringSizes says how many of those points
 * belong to each ring.
 */
#include "bench/shared/vxcc/base/geometry/BenchShapes.h"

#include <cmath>
#include <numbers>

const std::vector<MonacoArea>& monacoAreas() {
  static const std::vector<MonacoArea> areas = [] {
    std::vector<MonacoArea> out;
    for (const MonacoArea& area : loadMonacoShapes().areas) {
      // Each area is shifted by its own minimum corner before it is stored.
      out.push_back(relativeToMinimumCorner(area));
    }
    return out;
  }();
  return areas;
}

const std::vector<MonacoRoad>& monacoRoads() {
  // A separate static, so loadMonacoShapes runs once for areas and once for roads.
  static const std::vector<MonacoRoad> roads = loadMonacoShapes().roads;
  return roads;
}

// Scans the areas on every call. A tie keeps the earlier area, and when there are no areas the
// result is a static empty one.
const MonacoArea& largestMonacoArea() {
  static const MonacoArea empty;
  const MonacoArea* best = &empty;
  for (const MonacoArea& area : monacoAreas()) {
    if (area.points.size() > best->points.size())
      best = &area;
  }
  return *best;
}

MonacoArea syntheticStar(int vertices, int holes) {
  MonacoArea star;
  const double centre = 1'000'000;
  for (int i = 0; i < vertices; ++i) {
    const double angle = 2 * std::numbers::pi * i / vertices;
    // Even indices sit at radius 900,000 and odd ones at 700,000 around (1,000,000, 1,000,000).
    // With 4 vertices, index 0 lands at (1,900,000, 1,000,000).
    const double radius = (i % 2 == 0 ? 900'000 : 700'000);
    star.points.emplace_back(static_cast<int>(centre + radius * std::cos(angle)),
                             static_cast<int>(centre + radius * std::sin(angle)));
  }
  // Ring sizes are 16-bit, so vertices must stay at or below 65,535.
  star.ringSizes.push_back(static_cast<std::uint16_t>(vertices));
  // Clockwise square holes on a grid well inside the inner radius.
  const int perRow = static_cast<int>(std::ceil(std::sqrt(holes)));
  // holes must be at least 1, because 0 holes gives 0 per row and this divides by it. With 50
  // holes there are 8 per row, the cells are 112,500 wide, and each side is 56,250.
  const int cell = 900'000 / perRow;
  for (int h = 0; h < holes; ++h) {
    const int x0 = 550'000 + (h % perRow) * cell;
    const int y0 = 550'000 + (h / perRow) * cell;
    const int side = cell / 2;
    star.points.insert(star.points.end(),
                       {{x0, y0}, {x0, y0 + side}, {x0 + side, y0 + side}, {x0 + side, y0}});
    star.ringSizes.push_back(4);
  }
  return star;
}

// Makes 2 × teeth + 3 points. With teeth = 2 that is (0,0), (10,1000), (20,0), (30,1001), (40,0),
// (40,−100) and (0,−100).
std::vector<vec2<int>> comb(int teeth) {
  std::vector<vec2<int>> points;
  for (int t = 0; t < teeth; ++t) {
    points.emplace_back(20 * t, 0);
    points.emplace_back(20 * t + 10, 1000 + t);
  }
  points.emplace_back(20 * teeth, 0);
  points.emplace_back(20 * teeth, -100);
  points.emplace_back(0, -100);
  return points;
}

// Makes 2 × steps + 2 points. With steps = 2 that is (0,0), (10,0), (10,10), (20,10), (20,20) and
// (0,20).
std::vector<vec2<int>> staircase(int steps) {
  std::vector<vec2<int>> points{{0, 0}};
  for (int s = 0; s < steps; ++s) {
    points.emplace_back(10 * (s + 1), 10 * s);
    points.emplace_back(10 * (s + 1), 10 * (s + 1));
  }
  points.emplace_back(0, 10 * steps);
  return points;
}
