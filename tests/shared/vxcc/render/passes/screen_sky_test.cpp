#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shared/vxcc/render/passes/HeadingIndicator.h"
#include "shared/vxcc/render/passes/ScreenSky.h"

// The sky quad's texture start and rows, and the cone's rim count.
namespace {

TEST(ScreenSkyTest, TheTextureStartIsTheBearingsFractionalTurn) {
  struct Case {
    float angle;
    float start;
  };
  for (const Case& c :
       {Case{0.0f, 0.0f}, Case{-30.0f, 330.0f / 360.0f}, Case{725.0f, 5.0f / 360.0f},
        Case{90.0f, 0.25f}, Case{-720.0f, 0.0f}, Case{1e30f, 0.0f}, Case{-1e30f, 0.0f}}) {
    const auto start = ScreenSky::textureStart(c.angle);
    ASSERT_TRUE(start.has_value()) << c.angle;
    EXPECT_NEAR(*start, c.start, 1e-6) << c.angle;
  }
  for (const float angle :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity()}) {
    EXPECT_FALSE(ScreenSky::textureStart(angle).has_value()) << angle;
    EXPECT_FALSE(ScreenSky::quad(600, 1024, angle, 0.6f, false).has_value()) << angle;
  }
}

TEST(ScreenSkyTest, TheQuadRunsFromTheHorizonToAboveTheTop) {
  // Corners in fan order: (left, y0), (left, y1), (right, y1), (right, y0).
  const auto sky = ScreenSky::quad(601, 1100, -30.0f, 0.6f, false);
  ASSERT_TRUE(sky.has_value());
  const float y1 = -300.0f - 10.0f;
  const float y0 = -0.5f * 601.0f * 0.6f;
  const std::array<float, 8> corners{-550, y0, -550, y1, 550, y1, 550, y0};
  EXPECT_EQ(sky->corners, corners);
  // Two whole repeats across 1100 pixels, the image upright (v = 1 at the horizon).
  const float u0 = 330.0f / 360.0f;
  const std::array<float, 8> coordinates{u0, 1, u0, 0, u0 - 2, 0, u0 - 2, 1};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_NEAR(sky->coordinates[i], coordinates[i], 1e-6) << i;
  }
  // A terrain frame's sky reaches the middle of the screen.
  const auto terrain = ScreenSky::quad(601, 1100, 0.0f, 0.6f, true);
  ASSERT_TRUE(terrain.has_value());
  EXPECT_EQ(terrain->corners[1], 0.0f);
  EXPECT_EQ(terrain->corners[7], 0.0f);
}

TEST(HeadingIndicatorTest, TheFanHasFivePointsPerUnitOverSixtyUpToOneHundredTwenty) {
  struct Case {
    float radius;
    int points;
  };
  for (const Case& c :
       {Case{0.0f, 60}, Case{5.9f, 85}, Case{20.0f / std::sqrt(3.0f) * 2.0f, 120}, Case{1e9f, 120},
        Case{-4.0f, 60}, Case{std::numeric_limits<float>::quiet_NaN(), 60}}) {
    EXPECT_EQ(HeadingIndicator::fanPointCount(c.radius), c.points) << c.radius;
  }
}

}  // namespace
