// Dots along a line and the segment cut to a quadrilateral that they use.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "shared/vxcc/items/lines/PathText.h"
#include "shared/vxcc/items/lines/QuadClip.h"

namespace {

// A 10 by 10 square with its corners listed in order around the edge; clipSegmentToQuad reads it
// as the clipping quadrilateral.
const vec2<float> kSquare[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

// clipSegmentToQuad cuts a and b in place to the part inside the square and returns whether any
// part remains. In the second row, (5,5) to (15,5) leaves the square at x = 10. A dropped segment
// keeps its ends as given.
TEST(QuadClipTest, KeepsCutsOrDropsSegments) {
  struct Case {
    vec2<float> a;
    vec2<float> b;
    bool kept;
    vec2<float> clippedA;
    vec2<float> clippedB;
  };
  const Case cases[] = {
      {{2, 2}, {8, 8}, true, {2, 2}, {8, 8}},
      {{5, 5}, {15, 5}, true, {5, 5}, {10, 5}},
      {{-5, 5}, {5, 5}, true, {0, 5}, {5, 5}},
      {{-5, 20}, {20, 20}, false, {-5, 20}, {20, 20}},
  };
  for (const Case& c : cases) {
    vec2<float> a = c.a;
    vec2<float> b = c.b;
    EXPECT_EQ(clipSegmentToQuad(kSquare, a, b), c.kept) << c.a.x << "," << c.a.y;
    EXPECT_NEAR(a.x, c.clippedA.x, 1e-4f);
    EXPECT_NEAR(a.y, c.clippedA.y, 1e-4f);
    EXPECT_NEAR(b.x, c.clippedB.x, 1e-4f);
    EXPECT_NEAR(b.y, c.clippedB.y, 1e-4f);
  }
  // Through the square: the two crossings, in either order.
  vec2<float> a{-5, 5};
  // Both ends lie outside, so both are moved; the order of the results is not fixed, hence the min
  // and max checks.
  vec2<float> b{15, 5};
  ASSERT_TRUE(clipSegmentToQuad(kSquare, a, b));
  EXPECT_NEAR(std::min(a.x, b.x), 0.0f, 1e-4f);
  EXPECT_NEAR(std::max(a.x, b.x), 10.0f, 1e-4f);
}

// Dots fall every 10 units of distance along the whole path, measured across the corner. They sit
// at distances 10, 20, 30 and 40, giving (10,0), (20,0), (25,5) and (25,15). No dot is placed at
// the far end, distance 50. Positions hold x,y pairs, so four dots give 8 floats.
TEST(PathTextTest, DotsFollowTheLineAcrossCorners) {
  const std::vector<vec2<float>> points{{0, 0}, {25, 0}, {25, 25}};
  std::vector<float> positions;
  PathText::placeDots(points, positions, 10.0f, 0.0f, nullptr, nullptr);
  const std::vector<float> expected{10, 0, 20, 0, 25, 5, 25, 15, 25, 25 - 0.0f};
  ASSERT_EQ(positions.size(), 8u);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    EXPECT_NEAR(positions[i], expected[i], 1e-4f) << i;
  }
  // Phase 4 moves the first dot to 10 × (int)(1 − 0.4) = 0.
  positions.clear();
  PathText::placeDots(points, positions, 10.0f, 4.0f, nullptr, nullptr);
  // With the phase shift the dots sit at 0, 10, 20, 30 and 40: five dots, ten floats.
  EXPECT_EQ(positions.size(), 10u);
  EXPECT_EQ(positions[0], 0.0f);
}

// A 15-long line with spacing 6 has dots at 6 and 12. Asking for texture coordinates turns each
// dot into a quad of six vertices. Here the first quad spans x 4 to 8 and y -2 to 2. Its first and
// last vertices are repeated, so the quads of successive dots join into one triangle strip.
// Texture corners run 0 to 1 in the same order.
TEST(PathTextTest, QuadsFormOneStripWithTextureCorners) {
  const std::vector<vec2<float>> points{{0, 0}, {15, 0}};
  std::vector<float> positions;
  std::vector<float> texCoords;
  PathText::placeDots(points, positions, 6.0f, 0.0f, &texCoords, nullptr);
  ASSERT_EQ(positions.size(), 24u);  // dots at 6 and 12, six vertices each
  const std::vector<float> first{4, -2, 4, -2, 4, 2, 8, -2, 8, 2, 8, 2};
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_NEAR(positions[i], first[i], 1e-5f) << i;
  }
  const std::vector<float> uv{0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1};
  EXPECT_EQ(std::vector<float>(texCoords.begin(), texCoords.begin() + 12), uv);
}

TEST(PathTextTest, ClipBoxKeepsOnlyDotsOverItInTheirPlaces) {
  const std::vector<vec2<float>> points{{0, 0}, {1000, 0}, {1000, 5}};
  // The box is read as min x, min y, max x, max y, going by which dots it keeps.
  const float box[4] = {495, -5, 531, 5};
  std::vector<float> positions;
  // Dots keep their spacing from the line start, so the first kept dot is at 500 and not at the
  // box edge.
  PathText::placeDots(points, positions, 10.0f, 0.0f, nullptr, box);
  // 500, 510, 520, 530 lie over the box; the short last segment misses it.
  ASSERT_EQ(positions.size(), 8u);
  EXPECT_NEAR(positions[0], 500.0f, 1e-3f);
  EXPECT_NEAR(positions[6], 530.0f, 1e-3f);
  const float away[4] = {2000, 2000, 2100, 2100};
  positions.clear();
  PathText::placeDots(points, positions, 10.0f, 0.0f, nullptr, away);
  EXPECT_TRUE(positions.empty());
}

// Zero, negative, NaN and infinite spacings each append nothing. So do a single point and a path
// with zero-length and NaN segments. Positions is shared across all these calls, so one empty
// check covers them all.
TEST(PathTextTest, HostileInputMakesNothingOrStopsAtThePassLimit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> positions;
  for (const float spacing : {0.0f, -1.0f, nan, std::numeric_limits<float>::infinity()}) {
    PathText::placeDots({{0, 0}, {100, 0}}, positions, spacing, 0.0f, nullptr, nullptr);
  }
  PathText::placeDots({{0, 0}}, positions, 1.0f, 0.0f, nullptr, nullptr);
  PathText::placeDots({{0, 0}, {0, 0}, {nan, 0}, {5, 5}}, positions, 1.0f, 0.0f, nullptr, nullptr);
  EXPECT_TRUE(positions.empty());
  // A million-unit line at spacing 1 stops after kMaxDotPasses dots, two floats each.
  PathText::placeDots({{0, 0}, {1e6f, 0}}, positions, 1.0f, 0.0f, nullptr, nullptr);
  EXPECT_EQ(positions.size(), 2u * PathText::kMaxDotPasses);
}

}  // namespace
