/*
 * Checks the polygon fillers that turn rings into triangle strips of horizontal spans.
 * polygonToSpans handles one ring; maskPolygonToSpans and multiRingPolygonToSpans handle rings
 * with holes; the appendPolygonFill functions add pattern coordinates; buildCrackFreePolygonStrip
 * builds another strip; pointInPolygonScan answers point queries. Shape tests compare exact
 * vertices. Property tests compare strip areas with the even-odd area of random star polygons with
 * holes and of the Monaco areas, and compare point queries with insideEvenOdd.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "shared/vxcc/base/geometry/CrackFreeStrip.h"
#include "shared/vxcc/base/geometry/PointInPolygon.h"
#include "shared/vxcc/base/geometry/PolygonSpans.h"
#include "tests/shared/vxcc/base/geometry/GeometryTestSupport.h"
#include "tests/shared/vxcc/base/geometry/MonacoShapes.h"

namespace {

using Floats = std::vector<float>;
using Vertices = std::vector<std::pair<float, float>>;

template <typename T>
class PolygonSpans : public ::testing::Test {};
using CoordinateTypes = ::testing::Types<int, float>;
TYPED_TEST_SUITE(PolygonSpans, CoordinateTypes);

// One trapezoid (0,0), (10,0), (0,10), (10,10), with its first and last vertex repeated, gives 6
// vertices.
TYPED_TEST(PolygonSpans, SquareFillsOneTrapezoid) {
  using T = TypeParam;
  const auto square = pointsOf<T>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  Floats out;
  EXPECT_EQ(polygonToSpans(out, square.data(), 4, 0, nullptr), 6);
  EXPECT_EQ(positionsOf(out, 2), (Vertices{{0, 0}, {0, 0}, {10, 0}, {0, 10}, {10, 10}, {10, 10}}));
}

// The apex is repeated and the span starts with zero width at y 0, giving 5 vertices.
TYPED_TEST(PolygonSpans, TriangleFillsFiveVertices) {
  using T = TypeParam;
  const auto triangle = pointsOf<T>({{5, 0}, {10, 10}, {0, 10}});
  Floats out;
  polygonToSpans(out, triangle.data(), 3, 0, nullptr);
  EXPECT_EQ(positionsOf(out, 2), (Vertices{{5, 0}, {5, 0}, {0, 10}, {10, 10}, {10, 10}}));
}

TYPED_TEST(PolygonSpans, HoleSplitsTheMiddleBandInTwo) {
  using T = TypeParam;
  const auto rings =
      pointsOf<T>({{0, 0}, {30, 0}, {30, 30}, {0, 30}, {10, 10}, {20, 10}, {20, 20}, {10, 20}});
  const std::uint16_t sizes[] = {4, 4};
  Floats mask;
  Floats multi;
  // The bands 0..10, 10..20 and 20..30 give 6 + 12 + 6 = 24 vertices, because the hole splits the
  // middle band into two spans of 6 on either side of x 10..20.
  EXPECT_EQ(maskPolygonToSpans(mask, rings.data(), 2, sizes, 0, nullptr), 24);
  EXPECT_EQ(multiRingPolygonToSpans(multi, rings.data(), 2, sizes, 0, nullptr), 24);
  EXPECT_EQ(mask, multi);
  const Vertices v = positionsOf(mask, 2);
  const Vertices middle(v.begin() + 6, v.begin() + 18);
  EXPECT_EQ(middle, (Vertices{{0, 10},
                              {0, 10},
                              {10, 10},
                              {0, 20},
                              {10, 20},
                              {10, 20},
                              {20, 10},
                              {20, 10},
                              {30, 10},
                              {20, 20},
                              {30, 20},
                              {30, 20}}));
  // 30 × 30 minus the 10 × 10 hole is 800.
  EXPECT_DOUBLE_EQ(stripArea(mask, 2), 800.0);
}

TEST(PolygonSpansTexture, TextureFlagLeavesRoomForPatternCoordinates) {
  const auto square = pointsOf<int>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  Floats out;
  PartRange range;
  // Flag 1 makes each vertex x, y, u, v; polygonToSpans leaves u and v at zero.
  polygonToSpans(out, square.data(), 4, 1, &range);
  EXPECT_EQ(range.floatsPerVertex, 4u);
  EXPECT_EQ(range.vertexCount, 6u);
  ASSERT_EQ(out.size(), 24u);
  for (std::size_t i = 0; i < out.size(); i += 4) {
    EXPECT_EQ(out[i + 2], 0.0f);
    EXPECT_EQ(out[i + 3], 0.0f);
  }
}

// The world minimum (300, −300) snaps toward zero to (256, −256) for a pattern of 256. That gives
// u = 44/256 = 0.171875 and v = −0.171875 at the first vertex, and (310 − 256)/256 at the last
// vertex, whose world x is 310.
TYPED_TEST(PolygonSpans, PatternCoordinatesStartAtASnappedWorldMinimum) {
  using T = TypeParam;
  const auto square = pointsOf<T>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const std::uint16_t sizes[] = {4};
  Floats single;
  Floats multi;
  appendPolygonFill(single, square.data(), 4, 256, 300, -300, nullptr);
  appendMultiRingPolygonFill(multi, square.data(), 1, sizes, 256, 300, -300, nullptr);
  for (const Floats* out : {&single, &multi}) {
    ASSERT_EQ(out->size(), 24u);
    EXPECT_FLOAT_EQ((*out)[2], 0.171875f);  // world (300, -300)
    EXPECT_FLOAT_EQ((*out)[3], -0.171875f);
    EXPECT_FLOAT_EQ((*out)[22], 310.0f / 256 - 1);  // world (310, -290)
    EXPECT_FLOAT_EQ((*out)[23], -290.0f / 256 + 1);
  }
}

TEST(PolygonSpansFloatPattern, ANegativeFractionalMinimumIsTruncatedTowardZero) {
  // The minimum x and y of -1.5 truncate to -1, which snaps to 0 for a pattern of 2; a
  // floor would take -2 and shift every coordinate by a whole pattern.
  const auto square = pointsOf<float>({{-1.5f, -1.5f}, {8.5f, -1.5f}, {8.5f, 8.5f}, {-1.5f, 8.5f}});
  Floats out;
  appendPolygonFill(out, square.data(), 4, 2, 0, 0, nullptr);
  ASSERT_EQ(out.size(), 24u);
  EXPECT_FLOAT_EQ(out[0], -1.5f);
  // (−1.5 − 0) / 2 = −0.75 for both u and v.
  EXPECT_FLOAT_EQ(out[2], -0.75f);
  EXPECT_FLOAT_EQ(out[3], -0.75f);
}

TYPED_TEST(PolygonSpans, PatternSizeBelowOneBuildsTheStripWithoutCoordinates) {
  using T = TypeParam;
  const auto square = pointsOf<T>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const std::uint16_t sizes[] = {4};
  for (int pattern : {0, -1}) {
    Floats single;
    Floats multi;
    // A pattern of 0 or −1 still builds the six-vertex strip but leaves every u and v at zero.
    EXPECT_EQ(appendPolygonFill(single, square.data(), 4, pattern, 7, 7, nullptr), 6);
    EXPECT_EQ(appendMultiRingPolygonFill(multi, square.data(), 1, sizes, pattern, 7, 7, nullptr),
              6);
    for (const Floats* out : {&single, &multi}) {
      for (std::size_t i = 0; i < out->size(); i += 4) {
        EXPECT_EQ((*out)[i + 2], 0.0f);
        EXPECT_EQ((*out)[i + 3], 0.0f);
      }
    }
  }
}

// Per-vertex scratch of 12 rings of 65,535 points is more than a default 8 MiB thread
// stack holds; it has to live on the heap.
TEST(PolygonSpansScale, MaximalRingsFillWithoutStackStorage) {
  constexpr int kRings = 12;
  constexpr int kRingPoints = 65535;
  std::vector<vec2<int>> points;
  std::vector<std::uint16_t> sizes(kRings, kRingPoints);
  for (int r = 0; r < kRings; ++r) {
    // A thin rectangle whose sides carry the points, one ring above the other.
    const int base = r * 100000;
    // side is 32767: the left column holds 32768 points from y 0 upward at x 0, and the right
    // column holds the remaining 32767 points at x 10 from y 32767 down to 1. Together they make
    // 65535 points.
    const int side = (kRingPoints - 1) / 2;
    for (int i = 0; i <= side; ++i)
      points.emplace_back(0, base + i);
    for (int i = side; i > side - (kRingPoints - side - 1); --i)
      points.emplace_back(10, base + i);
  }
  ASSERT_EQ(points.size(), static_cast<std::size_t>(kRings) * kRingPoints);
  // Runs on a new thread, so the work gets that thread's default stack and not the main thread's.
  std::thread worker([&] {
    Floats out;
    PartRange range;
    const int vertices =
        multiRingPolygonToSpans(out, points.data(), kRings, sizes.data(), 0, &range);
    // The returned vertex count must equal the count recorded in the range.
    EXPECT_EQ(static_cast<std::uint32_t>(vertices), range.vertexCount);
    // Each ring: 10 wide from y = 1 to the top, and a slanted closing edge below.
    EXPECT_NEAR(stripArea(out, 2), kRings * (10.0 * ((kRingPoints - 1) / 2 - 1) + 5), 1.0);
  });
  worker.join();
}

// Points on the x = 0 and y = 0 edges count as inside; those on the x = 10 and y = 10 edges do
// not.
TEST(PointInPolygonScan, LeftAndTopEdgesAreInside) {
  const auto square = pointsOf<float>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  struct Case {
    float x, y;
    int inside;
  };
  for (const Case& c : {Case{5, 5, 1}, Case{15, 5, 0}, Case{0, 5, 1}, Case{10, 5, 0}, Case{5, 0, 1},
                        Case{5, 10, 0}, Case{5, -1, 0}}) {
    EXPECT_EQ(pointInPolygonScan(c.x, c.y, square.data(), 4), c.inside) << c.x << "," << c.y;
  }
}

// One NaN or infinite coordinate makes each filler return 0, leave the three existing floats alone
// and leave the range count at 0; the point query gives 0.
TEST(FloatSweeps, NonFiniteInputAppendsNothing) {
  const float nan = std::nanf("");
  const float inf = INFINITY;
  for (float bad : {nan, inf, -inf}) {
    const auto ring = pointsOf<float>({{0, 0}, {10, 0}, {bad, 10}, {0, 10}});
    const std::uint16_t sizes[] = {4};
    Floats out(3, 1.0f);
    PartRange range;
    EXPECT_EQ(polygonToSpans(out, ring.data(), 4, 0, &range), 0);
    EXPECT_EQ(maskPolygonToSpans(out, ring.data(), 1, sizes, 0, nullptr), 0);
    EXPECT_EQ(appendMultiRingPolygonFill(out, ring.data(), 1, sizes, 16, 0, 0, nullptr), 0);
    EXPECT_EQ(out.size(), 3u);
    EXPECT_EQ(range.vertexCount, 0u);
    EXPECT_EQ(pointInPolygonScan(1, 1, ring.data(), 4), 0);
  }
  // Finite points whose crossings overflow a float.
  const auto huge = pointsOf<float>({{-1e30, 0}, {1e30, 1e30}, {-1e30, 1e30}});
  Floats out;
  EXPECT_EQ(polygonToSpans(out, huge.data(), 3, 0, nullptr), 0);
  EXPECT_TRUE(out.empty());
}

// Random simple polygons with holes: a star-shaped outer ring and square holes well
// inside it, rings oriented alternately so the signed sum is the even-odd area.
struct RandomPolygon {
  std::vector<vec2<int>> points;
  std::vector<std::uint16_t> sizes;
};

// Each vertex sits at an evenly spaced, increasing angle with a radius of 600–1000 around (1000,
// 1000), so the outer ring is simple and counter-clockwise.
RandomPolygon randomStarWithHoles(std::mt19937& rng) {
  RandomPolygon p;
  std::uniform_int_distribution<int> vertexCount(3, 60);
  std::uniform_real_distribution<double> radius(600, 1000);
  const int n = vertexCount(rng);
  for (int i = 0; i < n; ++i) {
    const double angle = 2 * M_PI * i / n;
    const double r = radius(rng);
    p.points.emplace_back(static_cast<int>(std::lround(1000 + r * std::cos(angle))),
                          static_cast<int>(std::lround(1000 + r * std::sin(angle))));
  }
  p.sizes.push_back(static_cast<std::uint16_t>(n));
  std::uniform_int_distribution<int> holes(0, 3);
  // Holes stay clear of the outer ring only when its chords stay far enough out.
  const int holeCount = n >= 8 ? holes(rng) : 0;
  for (int h = 0; h < holeCount; ++h) {
    // Clockwise squares in separate cells of a grid inside radius 400.
    const int x0 = 700 + 160 * (h % 2) * 2;
    const int y0 = 700 + 160 * (h / 2) * 2;
    std::uniform_int_distribution<int> side(20, 150);
    const int s = side(rng);
    p.points.insert(p.points.end(), {{x0, y0}, {x0, y0 + s}, {x0 + s, y0 + s}, {x0 + s, y0}});
    p.sizes.push_back(4);
  }
  return p;
}

// Holes run opposite to the outer ring, so their signed areas subtract; fabs drops the overall
// sign.
double evenOddArea(const std::vector<vec2<int>>& points, const std::vector<std::uint16_t>& sizes) {
  double sum = 0;
  int start = 0;
  for (std::uint16_t size : sizes) {
    sum += signedRingArea(points.data() + start, size);
    start += size;
  }
  return std::fabs(sum);
}

// The squared bounding-box diagonal scales the area tolerance to the shape's size.
double diagonalSquared(const std::vector<vec2<int>>& points) {
  IntBox box;
  for (const auto& p : points)
    box.add(p);
  const double w = static_cast<double>(box.maximum.x) - box.minimum.x;
  const double h = static_cast<double>(box.maximum.y) - box.minimum.y;
  return w * w + h * h;
}

void expectStripAreasMatch(const std::vector<vec2<int>>& points,
                           const std::vector<std::uint16_t>& sizes, const std::string& what) {
  const double expected = evenOddArea(points, sizes);
  // For small areas the size term wins: a 2000 × 2000 box has a squared diagonal of 8e6, which
  // allows 80.
  const double tolerance = std::max(1e-3 * expected, 1e-5 * diagonalSquared(points));
  const int rings = static_cast<int>(sizes.size());
  Floats multi;
  Floats mask;
  Floats crackFree;
  multiRingPolygonToSpans(multi, points.data(), rings, sizes.data(), 0, nullptr);
  maskPolygonToSpans(mask, points.data(), rings, sizes.data(), 0, nullptr);
  buildCrackFreePolygonStrip(crackFree, points.data(), rings, sizes.data());
  EXPECT_NEAR(stripArea(multi, 2), expected, tolerance) << what;
  EXPECT_NEAR(stripArea(mask, 2), expected, tolerance) << what;
  EXPECT_NEAR(stripArea(crackFree, 2), expected, tolerance) << what;
  // polygonToSpans takes one ring, so it is checked only for polygons without holes.
  if (rings == 1) {
    Floats single;
    polygonToSpans(single, points.data(), sizes[0], 0, nullptr);
    EXPECT_NEAR(stripArea(single, 2), expected, tolerance) << what;
  }
}

TEST(FillProperties, RandomPolygonsWithHolesCoverTheirEvenOddArea) {
  // A fixed seed makes every run draw the same polygons.
  std::mt19937 rng(20261213);
  for (int i = 0; i < 300; ++i) {
    const RandomPolygon p = randomStarWithHoles(rng);
    expectStripAreasMatch(p.points, p.sizes, "polygon " + std::to_string(i));
  }
}

TEST(FillProperties, PointQueryAgreesWithCrossingNumberOffTheEdges) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coordinate(0, 2000);
  for (int i = 0; i < 100; ++i) {
    const RandomPolygon p = randomStarWithHoles(rng);
    std::vector<vec2<float>> ring;
    for (int k = 0; k < p.sizes[0]; ++k) {
      // Shifting by 0.25 puts vertex heights at quarter units, off the half units that the queries
      // use.
      ring.emplace_back(static_cast<float>(p.points[k].x) + 0.25f,
                        static_cast<float>(p.points[k].y) + 0.25f);
    }
    const std::vector<std::uint16_t> one{p.sizes[0]};
    for (int q = 0; q < 50; ++q) {
      // Half-integer queries never lie on a vertex height; ones on an edge are skipped.
      const float x = std::floor(coordinate(rng)) + 0.5f;
      const float y = std::floor(coordinate(rng)) + 0.5f;
      // Points within 0.01 of an edge are skipped, because the scan's edge rule may differ from
      // the reference there.
      if (distanceToRing(x, y, ring.data(), p.sizes[0]) < 0.01)
        continue;
      EXPECT_EQ(pointInPolygonScan(x, y, ring.data(), p.sizes[0]),
                insideEvenOdd(x, y, ring.data(), one) ? 1 : 0)
          << x << "," << y;
    }
  }
}

TEST(FillProperties, EveryMonacoAreaCoversItsEvenOddArea) {
  const MonacoShapes shapes = loadMonacoShapes();
  // Without the fixture, loadMonacoShapes returns nothing and this assertion fails with the hint.
  ASSERT_GT(shapes.areas.size(), 100u) << "run the monaco_shapes build step";
  for (const MonacoArea& area : shapes.areas) {
    const MonacoArea moved = relativeToMinimumCorner(area);
    expectStripAreasMatch(moved.points, moved.ringSizes, "area " + std::to_string(area.id));
  }
}

TEST(FillProperties, MonacoOuterRingsAnswerPointQueriesLikeTheReference) {
  const MonacoShapes shapes = loadMonacoShapes();
  ASSERT_FALSE(shapes.areas.empty());
  std::mt19937 rng(11);
  for (const MonacoArea& area : shapes.areas) {
    const MonacoArea moved = relativeToMinimumCorner(area);
    // Only the outer ring is queried; holes are left out of both the scan and the reference.
    const int n = moved.ringSizes[0];
    std::vector<vec2<float>> ring;
    IntBox box;
    for (int k = 0; k < n; ++k) {
      ring.emplace_back(static_cast<float>(moved.points[k].x),
                        static_cast<float>(moved.points[k].y));
      box.add(moved.points[k]);
    }
    // Queries are drawn inside the outer ring's bounding box, and the +0.5 keeps them off the
    // integer vertices.
    std::uniform_int_distribution<int> qx(box.minimum.x, box.maximum.x);
    std::uniform_int_distribution<int> qy(box.minimum.y, box.maximum.y);
    const std::vector<std::uint16_t> one{moved.ringSizes[0]};
    for (int q = 0; q < 10; ++q) {
      const float x = static_cast<float>(qx(rng)) + 0.5f;
      const float y = static_cast<float>(qy(rng)) + 0.5f;
      if (distanceToRing(x, y, ring.data(), n) < 0.01)
        continue;
      EXPECT_EQ(pointInPolygonScan(x, y, ring.data(), n),
                insideEvenOdd(x, y, ring.data(), one) ? 1 : 0)
          << "area " << area.id << " at " << x << "," << y;
    }
  }
}

}  // namespace
