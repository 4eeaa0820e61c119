// The host's shapes: which are taken, their bounds and rings, their order and the hit test.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "shared/vxcc/base/Mercator.h"
#include "shared/vxcc/overlays/DrawableObjectsLayer.h"

namespace {

// kRed is opaque and kClear has zero alpha; the cases pass kClear wherever a fill, border or
// background should show nothing.
const GLColor kRed{1.0f, 0.0f, 0.0f, 1.0f};
const GLColor kClear{0.0f, 0.0f, 0.0f, 0.0f};
// Mercator units far from the world's edges, where float rings stay exact.
constexpr double kBase = 1000000.0;

VXCoordinate at(double x, double y) {
  const vec2<double> gps = mercatorToGPS(x, y);
  return VXCoordinate{gps.y, gps.x};
}

// A square of side `side` units with its lower corner at (x, y).
std::vector<VXCoordinate> square(double x, double y, double side) {
  return {at(x, y), at(x + side, y), at(x + side, y + side), at(x, y + side)};
}

// Taps the Mercator point (x, y); objectAtLocation answers the id of the shape hit, or 0 when none
// is.
int32_t tap(const DrawableObjectsLayer& layer, double x, double y, double scaleProduct = 1.0) {
  const vec2<double> gps = mercatorToGPS(x, y);
  return layer.objectAtLocation(gps.y, gps.x, scaleProduct);
}

// Each case builds a fresh layer, so size 1 means the shape was kept. A transparent fill is kept
// with border 20 but not 21, and a visible fill is kept at border 0. Empty or one-point shapes,
// NaN coordinates, radii of 0, -5 or NaN, a NaN mask centre and a 21-wide line on a transparent
// background are refused.
TEST(DrawableObjectsTest, ShapesWithNothingToShowOrNoPlaceAreLeftOut) {
  const struct {
    const char* name;
    bool added;
    void (*add)(DrawableObjectsLayer&);
  } cases[] = {
      {"transparent fill, border 21", false,
       [](DrawableObjectsLayer& l) {
         l.addPolygon(1, square(kBase, kBase, 100), kClear, kRed, 21, 0, 0, 0);
       }},
      {"transparent fill, border 20", true,
       [](DrawableObjectsLayer& l) {
         l.addPolygon(1, square(kBase, kBase, 100), kClear, kRed, 20, 0, 0, 0);
       }},
      {"border 0 and a fill", true,
       [](DrawableObjectsLayer& l) {
         l.addPolygon(1, square(kBase, kBase, 100), kRed, kRed, 0, 0, 0, 0);
       }},
      {"no points", false,
       [](DrawableObjectsLayer& l) { l.addPolygon(1, {}, kRed, kRed, 1, 0, 0, 0); }},
      {"one point", false,
       [](DrawableObjectsLayer& l) {
         l.addPolyline(1, {at(kBase, kBase)}, kRed, 4, kRed, 4, 0, 0, 1);
       }},
      {"a coordinate that is not a number", false,
       [](DrawableObjectsLayer& l) {
         auto points = square(kBase, kBase, 100);
         points[2].latitude = std::numeric_limits<double>::quiet_NaN();
         l.addPolygon(1, points, kRed, kRed, 1, 0, 0, 0);
       }},
      {"polyline line 21 wide, no background", false,
       [](DrawableObjectsLayer& l) {
         l.addPolyline(1, square(kBase, kBase, 100), kRed, 21, kClear, 4, 0, 0, 1);
       }},
      {"circle radius 0", false,
       [](DrawableObjectsLayer& l) {
         l.addCircle(1, at(kBase, kBase), 0.0f, 0, kRed, kRed, 1, 0, 0, 0);
       }},
      {"circle radius -5", false,
       [](DrawableObjectsLayer& l) {
         l.addCircle(1, at(kBase, kBase), -5.0f, 0, kRed, kRed, 1, 0, 0, 0);
       }},
      {"circle radius NaN", false,
       [](DrawableObjectsLayer& l) {
         l.addCircle(1, at(kBase, kBase), std::nanf(""), 0, kRed, kRed, 1, 0, 0, 0);
       }},
      {"mask circle centre NaN", false,
       [](DrawableObjectsLayer& l) {
         l.addMaskCircle(1, VXCoordinate{std::numeric_limits<double>::quiet_NaN(), 7.0}, 10.0f, 0,
                         kRed, kRed, 1, 2.0f, 0, 0, 0);
       }},
  };
  for (const auto& c : cases) {
    DrawableObjectsLayer layer;
    c.add(layer);
    EXPECT_EQ(layer.size(), c.added ? 1u : 0u) << c.name;
  }
}

// outlineSegments keeps counts from 36 to 18000 and maps 0 to 70: -5 and 5 rise to 36, 100 stays,
// 20000 drops to 18000. A dotted path repeats its first point, so 70 segments give 71 points.
TEST(DrawableObjectsTest, CircleOutlinesTakeTheirSegmentCountsWithinLimits) {
  const struct {
    int asked;
    int used;
  } cases[] = {{-5, 36}, {0, 70}, {5, 36}, {100, 100}, {20000, 18000}};
  for (const auto& c : cases) {
    EXPECT_EQ(DrawableObjectsLayer::outlineSegments(c.asked), c.used) << c.asked;
    DrawableObjectsLayer layer;
    layer.addCircle(1, at(kBase, kBase), 100.0f, c.asked, kClear, kRed, 2, 3, 4, 0);
    ASSERT_EQ(layer.size(), 1u);
    // A dotted outline runs once round and back to its start.
    EXPECT_EQ(layer.objects().front()->dottedPath.size(), static_cast<std::size_t>(c.used + 1));
  }
  // The fill fan's rim gives the circle's outline and bounds of ± trunc(2r) / 2.
  DrawableObjectsLayer layer;
  layer.addCircle(2, at(kBase, kBase), 100.0f, 0, kRed, kClear, 1, 0, 0, 0);
  const auto circle = layer.objects().front();
  EXPECT_EQ(circle->outlinePoints.size(), 70u);
  // Radius 100 spans 238 units, 119 on each side of the centre, so a tap 100 units right hits and
  // one 130 units right misses.
  EXPECT_EQ(circle->maxX - circle->minX, 2 * (238 / 2));
  EXPECT_EQ(tap(layer, kBase + 100, kBase), 2);
  EXPECT_EQ(tap(layer, kBase + 130, kBase), 0);
}

// addPolygon returns false for a new id and true when it replaces one; the replaced shape moves to
// the end of objects(), the top, and answers first where the squares overlap, from 50 to 100 above
// kBase.
TEST(DrawableObjectsTest, AReusedIdentifierMovesToTheTopAndTapsAnswerTheTopmost) {
  DrawableObjectsLayer layer;
  EXPECT_FALSE(layer.addPolygon(1, square(kBase, kBase, 100), kRed, kClear, 0, 0, 0, 0));
  EXPECT_FALSE(layer.addPolygon(2, square(kBase + 50, kBase, 100), kRed, kClear, 0, 0, 0, 0));
  EXPECT_EQ(tap(layer, kBase + 75.5, kBase + 50.5), 2);
  EXPECT_TRUE(layer.addPolygon(1, square(kBase, kBase, 100), kRed, kClear, 0, 0, 0, 0));
  ASSERT_EQ(layer.size(), 2u);
  EXPECT_EQ(layer.objects().back()->id, 1);
  EXPECT_EQ(tap(layer, kBase + 75.5, kBase + 50.5), 1);
  EXPECT_EQ(tap(layer, kBase + 125.5, kBase + 50.5), 2);
  EXPECT_EQ(tap(layer, kBase + 300.5, kBase + 50.5), 0);
  // remove reports whether the id existed; once 1 is gone the overlap answers 2 again, and clear
  // leaves nothing.
  EXPECT_FALSE(layer.remove(9));
  EXPECT_TRUE(layer.remove(1));
  EXPECT_EQ(tap(layer, kBase + 75.5, kBase + 50.5), 2);
  layer.clear();
  EXPECT_EQ(layer.size(), 0u);
}

TEST(DrawableObjectsTest, PolylinesAreHitWithinHalfTheirWidestLine) {
  DrawableObjectsLayer layer;
  layer.addPolyline(3, {at(kBase, kBase), at(kBase + 1000, kBase)}, kRed, 4, kClear, 0, 0, 0, 1);
  ASSERT_EQ(layer.size(), 1u);
  // Width 4 counts as 30: 15 units each side at a scale product of 1, 7.5 at 2.
  EXPECT_EQ(tap(layer, kBase + 500.5, kBase + 14.5), 3);
  EXPECT_EQ(tap(layer, kBase + 500.5, kBase + 16.5), 0);
  EXPECT_EQ(tap(layer, kBase + 500.5, kBase + 7.5, 2.0), 3);
  EXPECT_EQ(tap(layer, kBase + 500.5, kBase + 9.5, 2.0), 0);
  // Beyond an end the distance is to the end point.
  EXPECT_EQ(tap(layer, kBase + 1010.5, kBase + 0.5), 3);
  // (12.5, 12.5) past the end is about 17.7 units from the end point, beyond 15.
  EXPECT_EQ(tap(layer, kBase + 1012.5, kBase + 12.5), 0);
  // A NaN scale product finds nothing.
  EXPECT_EQ(tap(layer, kBase + 500.5, kBase + 14.5, std::nan("")), 0);
}

TEST(DrawableObjectsTest, MasksAreHitBetweenTheirRings) {
  DrawableObjectsLayer layer;
  layer.addMaskPolygon(4, square(kBase, kBase, 100), kRed, kClear, 0, 2.0f, 0, 0, 0);
  ASSERT_EQ(layer.size(), 1u);
  // The outer ring is the square scaled by 2 about its centre: (-50 .. 150).
  EXPECT_EQ(tap(layer, kBase + 50.5, kBase + 50.5), 0);
  // -25.5 lies between the outer ring at -50 and the square's edge at 0, so it hits; the square's
  // inside and points beyond -50 do not.
  EXPECT_EQ(tap(layer, kBase - 25.5, kBase + 50.5), 4);
  EXPECT_EQ(tap(layer, kBase - 75.5, kBase + 50.5), 0);

  // Without a scale a visible mask reaches the world's edges; only its polygon is hit.
  DrawableObjectsLayer world;
  world.addMaskPolygon(5, square(kBase, kBase, 100), kRed, kClear, 0, 0.0f, 0, 0, 0);
  // Its bounds run from 0 to kMercatorWorldSize and no outer ring is kept.
  const auto mask = world.objects().front();
  EXPECT_EQ(mask->minX, 0);
  EXPECT_EQ(mask->maxX, kMercatorWorldSize);
  EXPECT_TRUE(mask->outerRing.empty());
  EXPECT_EQ(tap(world, kBase + 50.5, kBase + 50.5), 5);
  EXPECT_EQ(tap(world, kBase + 150.5, kBase + 50.5), 0);
}

// A closed circle of a million points, radius 5000 units about kBase; the centre hits, and
// (4990.5, 4990.5), about 7058 units out, misses.
TEST(DrawableObjectsTest, AMillionPointsAreTakenAndTested) {
  std::vector<VXCoordinate> points;
  points.reserve(1000000);
  for (int i = 0; i < 1000000; ++i) {
    const double angle = 2.0 * M_PI * i / 1000000.0;
    points.push_back(at(kBase + 5000.0 * std::cos(angle), kBase + 5000.0 * std::sin(angle)));
  }
  DrawableObjectsLayer layer;
  layer.addPolygon(6, points, kRed, kClear, 0, 0, 0, 0);
  ASSERT_EQ(layer.size(), 1u);
  EXPECT_EQ(tap(layer, kBase + 0.5, kBase + 0.5), 6);
  EXPECT_EQ(tap(layer, kBase + 4990.5, kBase + 4990.5), 0);
}

}  // namespace
