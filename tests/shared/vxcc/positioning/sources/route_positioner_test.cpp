/*
 * Tests RoutePositioner on a two-item route in Monaco, about 100 m north then 200 m east,
 * flattened into Mercator integer pairs. Each step moves the simulated car its current speed in
 * metres along the polyline, carrying on into the next segment. Speed zero holds the car, and
 * out-of-range speeds are clamped at zero or kept as large doubles. The end of the route parks the
 * car while the source keeps running, and nothing starts without two points or an active source.
 */
#include "shared/vxcc/positioning/sources/RoutePositioner.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/router/route/RouteSegment.h"

namespace {

MercatorPosition mercatorOf(double latitude, double longitude) {
  const vec2<double> mercator = gpsToMercator(longitude, latitude);
  // Truncates the Mercator coordinates to integers, so points land within a unit of the exact
  // place.
  return {static_cast<int>(mercator.x), static_cast<int>(mercator.y)};
}

GpsPosition degreesOf(MercatorPosition point) {
  const vec2<double> degrees = mercatorToGPS(point.x, point.y);
  GpsPosition position;
  position.longitude = degrees.x;
  position.latitude = degrees.y;
  return position;
}

// The flat polyline of a route's items, each item's first point being the previous one's last.
std::vector<int32_t> routePoints(const std::vector<std::shared_ptr<RouteItem>>& items) {
  std::vector<int32_t> points;
  for (const auto& item : items) {
    // Later items start at index 1, so the point shared with the previous item is not repeated:
    // this drive flattens to a, b, c, six integers.
    for (size_t i = points.empty() ? 0 : 1; i < item->points.size(); ++i) {
      points.push_back(item->points[i].x);
      points.push_back(item->points[i].y);
    }
  }
  return points;
}

// Two items in Monaco: about 100 m north, then about 200 m east.
struct Drive {
  MercatorPosition a = mercatorOf(43.7300, 7.4200);
  // 0.0009 degree of latitude is about 100 m; 0.0025 degree of longitude at this latitude is about
  // 200 m.
  MercatorPosition b = mercatorOf(43.7309, 7.4200);
  MercatorPosition c = mercatorOf(43.7309, 7.4225);
  RoutePositioner source;

  Drive() {
    auto north = std::make_shared<RouteItem>(1, 2);
    north->points = {a, b};
    auto east = std::make_shared<RouteItem>(1, 4);
    east->points = {b, c};
    source.active = true;
    source.setPoints(routePoints({north, east}));
  }
};

TEST(RoutePositionerTest, StepsDriveTheSpeedAlongTheSegmentsAndOnIntoTheNext) {
  Drive drive;
  const GpsPosition a = degreesOf(drive.a);
  const GpsPosition b = degreesOf(drive.b);
  ASSERT_NEAR(positionDistanceMetres(a, b), 100.0, 1.0);
  // At speed 30 each step advances 30 m, as the cases below expect.
  ASSERT_TRUE(drive.source.setSpeed(30));
  ASSERT_TRUE(drive.source.start());
  const GpsPosition start = takeSourcePosition(drive.source);
  EXPECT_NEAR(positionDistanceMetres(start, a), 0.0, 1e-6);
  EXPECT_EQ(start.speed, 30.0);
  // The start is the first route point, with the chosen speed and accuracy 0.
  EXPECT_EQ(start.accuracy, 0.0);
  // The first segment's true length decides how far into the second the fourth step ends.
  const double firstLength = positionDistanceMetres(a, b);
  struct Case {
    const GpsPosition& from;
    double metres;
  };
  // Steps end 30, 60 and 90 m from a, then 120 m along the route: with the first segment about 100
  // m long, that is about 20 m past b.
  const Case cases[] = {{a, 30.0}, {a, 60.0}, {a, 90.0}, {b, 120.0 - firstLength}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i + 1);
    drive.source.step();
    const GpsPosition taken = takeSourcePosition(drive.source);
    EXPECT_NEAR(positionDistanceMetres(cases[i].from, taken), cases[i].metres, 0.5);
  }
}

