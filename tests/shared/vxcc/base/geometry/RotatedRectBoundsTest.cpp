/*
 * Checks rotatedRectBounds, which fills a LabelBox from a centre, width, height, sine and cosine.
 * The tests check its corners in a fixed order, its truncated integer bounds, radius and centre,
 * and that an unrelated field keeps its value. They also show that LabelRTree collisions follow
 * the rotated rectangles rather than their integer bounds, and that NaN and huge sizes saturate
 * the bounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/base/geometry/RotatedRectBounds.h"

namespace {

// One rotation with the corners and integer bounds it must produce.
struct RotatedCase {
  float sine;
  float cosine;
  vec2<float> corners[4];
  IntBox bounds;
};

TEST(RotatedRectBounds, CornersInOrderAndTruncatedBounds) {
  // A 10×4 box at (100, 50): unturned it spans x 95..105 and y 48..52. Turned by 90° (sine 1), the
  // extents swap to x 98..102 and y 45..55.
  const RotatedCase cases[] = {
      {0.0f, 1.0f, {{95, 52}, {105, 52}, {95, 48}, {105, 48}}, IntBox(95, 48, 105, 52)},
      {1.0f, 0.0f, {{98, 45}, {98, 55}, {102, 45}, {102, 55}}, IntBox(98, 45, 102, 55)},
  };
  for (const RotatedCase& c : cases) {
    LabelBox box;
    // ownerA is set beforehand and must come back unchanged.
    box.ownerA = 7;
    rotatedRectBounds(box, 100.0f, 50.0f, 10.0f, 4.0f, c.sine, c.cosine);
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(box.corners[i].x, c.corners[i].x) << c.sine << " corner " << i;
      EXPECT_FLOAT_EQ(box.corners[i].y, c.corners[i].y) << c.sine << " corner " << i;
    }
    EXPECT_EQ(box.bounds, c.bounds) << c.sine;
    EXPECT_EQ(box.ownerA, 7u);
    // The radius comes out as 10, the width passed in.
    EXPECT_FLOAT_EQ(box.radius, 10.0f);
    EXPECT_FLOAT_EQ(box.center.x, 100.0f);
    EXPECT_FLOAT_EQ(box.center.y, 50.0f);
  }
}

TEST(RotatedRectBounds, BoxesCollideLikeTheirRectangles) {
  LabelRTree tree;
  LabelBox placed;
  rotatedRectBounds(placed, 0.0f, 0.0f, 10.0f, 4.0f, 0.0f, 1.0f);
  LabelRTree::insert(&tree, placed);
  LabelBox touching;
  // The first box spans x -5..5 and this one spans 4..14, so they share the strip from 4 to 5.
  rotatedRectBounds(touching, 9.0f, 0.0f, 10.0f, 4.0f, 0.0f, 1.0f);
  EXPECT_TRUE(LabelRTree::overlaps(&tree, touching));
  // Turned by 45°, its integer bounds reach over the first box's corner while the
  // rectangle itself stays clear of it.
  LabelBox apart;
  const float s = std::sqrt(0.5f);
  rotatedRectBounds(apart, 9.0f, 6.0f, 10.0f, 4.0f, s, s);
  EXPECT_TRUE(apart.bounds.overlaps(placed.bounds));
  EXPECT_FALSE(LabelRTree::overlaps(&tree, apart));
}

TEST(RotatedRectBounds, HostileSizesSaturate) {
  LabelBox box;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A NaN centre and height with a 1e30 width still give a minimum x of 0.
  rotatedRectBounds(box, nan, 0.0f, 1e30f, nan, 0.0f, 1.0f);
  EXPECT_EQ(box.bounds.minimum.x, 0);
  // A 1e30 width puts the bounds at the ends of the int range.
  rotatedRectBounds(box, 0.0f, 0.0f, 1e30f, 1.0f, 0.0f, 1.0f);
  EXPECT_EQ(box.bounds.minimum.x, std::numeric_limits<int>::min());
  EXPECT_EQ(box.bounds.maximum.x, std::numeric_limits<int>::max());
}

}  // namespace
