/*
 * Tests the plane geometry helpers on float vectors: projecting a point onto a segment, the angle
 * at a shared vertex, a fast atan2 approximation and segment intersection. It also tests the grid
 * helpers that floor floats to ints and wrap values into a range. Most cases use small exact
 * inputs so float results can be compared directly. The exception is FastAtan2, whose error is
 * instead bounded around a full circle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "shared/vxcc/base/numbers/FloatToGrid.h"
#include "shared/vxcc/base/projection/Planar.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

}  // namespace

TEST(ProjectPointOnSegment, FootAndLengths) {
  struct Case {
    vec2<float> p, a, b;
    vec2<float> foot;
    float fromA, toB;
  };
  // Each row gives the foot on AB and the lengths from A to the foot and from the foot to B. A
  // point outside the segment is clamped to the nearer end, and when A equals B the foot is A with
  // both lengths 0.
  const Case cases[] = {
      {{5, 5}, {1, 1}, {1, 1}, {1, 1}, 0, 0},       // A = B
      {{3, 4}, {0, 0}, {10, 0}, {3, 0}, 3, 7},      // inside
      {{-2, 1}, {0, 0}, {10, 0}, {0, 0}, 0, 10},    // before A
      {{12, -1}, {0, 0}, {10, 0}, {10, 0}, 10, 0},  // beyond B
  };
  for (const Case& c : cases) {
    vec2<float> foot;
    float fromA = -1;
    float toB = -1;
    projectPointOnSegment(c.p, c.a, c.b, foot, fromA, toB);
    EXPECT_EQ(foot, c.foot);
    EXPECT_FLOAT_EQ(fromA, c.fromA);
    EXPECT_FLOAT_EQ(toB, c.toB);
  }
}

TEST(AngleBetweenSegments, StraightBackAndDegenerate) {
  // The angle is measured at the middle point: going straight on gives pi, turning straight back
  // gives 0 and a right turn gives pi/2. A leg of zero length gives 0.
  EXPECT_FLOAT_EQ(angleBetweenSegments({0, 0}, {1, 0}, {2, 0}), kPi);
  EXPECT_FLOAT_EQ(angleBetweenSegments({0, 0}, {1, 0}, {0, 0}), 0.0f);
  EXPECT_NEAR(angleBetweenSegments({0, 0}, {1, 0}, {1, 1}), kPi / 2, 1e-6f);
  EXPECT_EQ(angleBetweenSegments({1, 0}, {1, 0}, {2, 0}), 0.0f);
  EXPECT_EQ(angleBetweenSegments({0, 0}, {1, 0}, {1, 0}), 0.0f);
}

TEST(FastAtan2, KnownValues) {
  // The approximation overshoots here: atan(1) is about 0.785398, so the error is about 0.0041,
  // inside the 0.005 bound checked below.
  EXPECT_NEAR(FastAtan2(1, 1), 0.789546f, 1e-6f);
  EXPECT_NEAR(FastAtan2(0.5f, 1), 0.467290f, 1e-6f);
  EXPECT_FLOAT_EQ(FastAtan2(0, -1), kPi);
  EXPECT_FLOAT_EQ(FastAtan2(-1, 0), -kPi / 2);
  EXPECT_FLOAT_EQ(FastAtan2(1, 0), kPi / 2);
  // Both arguments zero give 0 rather than an undefined angle.
  EXPECT_EQ(FastAtan2(0, 0), 0.0f);
  EXPECT_TRUE(std::isnan(FastAtan2(std::numeric_limits<float>::quiet_NaN(), 1)));
}

TEST(FastAtan2, StaysCloseToAtan2RoundTheCircle) {
  for (int step = 0; step < 3600; ++step) {
    const double angle = step * 2.0 * std::numbers::pi / 3600.0;
    const auto y = static_cast<float>(3.0 * std::sin(angle));
    const auto x = static_cast<float>(3.0 * std::cos(angle));
    double difference = std::fabs(FastAtan2(y, x) - std::atan2(y, x));
    // Near ±pi the two results can fall on opposite sides of the cut, so the gap is taken the
    // shorter way round the circle.
    difference = std::min(difference, 2.0 * std::numbers::pi - difference);
    ASSERT_LT(difference, 0.005) << "step " << step;
  }
}

TEST(SegmentIntersection, ClosedForPositiveAndOpenForNegativeDenominators) {
  vec2<float> point{-9, -9};
  EXPECT_TRUE(segmentIntersection({0, 0}, {2, 2}, {0, 2}, {2, 0}, point));
  EXPECT_EQ(point, (vec2<float>{1, 1}));
  EXPECT_TRUE(segmentIntersection({0, 0}, {2, 2}, {2, 0}, {0, 2}, point));
  EXPECT_EQ(point, (vec2<float>{1, 1}));

  // Sharing only the end point (1, 0): crossing for a positive denominator...
  point = {-9, -9};
  EXPECT_TRUE(segmentIntersection({0, 0}, {1, 0}, {1, 0}, {1, 1}, point));
  EXPECT_EQ(point, (vec2<float>{1, 0}));
  // ...and not for a negative one.
  EXPECT_FALSE(segmentIntersection({0, 0}, {1, 0}, {1, 1}, {1, 0}, point));

  EXPECT_FALSE(segmentIntersection({0, 0}, {1, 0}, {0, 1}, {1, 1}, point));   // parallel
  EXPECT_FALSE(segmentIntersection({0, 0}, {1, 0}, {2, -1}, {2, 1}, point));  // apart
}

TEST(FloatToGrid, FloorAndWrap) {
  EXPECT_EQ(floorToInt(-1.5f), -2);
  EXPECT_EQ(floorToInt(-2.0f), -2);
  EXPECT_EQ(floorToInt(1.9f), 1);
  EXPECT_EQ(floorToInt(0.0f), 0);
  EXPECT_EQ(floorToInt(-0.25f), -1);
  // NaN floors to 0, and values past the int range saturate at its ends.
  EXPECT_EQ(floorToInt(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(floorToInt(1e20f), std::numeric_limits<int>::max());
  EXPECT_EQ(floorToInt(-1e20f), std::numeric_limits<int>::lowest());

  // 370 wraps to 10 and -10 wraps to 350, while 360 stays 360, so the upper bound counts as inside
  // the range.
  EXPECT_EQ(wrapIntoRange(370, 0, 360), 10);
  EXPECT_EQ(wrapIntoRange(800, 0, 360), 440);
  EXPECT_EQ(wrapIntoRange(-10, 0, 360), 350);
  EXPECT_EQ(wrapIntoRange(360, 0, 360), 360);
}
