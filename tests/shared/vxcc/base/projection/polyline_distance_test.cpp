#include <gtest/gtest.h>

#include <cstdint>

#include "shared/vxcc/base/projection/PolylineDistance.h"

constexpr int32_t kEdge = (1 << 25) - 1;

TEST(FootOnPiece, FallsWithinThePieceOrOnItsNearerEnd) {
  struct Case {
    double x, y;
    MercatorPosition a, b;
    double footX, footY, along;
  };
  const Case cases[] = {
      {5.5, 3.0, {0, 0}, {10, 0}, 5.5, 0.0, 0.55},    // the fraction of an unrounded place is kept
      {-4.0, 2.0, {0, 0}, {10, 0}, 0.0, 0.0, 0.0},    // before A
      {14.0, -2.0, {0, 0}, {10, 0}, 10.0, 0.0, 1.0},  // beyond B
      {3.0, 3.0, {7, 7}, {7, 7}, 7.0, 7.0, 0.0},      // a piece of no length
      // the world's far corners: the products stay exact in double
      {1.0, 0.0, {0, kEdge}, {kEdge, 0}, 16777216.0, 16777215.0, (1.0 + kEdge) / (2.0 * kEdge)},
  };
  for (const Case& c : cases) {
    const PieceFoot foot = footOnPiece(c.x, c.y, c.a, c.b);
    EXPECT_DOUBLE_EQ(foot.x, c.footX) << c.x << ' ' << c.y;
    EXPECT_DOUBLE_EQ(foot.y, c.footY) << c.x << ' ' << c.y;
    EXPECT_DOUBLE_EQ(foot.along, c.along) << c.x << ' ' << c.y;
  }
}
