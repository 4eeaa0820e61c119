/*
 * Checks AccuracyCircle's rim point count, the vertex fan it builds and when it rebuilds it, and
 * headingCircleRadius, each against fixed cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shared/vxcc/render/frame/AccuracyCircle.h"

namespace {

// The cases fit 360 plus five per whole unit of radius, held between 360 and 720: 20.9 gives 360 +
// 5 * 20 = 460, 71.9 gives 715, and 72 reaches the cap; negative, minus-infinity and NaN radii
// give 360.
TEST(AccuracyCircleTest, RimCountGrowsWithTheRadiusWithinItsBounds) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float radius;
    int rim;
  } cases[] = {{100.0f, 720},
               {20.0f, 460},
               {20.9f, 460},
               {0.0f, 360},
               {-10.0f, 360},
               {71.9f, 715},
               {72.0f, 720},
               {1e30f, 720},
               {inf, 720},
               {-inf, 360},
               {std::numeric_limits<float>::quiet_NaN(), 360}};
  for (const auto& c : cases) {
    EXPECT_EQ(AccuracyCircle::rimPointCount(c.radius), c.rim) << c.radius;
  }
}

TEST(AccuracyCircleTest, AFanIsTheCentreTheRimAndTheFirstRimPointAgain) {
  AccuracyCircle circle;
  ASSERT_TRUE(circle.update(20.0f));
  const auto& v = circle.vertices();
  // Flat x, y pairs: the centre, 460 rim points for radius 20, and the first rim point repeated to
  // close the fan.
  ASSERT_EQ(v.size(), (1u + 460u + 1u) * 2u);
  EXPECT_EQ(v[0], 0.0f);
  EXPECT_EQ(v[1], 0.0f);
  EXPECT_FLOAT_EQ(v[2], 20.0f);
  EXPECT_NEAR(v[3], 0.0f, 1e-5f);
  // The closing pair is compared exactly, so it must be a copy of the first rim point.
  EXPECT_EQ(v[v.size() - 2], v[2]);
  EXPECT_EQ(v[v.size() - 1], v[3]);
  // A quarter of the way round lies on the y axis.
  EXPECT_NEAR(v[2 + 2 * 115], 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(v[2 + 2 * 115 + 1], 20.0f);
  ASSERT_TRUE(circle.update(100.0f));
  EXPECT_EQ(circle.vertices().size(), (1u + 720u + 1u) * 2u);
}

TEST(AccuracyCircleTest, OnlyANewRadiusRebuildsTheFan) {
  AccuracyCircle circle;
  ASSERT_TRUE(circle.update(30.0f));
  const float* buffer = circle.vertices().data();
  EXPECT_FALSE(circle.update(30.0f));
  // An unchanged radius returns false and leaves the same storage in place.
  EXPECT_EQ(circle.vertices().data(), buffer);
  EXPECT_TRUE(circle.update(31.0f));
  EXPECT_FLOAT_EQ(circle.radius(), 31.0f);
  // An empty circle is built even at the radius it starts with.
  AccuracyCircle fresh;
  EXPECT_TRUE(fresh.update(0.0f));
  EXPECT_FALSE(fresh.vertices().empty());
}

TEST(AccuracyCircleTest, HeadingRadiusByModeZoomAndDensity) {
  const struct {
    int mode;
    float zoom;
    float density;
    float radius;
  } cases[] = {
      {1, 11.0f, 2.0f, 20.0f},  {1, 14.0f, 1.0f, 20.0f},
      {1, 18.0f, 3.0f, 30.0f},  {1, 12.0f, 2.0f, 20.0f / std::sqrt(3.0f) * 2.0f},
      {2, 11.0f, 2.0f, 128.0f}, {2, 18.0f, 1.0f, 64.0f},
      {0, 18.0f, 1.0f, 0.0f},   {3, 18.0f, 1.0f, 0.0f},
      {-1, 18.0f, 1.0f, 0.0f},
  };
  // Modes other than 1 and 2 give 0 here; in both mode 2 cases the radius is 64 times the density.
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(headingCircleRadius(c.mode, c.zoom, c.density), c.radius)
        << c.mode << " " << c.zoom << " " << c.density;
  }
}

}  // namespace
