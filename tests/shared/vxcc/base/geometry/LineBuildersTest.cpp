/*
 * Checks the line builders that append polyline vertices to a float batch: line lists with an
 * optional zero z, offset polylines, textured lines whose u runs along the line, closed ring
 * outlines and simplified polylines. When a PartRange is given, it records the first vertex
 * (counted from vertexBytesBase), the vertex count, the floats per vertex and the integer bounds.
 * Typed tests run each case for int and float coordinates.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "shared/vxcc/base/geometry/LineListBuilders.h"
#include "shared/vxcc/base/geometry/PartRange.h"
#include "shared/vxcc/base/geometry/SimplifiedPolyline.h"
#include "tests/shared/vxcc/base/geometry/GeometryTestSupport.h"

namespace {

template <typename T>
class LineBuilders : public ::testing::Test {};
using CoordinateTypes = ::testing::Types<int, float>;
TYPED_TEST_SUITE(LineBuilders, CoordinateTypes);

using Floats = std::vector<float>;

TEST(PartRangeProtocol, CountsFromTheBaseAndTruncatesTheBoxTowardZero) {
  Floats batch(10, 1.0f);
  PartRange range;
  const auto points = pointsOf<float>({{-0.5, 2.7}, {3.9, -1.2}, {4, 4}});
  appendLineListVertices(batch, points.data(), 3, 0, &range);
  EXPECT_EQ(range.firstVertex, 5u);
  EXPECT_EQ(range.vertexCount, 4u);
  EXPECT_EQ(range.floatsPerVertex, 2u);
  EXPECT_EQ(range.box, IntBox(0, -1, 4, 4));
}

// An empty append resets the count from 77 to 0, leaves the INT_MAX/INT_MIN empty box, and starts
// at vertex 6 / 2 = 3.
TEST(PartRangeProtocol, AppendingNothingLeavesCountZeroAndTheEmptyBox) {
  Floats batch(6, 0.0f);
  PartRange range;
  range.vertexCount = 77;
  appendLineListVertices<int>(batch, nullptr, 0, 0, &range);
  EXPECT_EQ(range.vertexCount, 0u);
  EXPECT_EQ(range.box, IntBox(INT_MAX, INT_MAX, INT_MIN, INT_MIN));
  EXPECT_EQ(range.firstVertex, 3u);
}

TEST(PartRangeProtocol, BaseBeyondTheBatchIsACallerBug) {
  Floats batch(10, 1.0f);
  PartRange range;
  // At 4 bytes per float, 400 bytes is float 100, past the 10 floats in the batch.
  range.vertexBytesBase = 400;  // float 100 of a 10-float batch
  EXPECT_DEBUG_DEATH(openPartRange(&range, batch, 2), "base beyond the batch");
#ifdef NDEBUG
  // In release builds the assertion is gone; closing after four more floats still yields an empty
  // range.
  batch.insert(batch.end(), {1, 2, 3, 4});
  closePartRange(&range, batch);
  EXPECT_EQ(range.firstVertex, 0u);
  EXPECT_EQ(range.vertexCount, 0u);
  EXPECT_FALSE(range.box.valid());
#endif
}

// The flag 1 adds a z of 0 after each x, y. The inner point (3, 4) is written twice, so n points
// give 2(n − 1) vertices and each pair is one segment. A single point is written twice.
TYPED_TEST(LineBuilders, LineListDoublesInnerPointsWithZ) {
  using T = TypeParam;
  const auto points = pointsOf<T>({{1, 2}, {3, 4}, {5, 6}});
  Floats withRange;
  Floats withoutRange;
  PartRange range;
  appendLineListVertices(withRange, points.data(), 3, 1, &range);
  appendLineListVertices(withoutRange, points.data(), 3, 1, nullptr);
  EXPECT_EQ(withRange, (Floats{1, 2, 0, 3, 4, 0, 3, 4, 0, 5, 6, 0}));
  EXPECT_EQ(withRange, withoutRange);
  EXPECT_EQ(range.vertexCount, 4u);
  EXPECT_EQ(range.floatsPerVertex, 3u);

  Floats single;
  appendLineListVertices(single, points.data(), 1, 0, nullptr);
  EXPECT_EQ(single, (Floats{1, 2, 1, 2}));
}

// The offset lies on the left: the first point moves by the left normal (0, 1) and the last by
// (−1, 0). The corner moves along the bisector to distance 1, which is 1/√2 ≈ 0.7071 on each axis:
// (10 − 0.7071, 0.7071).
TEST(OffsetPolyline, FloatCornerLiesOnTheBisectorAtTheDistance) {
  const auto points = pointsOf<float>({{0, 0}, {10, 0}, {10, 10}});
  std::vector<vec2<float>> out;
  offsetPolyline(points.data(), 3, 1.0f, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_FLOAT_EQ(out[0].x, 0);
  EXPECT_FLOAT_EQ(out[0].y, 1);
  EXPECT_NEAR(out[1].x, 9.2929f, 1e-4);
  EXPECT_NEAR(out[1].y, 0.7071f, 1e-4);
  EXPECT_FLOAT_EQ(out[2].x, 9);
  EXPECT_FLOAT_EQ(out[2].y, 10);
}

// The corner's shifts of ∓0.7071 truncate to 0, so the integer corner stays at (10, 0).
TEST(OffsetPolyline, IntegerCornerOffsetTruncatesToZero) {
  const auto points = pointsOf<int>({{0, 0}, {10, 0}, {10, 10}});
  std::vector<vec2<int>> out;
  offsetPolyline(points.data(), 3, 1.0f, out);
  EXPECT_EQ(out, (std::vector<vec2<int>>{{0, 1}, {10, 0}, {9, 10}}));
}

// An exact turn back drops the corner and leaves two points. Three equal points give nothing, and
// the offset line list then appends no floats and a count of 0.
TYPED_TEST(LineBuilders, OffsetDropsExactTurnBacksAndCoincidentRuns) {
  using T = TypeParam;
  const auto turnBack = pointsOf<T>({{0, 0}, {10, 0}, {0, 0}});
  std::vector<vec2<T>> out;
  offsetPolyline(turnBack.data(), 3, 1.0f, out);
  EXPECT_EQ(out.size(), 2u);

  const auto same = pointsOf<T>({{4, 4}, {4, 4}, {4, 4}});
  out.clear();
  offsetPolyline(same.data(), 3, 1.0f, out);
  EXPECT_TRUE(out.empty());

  Floats batch;
  PartRange range;
  appendOffsetLineListVertices(batch, same.data(), 3, 1.0f, 0, &range);
  EXPECT_TRUE(batch.empty());
  EXPECT_EQ(range.vertexCount, 0u);
}

// With a pattern of 5, the segments of length 5 and 6 give u values of 0, 1, 1 and 11/5 = 2.2. In
// a shared vector with z, each vertex is x, y, z, u, v, so four vertices take 20 floats. A single
// point gives the point twice with u = 0.
TYPED_TEST(LineBuilders, TexturedLineMeasuresAlongTheLine) {
  using T = TypeParam;
  const auto points = pointsOf<T>({{0, 0}, {3, 4}, {3, 10}});
  Floats positions;
  Floats texture;
  PartRange range;
  appendTexturedLineVertices(positions, texture, points.data(), 3, 5, 0, &range);
  EXPECT_EQ(positions, (Floats{0, 0, 3, 4, 3, 4, 3, 10}));
  ASSERT_EQ(texture.size(), 8u);
  EXPECT_FLOAT_EQ(texture[0], 0);
  EXPECT_FLOAT_EQ(texture[2], 1);
  EXPECT_FLOAT_EQ(texture[4], 1);
  EXPECT_FLOAT_EQ(texture[6], 2.2f);
  EXPECT_EQ(range.floatsPerVertex, 2u);

  Floats shared;
  appendTexturedLineVertices(shared, shared, points.data(), 3, 5, 1, &range);
  ASSERT_EQ(shared.size(), 20u);
  EXPECT_EQ(range.floatsPerVertex, 5u);
  EXPECT_EQ((Floats(shared.begin() + 5, shared.begin() + 10)), (Floats{3, 4, 0, 1, 0}));

  Floats one;
  Floats oneTexture;
  appendTexturedLineVertices(one, oneTexture, points.data(), 1, 5, 0, nullptr);
  EXPECT_EQ(one, (Floats{0, 0, 0, 0}));
  EXPECT_EQ(oneTexture, (Floats{0, 0, 0, 0}));
}

// Inner points are truncated ((3.7, 4.2) becomes (3, 4)), while the two end points keep their
// fractions.
TEST(TexturedLine, FloatInnerPointsAreWrittenInWholeUnits) {
  const auto points = pointsOf<float>({{0.5, 0.5}, {3.7, 4.2}, {9.5, 9.5}});
  Floats positions;
  Floats texture;
  appendTexturedLineVertices(positions, texture, points.data(), 3, 5, 0, nullptr);
  EXPECT_EQ(positions, (Floats{0.5f, 0.5f, 3, 4, 3, 4, 9.5f, 9.5f}));
}

// In the shared layout x, y, u, v, every u at index 2 of a vertex is 0 when the pattern is 0 or
// negative.
TEST(TexturedLine, PatternLengthOfZeroOrLessWritesZeroU) {
  const auto points = pointsOf<int>({{0, 0}, {3, 4}, {3, 10}});
  for (int pattern : {0, -1}) {
    Floats shared;
    appendTexturedLineVertices(shared, shared, points.data(), 3, pattern, 0, nullptr);
    ASSERT_EQ(shared.size(), 16u);
    for (std::size_t i = 2; i < shared.size(); i += 4) {
      EXPECT_EQ(shared[i], 0.0f);
    }
  }
}

// Each ring edge, including the closing one, becomes a vertex pair: 3 edges give 6 vertices for
// the triangle, and 3 + 4 edges give 14 vertices for the two rings, under one range whose box
// covers both.
TYPED_TEST(LineBuilders, OutlinesCloseEveryRingUnderOneRange) {
  using T = TypeParam;
  const auto points = pointsOf<T>({{0, 0}, {1, 0}, {0, 1}, {5, 5}, {6, 5}, {6, 6}, {5, 6}});
  Floats triangle;
  appendOutlineLineVertices(triangle, points.data(), 3, nullptr);
  EXPECT_EQ(triangle, (Floats{0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0}));

  Floats rings;
  PartRange range;
  const std::uint16_t sizes[] = {3, 4};
  appendMultiRingOutlineVertices(rings, points.data(), 2, sizes, &range);
  EXPECT_EQ(range.vertexCount, 14u);
  EXPECT_EQ(range.box, IntBox(0, 0, 6, 6));
}

// The output is a plain point strip, not doubled. Collinear points shrink to the two ends, and the
// stairs keep all five points at tolerance 5 because each corner lies 10 off the chords. At
// tolerance 100 the stairs shrink to their ends. A three-point input is expected back whole even
// though it is straight.
TYPED_TEST(LineBuilders, SimplifiedPolylineKeepsCornersOnly) {
  using T = TypeParam;
  const auto straight = pointsOf<T>({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
  Floats out;
  appendSimplifiedPolyline(out, straight.data(), 5, 1, nullptr);
  EXPECT_EQ(out, (Floats{0, 0, 4, 0}));

  const auto stairs = pointsOf<T>({{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}});
  out.clear();
  PartRange range;
  appendSimplifiedPolyline(out, stairs.data(), 5, 5, &range);
  EXPECT_EQ(range.vertexCount, 5u);

  out.clear();
  appendSimplifiedPolyline(out, stairs.data(), 5, 100, nullptr);
  EXPECT_EQ(out, (Floats{0, 0, 20, 20}));

  out.clear();
  appendSimplifiedPolyline(out, straight.data(), 3, 100, nullptr);
  EXPECT_EQ(out.size(), 6u);
}

}  // namespace
