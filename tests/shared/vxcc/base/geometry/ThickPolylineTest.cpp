/*
 * Typed tests of appendThickPolyline for int and float points. The helper thick draws the strip
 * into separate position and texture vectors with a given half width and turn mode. The tests
 * check the exact vertices and texture coordinates of a straight segment, including its caps. They
 * also check the interleaved layout when both outputs share one vector, mitre joins, how the turn
 * mode chooses between joining and splitting, and the fallback for a mitre that lands far from the
 * corner. Degenerate input must append nothing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shared/vxcc/base/geometry/ThickPolyline.h"
#include "tests/shared/vxcc/base/geometry/GeometryTestSupport.h"

namespace {

using Vertices = std::vector<std::pair<float, float>>;

template <typename T>
class ThickPolyline : public ::testing::Test {};
using CoordinateTypes = ::testing::Types<int, float>;
// Each TYPED_TEST below runs once with int and once with float coordinates.
TYPED_TEST_SUITE(ThickPolyline, CoordinateTypes);

struct Strip {
  std::vector<float> positions;
  std::vector<float> texture;
  PartRange range;
};

template <typename T>
Strip thick(const std::vector<vec2<T>>& points, int turnMode, float halfWidth = 1.0f) {
  Strip s;
  appendThickPolyline(points.data(), static_cast<int>(points.size()), s.positions, s.texture,
                      halfWidth, 1.0f, turnMode, &s.range);
  return s;
}

TYPED_TEST(ThickPolyline, StraightLineHasSquareCapsAndRoundingCoordinates) {
  using T = TypeParam;
  const auto points = pointsOf<T>({{0, 0}, {10, 0}});
  const Strip s = thick(points, 1);
  // The caps extend each end by the half width, from x -1 to 11, with y at ±1. The first and last
  // vertices each appear twice, giving 10 in all.
  EXPECT_EQ(positionsOf(s.positions, 2), (Vertices{{-1, 1},
                                                   {-1, 1},
                                                   {-1, -1},
                                                   {0, 1},
                                                   {0, -1},
                                                   {10, 1},
                                                   {10, -1},
                                                   {11, 1},
                                                   {11, -1},
                                                   {11, -1}}));
  // The second texture coordinate is 0 on one side and 1 on the other. The first is 0 at the cap
  // ends and 0.5 at the segment's two points.
  EXPECT_EQ(
      positionsOf(s.texture, 2),
      (Vertices{
          {0, 0}, {0, 0}, {0, 1}, {0.5, 0}, {0.5, 1}, {0.5, 0}, {0.5, 1}, {0, 0}, {0, 1}, {0, 1}}));
  EXPECT_EQ(s.range.vertexCount, 10u);
  EXPECT_EQ(s.range.floatsPerVertex, 2u);

  std::vector<float> shared;
  PartRange range;
  // With one vector as both outputs, each vertex becomes x, y, u, v: 10 vertices give 40 floats.
  appendThickPolyline(points.data(), 2, shared, shared, 1.0f, 1.0f, 1, &range);
  ASSERT_EQ(shared.size(), 40u);
  EXPECT_EQ(range.floatsPerVertex, 4u);
  for (std::size_t v = 0; v < 10; ++v) {
    EXPECT_EQ(shared[4 * v], s.positions[2 * v]);
    EXPECT_EQ(shared[4 * v + 1], s.positions[2 * v + 1]);
    EXPECT_EQ(shared[4 * v + 2], s.texture[2 * v]);
    EXPECT_EQ(shared[4 * v + 3], s.texture[2 * v + 1]);
  }
}

TYPED_TEST(ThickPolyline, RightAngleJoinsWithAMitreInBothModes) {
  using T = TypeParam;
  const auto points = pointsOf<T>({{0, 0}, {10, 0}, {10, 10}});
  for (int mode : {0, 1}) {
    // Two segments with a join make 12 vertices. Vertices 5 and 6 are the mitre at (10, 0): (9, 1)
    // on the inner side and (11, -1) on the outer.
    const Vertices v = positionsOf(thick(points, mode).positions, 2);
    ASSERT_EQ(v.size(), 12u) << mode;
    EXPECT_FLOAT_EQ(v[5].first, 9);
    EXPECT_FLOAT_EQ(v[5].second, 1);
    EXPECT_FLOAT_EQ(v[6].first, 11);
    EXPECT_FLOAT_EQ(v[6].second, -1);
  }
}

TEST(ThickPolylineTurns, TurnModeDecidesBetweenJoinAndSplit) {
  struct Case {
    std::vector<vec2<float>> points;
    int mode;
    std::size_t vertices;
  };
  // turnBack almost reverses direction. turn120 turns by 120°, since (5, 8.66) lies about 10 units
  // from (10, 0) at 120°.
  const auto turnBack = pointsOf<float>({{0, 0}, {10, 0}, {0, 1}});
  const auto turn120 = pointsOf<float>({{0, 0}, {10, 0}, {5, 8.66}});
  for (const Case& c :
       {Case{turnBack, 0, 20}, Case{turnBack, 1, 20}, Case{turn120, 1, 12}, Case{turn120, 0, 20}}) {
    EXPECT_EQ(thick(c.points, c.mode).positions.size() / 2, c.vertices) << c.mode;
  }
  // The split ends one piece at (10, 0) and starts the next there.
  const Vertices split = positionsOf(thick(turnBack, 1).positions, 2);
  // At the split, the piece ends at x = 10 with no cap extension.
  EXPECT_EQ(split[5], (std::pair<float, float>{10, 1}));
  EXPECT_EQ(split[6], (std::pair<float, float>{10, -1}));
}

TEST(ThickPolylineTurns, FarMitreFallsBackToThePreviousNormal) {
  // A segment only 0.2 long before a 90° turn puts the mitre far from the corner. The join
  // vertices instead sit at x = 0.2, one half width to each side.
  const Vertices v =
      positionsOf(thick(pointsOf<float>({{0, 0}, {0.2, 0}, {0.2, 10}}), 1).positions, 2);
  ASSERT_EQ(v.size(), 12u);
  EXPECT_FLOAT_EQ(v[5].first, 0.2f);
  EXPECT_FLOAT_EQ(std::abs(v[5].second), 1);
  EXPECT_FLOAT_EQ(v[6].first, 0.2f);
  EXPECT_FLOAT_EQ(v[6].second, -v[5].second);
}

TYPED_TEST(ThickPolyline, FewerThanTwoDistinctPointsAppendNothing) {
  using T = TypeParam;
  for (const auto& points :
       {pointsOf<T>({}), pointsOf<T>({{3, 3}}), pointsOf<T>({{3, 3}, {3, 3}, {3, 3}})}) {
    const Strip s = thick(points, 1);
    EXPECT_TRUE(s.positions.empty());
    EXPECT_TRUE(s.texture.empty());
    EXPECT_EQ(s.range.vertexCount, 0u);
  }
}

}  // namespace
