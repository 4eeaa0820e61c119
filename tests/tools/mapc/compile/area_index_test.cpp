// Which polygon holds a point, against a plain even-odd test over every edge.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tools/mapc/compile/AreaIndex.h"

namespace {

using mapc::AreaIndex;
using mapc::MercatorPoint;
using Rings = std::vector<std::vector<MercatorPoint>>;

bool evenOddContains(const Rings& rings, MercatorPoint p) {
  bool inside = false;
  for (const auto& ring : rings) {
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const MercatorPoint& a = ring[i];
      const MercatorPoint& b = ring[j];
      if ((a.y > p.y) != (b.y > p.y) &&
          p.x < a.x + static_cast<double>(p.y - a.y) * (b.x - a.x) / (b.y - a.y)) {
        inside = !inside;
      }
    }
  }
  return inside;
}

// A star-shaped ring of `count` points with radii between `inner` and `outer` around the
// centre, some of its edges level.
std::vector<MercatorPoint> starRing(std::mt19937& random, MercatorPoint centre, int count,
                                    double inner, double outer) {
  std::uniform_real_distribution<double> radius(inner, outer);
  std::vector<MercatorPoint> ring;
  for (int i = 0; i < count; ++i) {
    const double angle = 2 * M_PI * i / count;
    const double r = radius(random);
    MercatorPoint p{centre.x + static_cast<int32_t>(std::lround(r * std::cos(angle))),
                    centre.y + static_cast<int32_t>(std::lround(r * std::sin(angle)))};
    if (i % 7 == 3 && !ring.empty()) {
      p.y = ring.back().y;
    }
    ring.push_back(p);
  }
  return ring;
}

TEST(AreaIndexTest, LargePolygonsWithHolesAnswerAsTheirEveryEdgeTestDoes) {
  std::mt19937 random(7);
  const MercatorPoint centre{1 << 24, 1 << 24};
  std::vector<Rings> polygons = {
      // A country of many points with two lakes.
      {starRing(random, centre, 8000, 40000, 60000),
       starRing(random, {centre.x + 10000, centre.y}, 500, 3000, 5000),
       starRing(random, {centre.x - 15000, centre.y + 5000}, 300, 2000, 4000)},
      // A zigzag whose long edges span its whole height.
      {{{centre.x - 50000, centre.y - 50000},
        {centre.x - 49000, centre.y + 50000},
        {centre.x - 48000, centre.y - 50000},
        {centre.x - 47000, centre.y + 50000},
        {centre.x - 46000, centre.y - 50000},
        {centre.x - 46000, centre.y + 60000},
        {centre.x - 50000, centre.y + 60000}}},
      // A small square inside the country.
      {{{centre.x, centre.y},
        {centre.x + 100, centre.y},
        {centre.x + 100, centre.y + 100},
        {centre.x, centre.y + 100}}},
  };
  AreaIndex index;
  for (size_t p = 0; p < polygons.size(); ++p) {
    index.add(polygons[p], static_cast<int64_t>(p));
  }
  std::vector<MercatorPoint> probes;
  std::uniform_int_distribution<int32_t> offset(-65000, 65000);
  for (int i = 0; i < 5000; ++i) {
    probes.push_back({centre.x + offset(random), centre.y + offset(random)});
  }
  // Points on vertices and on the level of vertices meet band edges and level edges.
  for (const Rings& rings : polygons) {
    for (const auto& ring : rings) {
      for (size_t i = 0; i < ring.size(); i += 13) {
        probes.push_back(ring[i]);
        probes.push_back({ring[i].x - 1, ring[i].y});
      }
    }
  }
  for (const MercatorPoint& probe : probes) {
    int64_t expected = -1;
    double smallest = 0;
    for (size_t p = 0; p < polygons.size(); ++p) {
      double area = 0;
      for (const auto& ring : polygons[p]) {
        area += std::fabs(mapc::doubledRingArea(ring));
      }
      if (evenOddContains(polygons[p], probe) && (expected < 0 || area < smallest)) {
        expected = static_cast<int64_t>(p);
        smallest = area;
      }
    }
    ASSERT_EQ(index.smallestContaining(probe, -1), expected) << probe.x << "," << probe.y;
  }
}

TEST(AreaIndexTest, AcceptFilterAndTiesByOrder) {
  AreaIndex index;
  const Rings square = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
  index.add(square, 1, 2);
  index.add(square, 2, 1);
  index.add({{{-5, -5}, {20, -5}, {20, 20}, {-5, 20}}}, 3);
  EXPECT_EQ(index.smallestContaining({5, 5}, 0), 2);  // equal areas: the lower order
  EXPECT_EQ(index.smallestContaining({5, 5}, 0, [](int64_t value) { return value != 2; }), 1);
  EXPECT_EQ(index.smallestContaining({15, 15}, 0), 3);
  EXPECT_EQ(index.smallestContaining({25, 5}, 0), 0);
  index.add({}, 4);  // no rings: nothing added
  EXPECT_EQ(index.smallestContaining({25, 5}, 0), 0);
}

}  // namespace
