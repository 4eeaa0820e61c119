#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "shared/vxcc/items/labels/LabelObstacles.h"
#include "shared/vxcc/items/labels/QuadBatch.h"

// What labels must not cover: placed boxes and thick route segments, and the slide that
// moves a label left until it is free.
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(LabelObstaclesTest, ClipSegmentToBox) {
  const ScreenBox box(0, 0, 10, 10);
  struct Case {
    vec2<float> a, b;
    bool meets;
    vec2<float> clippedA, clippedB;
  };
  const Case cases[] = {
      {{2, 2}, {8, 8}, true, {2, 2}, {8, 8}},
      {{-5, 5}, {15, 5}, true, {0, 5}, {10, 5}},
      {{5, 5}, {5, 20}, true, {5, 5}, {5, 10}},
      // Touching an edge or a corner counts.
      {{-5, 10}, {15, 10}, true, {0, 10}, {10, 10}},
      {{-5, 15}, {15, -5}, true, {0, 10}, {10, 0}},
      {{-5, -5}, {0, 0}, true, {0, 0}, {0, 0}},
      {{-5, 11}, {15, 11}, false, {}, {}},
      {{-5, 5}, {-1, 9}, false, {}, {}},
      {{11, 0}, {20, -5}, false, {}, {}},
      {{kNaN, 5}, {5, 5}, false, {}, {}},
  };
  for (const Case& c : cases) {
    vec2<float> a = c.a;
    vec2<float> b = c.b;
    ASSERT_EQ(clipSegmentToBox(box, a, b), c.meets) << c.a.x << "," << c.a.y;
    if (c.meets) {
      EXPECT_NEAR(a.x, c.clippedA.x, 1e-5f);
      EXPECT_NEAR(a.y, c.clippedA.y, 1e-5f);
      EXPECT_NEAR(b.x, c.clippedB.x, 1e-5f);
      EXPECT_NEAR(b.y, c.clippedB.y, 1e-5f);
    } else {
      EXPECT_TRUE(a == c.a || std::isnan(a.x));
    }
  }
}

TEST(LabelObstaclesTest, ThickSegmentIsTwoParallelsEightPixelsPerThicknessAway) {
  LabelObstacles obstacles;
  obstacles.addThickSegment({{0, 0}, {10, 0}}, 2.0f);
  ASSERT_EQ(obstacles.obstacleSegments.size(), 2u);
  ASSERT_EQ(obstacles.obstacleSegmentBoxes.size(), 2u);
  EXPECT_FLOAT_EQ(obstacles.obstacleSegments[0].a.y, 16.0f);
  EXPECT_FLOAT_EQ(obstacles.obstacleSegments[1].a.y, -16.0f);
  EXPECT_EQ(obstacles.obstacleSegmentBoxes[1], ScreenBox(0, -16, 10, -16));

  // Between the two lines nothing is covered; a box across one of them is.
  EXPECT_FALSE(obstacles.collides(ScreenBox(2, -10, 8, 10), true));
  EXPECT_TRUE(obstacles.collides(ScreenBox(2, 10, 8, 20), true));
  EXPECT_FALSE(obstacles.collides(ScreenBox(2, 10, 8, 20), false));

  // A segment without length, or with a NaN end, adds nothing.
  obstacles.addThickSegment({{3, 3}, {3, 3}}, 1.0f);
  obstacles.addThickSegment({{kNaN, 3}, {3, 3}}, 1.0f);
  EXPECT_EQ(obstacles.obstacleSegments.size(), 2u);
}

TEST(LabelObstaclesTest, CollidesWithTouchingBoxesOnly) {
  LabelObstacles obstacles;
  obstacles.addBox(ScreenBox(0, 0, 10, 10));
  EXPECT_TRUE(obstacles.collides(ScreenBox(10, 10, 20, 20), false));
  EXPECT_FALSE(obstacles.collides(ScreenBox(10.5f, 0, 20, 10), true));
  // A segment whose box meets the label box but whose line passes by does not collide.
  obstacles.addThickSegment({{30, 0}, {60, 30}}, 0.125f);
  EXPECT_FALSE(obstacles.collides(ScreenBox(50, 0, 60, 5), true));
  EXPECT_TRUE(obstacles.collides(ScreenBox(40, 5, 50, 15), true));
}

TEST(LabelObstaclesTest, SlideMovesLeftPastEachObstacleWithinOneWidth) {
  LabelObstacles obstacles;
  const ScreenBox label(100, 0, 140, 10);
  EXPECT_EQ(obstacles.slideLeft(label, true), 0.0f);
  obstacles.addBox(ScreenBox(130, 5, 150, 20));
  // Right edge one pixel left of the obstacle.
  EXPECT_EQ(obstacles.slideLeft(label, true), -11.0f);
  // A second obstacle in the way is passed too.
  obstacles.addBox(ScreenBox(80, 0, 95, 10));
  EXPECT_EQ(obstacles.slideLeft(label, true), -61.0f);
  // Obstacles beyond one width to the left are not looked at.
  obstacles.addBox(ScreenBox(40, 0, 59, 10));
  EXPECT_EQ(obstacles.slideLeft(label, true), -61.0f);
  // A route segment counts only withSegments.
  LabelObstacles route;
  route.addThickSegment({{120, -50}, {120, 50}}, 0.125f);
  EXPECT_EQ(route.slideLeft(label, false), 0.0f);
  EXPECT_EQ(route.slideLeft(label, true), -22.0f);
}

TEST(LabelObstaclesTest, SlideGivesUpAfterAThousandTests) {
  // Boxes in the search area that never meet the label: every pass tests them all.
  const ScreenBox label(100, 0, 140, 10);
  for (const auto& [count, expected] :
       {std::pair{1000, 0.0f}, std::pair{1001, LabelObstacles::kNoRoom}}) {
    LabelObstacles obstacles;
    for (int i = 0; i < count; ++i) {
      obstacles.addBox(ScreenBox(61, 0, 62, 10));
    }
    EXPECT_EQ(obstacles.slideLeft(label, false), expected) << count;
  }
  EXPECT_EQ(LabelObstacles::kNoRoom, -1000000.0f);
}

TEST(QuadBatchTest, QuadsJoinIntoOneStrip) {
  QuadBatch batch;
  batch.appendQuad(ScreenBox(0, 0, 10, 20), {0.0f, 1.0f, 0.9f, 0.1f});
  batch.appendQuad(ScreenBox(30, 0, 40, 20), {0.0f, 1.0f, 0.9f, 0.1f});
  ASSERT_EQ(batch.vertexCount(), 12u);
  // The box's smaller y twice, then the strip's corners, the last one twice.
  const std::vector<float> first = {0, 0, 0, 0, 0, 0, 0, 20, 0, 10, 0, 0, 10, 20, 0, 10, 20, 0};
  EXPECT_EQ(std::vector<float>(batch.positions.begin(), batch.positions.begin() + 18), first);
  const std::vector<float> texture = {0, 0.9f, 0, 0.9f, 0, 0.1f, 1, 0.9f, 1, 0.1f, 1, 0.1f};
  EXPECT_EQ(std::vector<float>(batch.texCoords.begin(), batch.texCoords.begin() + 12), texture);
}

}  // namespace
