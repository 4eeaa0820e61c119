/*
 * Checks `buildCrackFreePolygonStrip` on small integer shapes: a square, a staircase and its
 * mirror image, whose corners split a neighbouring edge, and inputs that contain nothing to fill.
 * Outputs are compared as exact x, y vertex lists.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shared/vxcc/base/geometry/CrackFreeStrip.h"
#include "tests/shared/vxcc/base/geometry/GeometryTestSupport.h"

namespace {

using Vertices = std::vector<std::pair<float, float>>;

// The strip holds 2 floats per vertex, hence the stride of 2 passed to `positionsOf`.
Vertices crackFree(const std::vector<vec2<int>>& points, std::vector<std::uint16_t> sizes) {
  std::vector<float> out;
  buildCrackFreePolygonStrip(out, points.data(), static_cast<int>(sizes.size()), sizes.data());
  return positionsOf(out, 2);
}

TEST(CrackFreeStrip, SquareDropsTheDoubledEnds) {
  // The square's four corners come out in strip order, so two triangles cover it.
  EXPECT_EQ(crackFree(pointsOf<int>({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), {4}),
            (Vertices{{0, 0}, {10, 0}, {0, 10}, {10, 10}}));
}

TEST(CrackFreeStrip, CornerInsideANeighboursEdgeBecomesAVertex) {
  // The corner (10, 10) lies inside the edge from (20, 10) to (0, 10) and is inserted there.
  // Repeated vertices such as (10, 10), (10, 10) join the pieces through zero-area triangles.
  EXPECT_EQ(crackFree(pointsOf<int>({{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {0, 20}}), {6}),
            (Vertices{{0, 0},
                      {10, 0},
                      {0, 10},
                      {10, 10},
                      {10, 10},
                      {0, 10},
                      {0, 10},
                      {10, 10},
                      {0, 20},
                      {20, 10},
                      {0, 20},
                      {20, 20}}));
}

TEST(CrackFreeStrip, NothingToFillAppendsNothing) {
  // Three points on one line enclose no area and append nothing. The same holds for no rings at
  // all, and for two rings of size zero.
  EXPECT_TRUE(crackFree(pointsOf<int>({{0, 5}, {10, 5}, {20, 5}}), {3}).empty());
  EXPECT_TRUE(crackFree({}, {}).empty());
  EXPECT_TRUE(crackFree({}, {0, 0}).empty());
}

TEST(CrackFreeStrip, EdgeRunningTowardSmallerXIsNeverSplit) {
  // Mirrored staircase: the corner (10, 10) lies inside the strip edge (20,10)→(0,10),
  // which runs toward smaller x and stays whole; the next edge (0,10)→(20,10) is split.
  EXPECT_EQ(crackFree(pointsOf<int>({{20, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 20}, {20, 20}}), {6}),
            (Vertices{{10, 0},
                      {20, 0},
                      {10, 10},
                      {20, 10},
                      {20, 10},
                      {0, 10},
                      {0, 10},
                      {10, 10},
                      {0, 20},
                      {20, 10},
                      {0, 20},
                      {20, 20}}));
}

}  // namespace