TEST(RoutePositionerTest, SpeedZeroHoldsTheCarWhileTheTimeMovesOn) {
  Drive drive;
  ASSERT_TRUE(drive.source.start());
  drive.source.step();
  const GpsPosition held = takeSourcePosition(drive.source);
  ASSERT_TRUE(drive.source.setSpeed(0));
  for (int i = 0; i < 3; ++i) {
    drive.source.step();
    const GpsPosition taken = takeSourcePosition(drive.source);
    EXPECT_EQ(taken.latitude, held.latitude);
    EXPECT_EQ(taken.longitude, held.longitude);
    // Time may stay or advance while the place is frozen.
    EXPECT_GE(taken.time, held.time);
  }
}

TEST(RoutePositionerTest, SpeedsBelowZeroAreStoredAsZeroAndNoneOverflows) {
  struct Case {
    const char* name;
    bool (RoutePositioner::*change)(int32_t);
    int32_t value;
    double speed;
  };
  const Case cases[] = {
      {"set -10", &RoutePositioner::setSpeed, -10, 0.0},
      {"set INT_MIN", &RoutePositioner::setSpeed, INT_MIN, 0.0},
      {"set INT_MAX", &RoutePositioner::setSpeed, INT_MAX, INT_MAX},
      {"increase by INT_MAX", &RoutePositioner::increaseSpeed, INT_MAX, 5.0 + INT_MAX},
      {"increase by INT_MIN", &RoutePositioner::increaseSpeed, INT_MIN, 0.0},
      {"decrease by INT_MIN", &RoutePositioner::decreaseSpeed, INT_MIN, 5.0 - double{INT_MIN}},
      {"decrease past zero", &RoutePositioner::decreaseSpeed, 10, 0.0},
      {"decrease to zero", &RoutePositioner::decreaseSpeed, 5, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drive drive;
    EXPECT_TRUE((drive.source.*c.change)(c.value));
    EXPECT_EQ(drive.source.currentSpeed(), c.speed);
    ASSERT_TRUE(drive.source.start());
    // Whatever the speed, the car stays on the route's ground and the simulation runs on.
    for (int i = 0; i < 3; ++i) {
      drive.source.step();
      const GpsPosition taken = takeSourcePosition(drive.source);
      EXPECT_TRUE(std::isfinite(taken.latitude) && std::isfinite(taken.longitude));
      // The route is about 300 m long, so even at the largest speed each position lies within 300
      // m of its start.
      EXPECT_LT(positionDistanceMetres(taken, degreesOf(drive.a)), 300.0);
    }
    EXPECT_TRUE(drive.source.running);
  }
}

TEST(RoutePositionerTest, TheEndOfTheRouteLeavesTheCarThereStillRunning) {
  Drive drive;
  ASSERT_TRUE(drive.source.setSpeed(40));
  ASSERT_TRUE(drive.source.start());
  GpsPosition last;
  // 12 steps at 40 m cover 480 m, past the roughly 300 m route, so the car has reached its end.
  for (int i = 0; i < 12; ++i) {
    drive.source.step();
    last = takeSourcePosition(drive.source);
  }
  for (int i = 0; i < 3; ++i) {
    drive.source.step();
    const GpsPosition taken = takeSourcePosition(drive.source);
    EXPECT_EQ(taken.latitude, last.latitude);
    EXPECT_EQ(taken.longitude, last.longitude);
  }
  EXPECT_LT(positionDistanceMetres(last, degreesOf(drive.c)), 40.0);
  EXPECT_TRUE(drive.source.running);
  // stop answers true while running and false once stopped.
  EXPECT_TRUE(drive.source.stop());
  EXPECT_FALSE(drive.source.stop());
}

TEST(RoutePositionerTest, NoSimulationWithoutTwoPointsOrSelection) {
  struct Case {
    const char* name;
    std::vector<int32_t> points;
    bool active;
  };
  const Case cases[] = {{"no points", {}, true},
                        {"one point", {100, 200}, true},
                        {"odd count", {100, 200, 300}, true},
                        {"not selected", {100, 200, 300, 400}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoutePositioner source;
    source.active = c.active;
    source.setPoints(c.points);
    EXPECT_FALSE(source.start());
    EXPECT_FALSE(source.running);
    // setSpeed succeeds only on an active source, whether or not it has points.
    EXPECT_EQ(source.setSpeed(7), c.active);
  }
}

}  // namespace
