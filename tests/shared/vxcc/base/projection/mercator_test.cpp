/*
 * Tests the Mercator helpers: converting longitude and latitude to and from world units, the
 * ground distances between two unit positions, and the polyline queries built on them. The world
 * spans 0 to 2^25 units in x, with longitude and latitude 0 both at 2^24, and y grows southward. A
 * test position near kEquator therefore lies near the equator, where a unit is about 1.19 m. The
 * polyline tests check which segment a point is matched to and that the distance to the end plus
 * the distance from the start gives the polyline's length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"

namespace {

// 2^24 = 16777216, the unit coordinate of longitude 0 and latitude 0.
constexpr int kEquator = 1 << 24;
using Polyline = std::vector<MercatorPosition>;

}  // namespace

TEST(MercatorConversion, MapsTheWorldsLandmarks) {
  const vec2<double> centre = gpsToMercator(0.0, 0.0);
  EXPECT_EQ(centre.x, 16777216.0);
  EXPECT_EQ(centre.y, 16777216.0);
  EXPECT_EQ(gpsToMercator(180.0, 0.0).x, 33554432.0);
  EXPECT_EQ(gpsToMercator(-180.0, 0.0).x, 0.0);

  const double north = gpsToMercator(0.0, 89.999).y;
  // Latitudes at or past the pole give the same y as 89.999, so neither the pole nor out-of-range
  // input reaches infinity.
  EXPECT_EQ(gpsToMercator(0.0, 90.0).y, north);
  EXPECT_EQ(gpsToMercator(0.0, 1000.0).y, north);
  const double south = gpsToMercator(0.0, -89.999).y;
  EXPECT_EQ(gpsToMercator(0.0, -90.0).y, south);
  EXPECT_LT(north, 0.0);
  // The clamped poles still fall outside the square that the longitudes span: north at a negative
  // y, south beyond 2^25.
  EXPECT_GT(south, 33554432.0);
}

TEST(MercatorConversion, RoundTripsWithinAMicroDegree) {
  std::mt19937 random(20261213);
  std::uniform_real_distribution<double> longitudes(-180.0, 180.0);
  // Latitudes stay within ±85 degrees, the range in which the round trip is checked to a
  // micro-degree.
  std::uniform_real_distribution<double> latitudes(-85.0, 85.0);
  for (int i = 0; i < 10000; ++i) {
    const double longitude = longitudes(random);
    const double latitude = latitudes(random);
    const vec2<double> mercator = gpsToMercator(longitude, latitude);
    const vec2<double> back = mercatorToGPS(mercator.x, mercator.y);
    ASSERT_NEAR(back.x, longitude, 1e-6);
    ASSERT_NEAR(back.y, latitude, 1e-6);
  }
}

TEST(MercatorConversion, NaNGivesNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const vec2<double> mercator = gpsToMercator(nan, nan);
  EXPECT_TRUE(std::isnan(mercator.x));
  EXPECT_TRUE(std::isnan(mercator.y));
  const vec2<double> gps = mercatorToGPS(nan, nan);
  EXPECT_TRUE(std::isnan(gps.x));
  EXPECT_TRUE(std::isnan(gps.y));
}

TEST(GroundDistance, AlongTheEquator) {
  const MercatorPosition a{kEquator, kEquator};
  const MercatorPosition b{kEquator + 1000, kEquator};
  // The three measures differ slightly: 1000 units along the equator give 1193 m from
  // mercatorDistanceMeters and about 1190.9 m from geoDistanceMeters. The squared distance is
  // 1421085, whose root is about 1192.1.
  EXPECT_EQ(mercatorDistanceMeters(a, b), 1193.0f);
  EXPECT_NEAR(geoDistanceMeters(a, b), 1190.90f, 1190.90f * 0.002f);
  EXPECT_EQ(squaredGroundDistance(a, b), 1421085);
}

TEST(GroundDistance, EqualPositionsAreZeroApart) {
  const MercatorPosition a{12345678, 9876543};
  EXPECT_EQ(squaredGroundDistance(a, a), 0);
  EXPECT_NEAR(geoDistanceMeters(a, a), 0.0f, 1e-3f);
  EXPECT_EQ(mercatorDistanceMeters(a, a), 0.0f);
}

TEST(GroundDistance, SquaredDistanceKeepsItsWidthFarApart) {
  const MercatorPosition origin{kEquator, kEquator};
  // 100000 units give 14210854715, above the 32-bit range, which the std::int64_t result can hold.
  // The same offset northward gives the same value.
  EXPECT_EQ(squaredGroundDistance(origin, {kEquator + 100000, kEquator}), 14210854715);
  EXPECT_EQ(squaredGroundDistance(origin, {kEquator, kEquator - 100000}), 14210854715);
  // Across the whole world, and beyond it, the values stay ordered.
  const std::int64_t world = squaredGroundDistance({0, 0}, {1 << 25, 1 << 25});
  EXPECT_GT(world, squaredGroundDistance({0, 0}, {1 << 24, 1 << 25}));
  const int lowest = std::numeric_limits<int>::lowest();
  const int highest = std::numeric_limits<int>::max();
  // Even from the lowest to the highest int on both axes, the value does not wrap below the
  // whole-world distance.
  EXPECT_GE(squaredGroundDistance({lowest, lowest}, {highest, highest}), world);
  EXPECT_GT(mercatorDistanceMeters({lowest, 0}, {highest, 0}), 0.0f);
}

TEST(NearestPolylineSegment, PicksTheSegmentThePointRunsAlong) {
  const MercatorPosition p{1000, 1000};
  // With no vertices, or with only one, the result is 0.
  EXPECT_EQ(nearestPolylineSegment(p, nullptr, 0), 0u);
  const Polyline single = {{0, 0}};
  EXPECT_EQ(nearestPolylineSegment(p, single.data(), single.size()), 0u);
  const Polyline two = {{0, 0}, {2000, 2000}};
  EXPECT_EQ(nearestPolylineSegment(p, two.data(), two.size()), 0u);  // a tie with vertex 0
  EXPECT_EQ(nearestPolylineSegment({5000, 5000}, two.data(), two.size()), 1u);

  // Vertices 1 and 3 tie: the highest number wins.
  const Polyline ties = {{0, 0}, {0, 100}, {1000, 5000}, {0, 100}, {0, 200}};
  EXPECT_EQ(nearestPolylineSegment({0, 110}, ties.data(), ties.size()), 3u);
  // Vertex 0 wins a tie with any other vertex.
  const Polyline zeroTie = {{0, 100}, {5000, 0}, {0, 100}};
  EXPECT_EQ(nearestPolylineSegment({0, 90}, zeroTie.data(), zeroTie.size()), 0u);

  // An L: level with the corner but beyond it, the point runs along the second leg.
  const Polyline corner = {{0, 0}, {1000, 0}, {1000, 1000}};
  // The point (1100, 50) is level with the corner but past it in x and gets 2, while (900, -50),
  // alongside the first leg, gets 1.
  EXPECT_EQ(nearestPolylineSegment({1100, 50}, corner.data(), corner.size()), 2u);
  EXPECT_EQ(nearestPolylineSegment({900, -50}, corner.data(), corner.size()), 1u);
  // Beyond the last vertex there is no following segment.
  EXPECT_EQ(nearestPolylineSegment({1000, 2000}, corner.data(), corner.size()), 2u);
}

TEST(PolylineDistances, EndsAndShortPolylines) {
  const Polyline line = {
      {kEquator, kEquator}, {kEquator + 1000, kEquator}, {kEquator + 2000, kEquator}};
  // A point past the last vertex is 0 m from the end, and a point before the first vertex is 0 m
  // from the start.
  EXPECT_EQ(distanceToPolylineEnd({kEquator + 3000, kEquator}, line.data(), line.size()), 0);
  EXPECT_EQ(distanceFromPolylineStart({kEquator - 500, kEquator}, line.data(), line.size()), 0);
  const int whole = distanceFromPolylineStart({kEquator + 3000, kEquator}, line.data(), 3);
  // Two 1000-unit segments at the equator come to about 2 × 1191.8 m when measured up to a point
  // past the end.
  EXPECT_NEAR(whole, 2 * 1191.8, 2.0);
  const int half = distanceToPolylineEnd({kEquator + 1500, kEquator + 10}, line.data(), 3);
  // The point projects to the middle of the second segment, so about half of 1191.8 m remains; its
  // 10-unit sideways offset is not counted.
  EXPECT_NEAR(half, 1191.8 / 2, 1.0);

  const MercatorPosition p{kEquator, kEquator};
  // Fewer than two vertices make no segment, so both distances are 0.
  for (std::size_t count : {0u, 1u}) {
    EXPECT_EQ(distanceToPolylineEnd(p, line.data(), count), 0);
    EXPECT_EQ(distanceFromPolylineStart(p, line.data(), count), 0);
  }
  const Polyline degenerate = {{kEquator, kEquator}, {kEquator, kEquator}};
  // A segment of zero length leaves the point as its own foot.
  const MercatorPosition aside{kEquator + 500, kEquator};
  EXPECT_EQ(distanceToPolylineEnd(aside, degenerate.data(), 2),
            std::lround(geoDistanceMeters(degenerate[1], aside)));
}

TEST(PolylineDistances, BothWaysAddUpToTheLengthAtEveryVertex) {
  std::mt19937 random(4242);
  std::uniform_int_distribution<int> steps(-3000, 3000);
  std::uniform_int_distribution<int> sizes(2, 60);
  // The foot is rounded to single precision, exact only below 2^24 units: farther
  // east or south a vertex's foot may move by a unit and the sum by over a metre.
  std::uniform_int_distribution<int> starts(4000000, 16000000);
  for (int trial = 0; trial < 200; ++trial) {
    Polyline line = {{starts(random), starts(random)}};
    const int size = sizes(random);
    while (static_cast<int>(line.size()) < size) {
      const MercatorPosition last = line.back();
      const MercatorPosition next{last.x + steps(random), last.y + steps(random)};
      // Repeated vertices are skipped, so every segment has a length.
      if (next == last) {
        continue;
      }
      line.push_back(next);
    }
    double length = 0.0;
    for (std::size_t j = 0; j + 1 < line.size(); ++j) {
      length += geoDistanceMeters(line[j], line[j + 1]);
    }
    for (std::size_t i = 1; i < line.size(); ++i) {
      const int toEnd = distanceToPolylineEnd(line[i], line.data(), line.size());
      const int fromStart = distanceFromPolylineStart(line[i], line.data(), line.size());
      // At each vertex the two distances must add up to the summed geoDistanceMeters length within
      // 1 m.
      ASSERT_NEAR(toEnd + fromStart, length, 1.0) << "trial " << trial << " vertex " << i;
    }
  }
}
