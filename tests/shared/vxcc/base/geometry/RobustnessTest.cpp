/*
 * Runs every geometry builder thousands of times on seeded random input. The input mixes extreme
 * values (INT_MIN/INT_MAX, NaN, infinities, ±1e30) with small dense coordinates and random ring
 * splits. exerciseBuilders draws one input per round and passes it to each builder in turn,
 * appending to a batch that starts with 60 floats. checkRangeContract ties the appended floats to
 * the reported stride and count, and expectWithinBounds keeps fill vertices inside the input's
 * extent. Because one generator feeds every draw, a seed fixes the whole run, and a round
 * reproduces only after replaying every round before it.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "shared/vxcc/base/geometry/CrackFreeStrip.h"
#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/base/geometry/LineListBuilders.h"
#include "shared/vxcc/base/geometry/PointInPolygon.h"
#include "shared/vxcc/base/geometry/PolygonSpans.h"
#include "shared/vxcc/base/geometry/RasterGrid.h"
#include "shared/vxcc/base/geometry/SimplifiedPolyline.h"
#include "shared/vxcc/base/geometry/SymbolPlacement.h"
#include "shared/vxcc/base/geometry/ThickPolyline.h"

// Seeded hostile input for every entry point: the sanitizers watch for undefined
// behaviour and out-of-bounds reads, the checks for the stride and range contracts.
namespace {

// All draws come from one mt19937, so the order of calls decides every later value.
class HostileInput {
 public:
  explicit HostileInput(std::uint32_t seed) : rng_(seed) {}

  // Both bounds are inclusive; a new distribution is built per call and keeps no state of its own.
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

  int intCoordinate() {
    // Each extreme comes up one time in six, and half of the draws land in -50..50.
    switch (pick(0, 5)) {
      case 0:
        return INT_MAX;
      case 1:
        return INT_MIN;
      case 2:
        return pick(INT_MIN, INT_MAX);
      default:
        return pick(-50, 50);  // dense: duplicates, collinear runs, horizontal edges
    }
  }

  float floatCoordinate() {
    // NaN, ±infinity and ±1e30 each come up one time in ten; the other seven in ten are halves of
    // -50..50.
    switch (pick(0, 9)) {
      case 0:
        return std::numeric_limits<float>::quiet_NaN();
      case 1:
        return pick(0, 1) ? INFINITY : -INFINITY;
      case 2:
        return pick(0, 1) ? 1e30f : -1e30f;
      default:
        // Halving keeps values on a 0.5 grid, e.g. 7 gives 3.5, within -25..25.
        return static_cast<float>(pick(-50, 50)) / 2;
    }
  }

  template <typename T>
  std::vector<vec2<T>> points(int count) {
    std::vector<vec2<T>> out;
    for (int i = 0; i < count; ++i) {
      // After the first point, one point in five copies the previous one.
      if (!out.empty() && pick(0, 4) == 0) {
        out.push_back(out.back());  // repeated point
      } else if constexpr (std::is_integral_v<T>) {
        out.emplace_back(intCoordinate(), intCoordinate());
      } else {
        out.emplace_back(floatCoordinate(), floatCoordinate());
      }
    }
    return out;
  }

  // Ring sizes that cover `count` points exactly, with rings of 0 and 1 points.
  std::vector<std::uint16_t> ringSizes(int count) {
    std::vector<std::uint16_t> sizes;
    int left = count;
    while (left > 0) {
      // Half of the rings get 0 or 1 points and half get 2..40, each capped by what is left. A
      // zero-sized ring leaves `left` unchanged, so the sizes still sum to exactly `count`.
      const int size = std::min(left, pick(0, 1) ? pick(0, 1) : pick(2, 40));
      sizes.push_back(static_cast<std::uint16_t>(size));
      left -= size;
    }
    // Empty input still gets one ring, of size 0, and one time in four a trailing empty ring is
    // added.
    if (sizes.empty() || pick(0, 3) == 0) {
      sizes.push_back(0);
    }
    return sizes;
  }

 private:
  std::mt19937 rng_;
};

// Every fill vertex lies in the input's bounding box, up to float rounding.
void expectWithinBounds(const std::vector<float>& out, std::size_t first, int stride,
                        const std::vector<double>& box) {
  // `i + 1 < size` makes sure each vertex has both its x and y before they are read.
  for (std::size_t i = first; i + 1 < out.size(); i += stride) {
    // The slack is 1e-5 of the largest magnitude plus 1e-3; for x from -50 to 20 it is 1e-5 * 50 +
    // 1e-3 = 0.0015.
    const double slackX = 1e-5 * std::max(std::fabs(box[0]), std::fabs(box[2])) + 1e-3;
    const double slackY = 1e-5 * std::max(std::fabs(box[1]), std::fabs(box[3])) + 1e-3;
    ASSERT_GE(out[i], box[0] - slackX);
    ASSERT_LE(out[i], box[2] + slackX);
    ASSERT_GE(out[i + 1], box[1] - slackY);
    ASSERT_LE(out[i + 1], box[3] + slackY);
  }
}

template <typename T>
std::vector<double> extentOf(const std::vector<vec2<T>>& points) {
  // The box starts inverted, so empty input leaves infinities, and callers skip the bounds check
  // for them.
  std::vector<double> box{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const auto& p : points) {
    box[0] = std::min(box[0], static_cast<double>(p.x));
    box[1] = std::min(box[1], static_cast<double>(p.y));
    box[2] = std::max(box[2], static_cast<double>(p.x));
    box[3] = std::max(box[3], static_cast<double>(p.y));
  }
  return box;
}

// Runs a builder that fills a range and checks the stride and count contracts.
template <typename Build>
void checkRangeContract(std::vector<float>& batch, Build&& build) {
  // Only the floats this call appends are checked, not what earlier builders left in the batch.
  const std::size_t before = batch.size();
  PartRange range;
  build(batch, &range);
  const std::size_t added = batch.size() - before;
  // The stride must be non-zero even when nothing is appended, which also keeps the division below
  // defined.
  ASSERT_NE(range.floatsPerVertex, 0u);
  ASSERT_EQ(added % range.floatsPerVertex, 0u);
  ASSERT_EQ(range.vertexCount, added / range.floatsPerVertex);
  // A range that covers no vertices must report an invalid box.
  if (added == 0) {
    ASSERT_FALSE(range.box.valid());
  }
}

template <typename T>
void exerciseBuilders(HostileInput& in, int round) {
  // Mostly short runs; one in ten up to 200 points (their strips get long).
  const int count = in.pick(0, 9) == 0 ? in.pick(0, 200) : in.pick(0, 40);
  const std::vector<vec2<T>> points = in.template points<T>(count);
  // Empty input is passed as a null pointer with count 0, so builders must not read through it.
  const vec2<T>* data = count > 0 ? points.data() : nullptr;
  const std::vector<std::uint16_t> sizes = in.ringSizes(count);
  const int rings = static_cast<int>(sizes.size());
  // Consecutive rounds cycle the pattern through -1, 0, 1 and 256.
  const int pattern = std::array<int, 4>{-1, 0, 1, 256}[static_cast<std::size_t>(round % 4)];
  const int z = in.pick(0, 1);
  // Batches start with a multiple of every stride so first-vertex arithmetic stays exact.
  std::vector<float> batch(60, 0.5f);

  // The first builders append one after another; the range contract only looks at each call's own
  // growth.
  checkRangeContract(batch,
                     [&](auto& b, PartRange* r) { appendLineListVertices(b, data, count, z, r); });
  checkRangeContract(batch, [&](auto& b, PartRange* r) {
    appendOffsetLineListVertices(b, data, count, 2.5f, z, r);
  });
  std::vector<float> texture;
  checkRangeContract(batch, [&](auto& b, PartRange* r) {
    appendTexturedLineVertices(b, texture, data, count, pattern, z, r);
  });
  // The batch is cut back to its 60 starting floats before the next call, which uses `b` as both
  // position and texture output.
  batch.resize(60);
  checkRangeContract(batch, [&](auto& b, PartRange* r) {
    appendTexturedLineVertices(b, b, data, count, pattern, 0, r);
  });
  batch.resize(60);
  checkRangeContract(batch,
                     [&](auto& b, PartRange* r) { appendOutlineLineVertices(b, data, count, r); });
  checkRangeContract(batch, [&](auto& b, PartRange* r) {
    appendMultiRingOutlineVertices(b, data, rings, sizes.data(), r);
  });
  checkRangeContract(batch, [&](auto& b, PartRange* r) {
    appendSimplifiedPolyline(b, data, count, in.pick(-5, 20), r);
  });
  checkRangeContract(batch, [&](auto& b, PartRange* r) {
    // With both outputs in one vector, the turn mode alternates between 0 and 1 from round to
    // round.
    appendThickPolyline(data, count, b, b, 3.0f, 1.0f, round % 2, r);
  });
  texture.clear();
  batch.resize(60);
  checkRangeContract(batch, [&](auto& b, PartRange* r) {
    appendThickPolyline(data, count, b, texture, 3.0f, 1.0f, round % 2, r);
  });
  // A separate texture vector must grow by as many floats as the positions did past their 60
  // starting floats.
  ASSERT_EQ(texture.size(), batch.size() - 60);

  // Fills: stride, range and bounding box.
  const std::vector<double> extent = extentOf(points);
  // A NaN or infinite coordinate makes the extent meaningless, so the bounds checks run only for
  // finite extents.
  const bool finite = std::isfinite(extent[0]) && std::isfinite(extent[1]) &&
                      std::isfinite(extent[2]) && std::isfinite(extent[3]);
  for (int textured = 0; textured < 2; ++textured) {
    batch.resize(60);
    checkRangeContract(batch,
                       [&](auto& b, PartRange* r) { polygonToSpans(b, data, count, textured, r); });
    if (finite)
      expectWithinBounds(batch, 60, textured ? 4 : 2, extent);
    batch.resize(60);
    checkRangeContract(batch, [&](auto& b, PartRange* r) {
      multiRingPolygonToSpans(b, data, rings, sizes.data(), textured, r);
    });
    if (finite)
      expectWithinBounds(batch, 60, textured ? 4 : 2, extent);
    batch.resize(60);
    checkRangeContract(batch, [&](auto& b, PartRange* r) {
      // Mask spans get only the range contract.
      maskPolygonToSpans(b, data, rings, sizes.data(), textured, r);
    });
  }
  batch.resize(60);
  checkRangeContract(batch, [&](auto& b, PartRange* r) {
    // The pattern origin takes two hostile int coordinates.
    appendPolygonFill(b, data, count, pattern, in.intCoordinate(), in.intCoordinate(), r);
  });
  if (finite)
    expectWithinBounds(batch, 60, 4, extent);
  batch.resize(60);
  checkRangeContract(batch, [&](auto& b, PartRange* r) {
    appendMultiRingPolygonFill(b, data, rings, sizes.data(), pattern, in.intCoordinate(),
                               in.intCoordinate(), r);
  });
  if constexpr (std::is_floating_point_v<T>) {
    // Even NaN or infinite query points must give exactly 0 or 1.
    const int inside = pointInPolygonScan(in.floatCoordinate(), in.floatCoordinate(), data, count);
    ASSERT_TRUE(inside == 0 || inside == 1);
  } else {
    // The T-junction scan is quadratic in the strip length; dense hostile rings of 200
    // points make strips of 10^5 vertices, so this one gets the shorter inputs.
    std::vector<float> strip;
    // Inputs above 60 points pass zero rings, so the strip stays empty for them.
    const int crackFreeRings = count <= 60 ? rings : 0;
    buildCrackFreePolygonStrip(strip, data, crackFreeRings, sizes.data());
    ASSERT_EQ(strip.size() % 2, 0u);
    if (count > 0)
      expectWithinBounds(strip, 0, 2, extent);

    const int columns = in.pick(0, 9);
    const int rowsCount = in.pick(0, 9);
    // One extra zero cell follows the grid; the rasterizer writes 1s and must never reach it. The
    // box is drawn independently of the grid size.
    std::vector<std::uint32_t> grid(static_cast<std::size_t>(columns * rowsCount) + 1, 0);
    const IntBox box = in.pick(0, 3) == 0 ? IntBox()
                                          : IntBox(in.intCoordinate(), in.intCoordinate(),
                                                   in.intCoordinate(), in.intCoordinate());
    rasterizePolygonToGrid(grid.data(), columns, rowsCount, box, data, count, 1);
    ASSERT_EQ(grid.back(), 0u);  // the guard cell after the grid

    // Symbol counts grow with segment length over symbol length, so keep segments short.
    std::vector<vec2<int>> road(points.begin(), points.begin() + std::min(count, 20));
    for (vec2<int>& p : road) {
      p = {p.x % 200, p.y % 200};
    }
    std::vector<float> symbols;
    LabelRTree tree;
    // One vector takes both outputs; it must end up a multiple of 24 floats.
    placeSymbolsAlongPolyline(road.data(), static_cast<int>(road.size()), symbols, symbols,
                              static_cast<float>(in.pick(-2, 30)),
                              static_cast<float>(in.pick(0, 8)),
                              static_cast<float>(in.pick(-10, 10)), {1e30f, -5}, &tree);
    ASSERT_EQ(symbols.size() % 24, 0u);
  }
}

TEST(HostileInput, IntegerEntryPointsSurviveAndKeepTheirContracts) {
  // The seed is fixed, so the same 3000 inputs repeat on every run.
  HostileInput in(12345);
  for (int round = 0; round < 3000; ++round) {
    // The first fatal failure stops the loop, and its round number is reported.
    ASSERT_NO_FATAL_FAILURE(exerciseBuilders<int>(in, round)) << "round " << round;
  }
}

TEST(HostileInput, FloatEntryPointsSurviveAndKeepTheirContracts) {
  HostileInput in(54321);
  for (int round = 0; round < 3000; ++round) {
    ASSERT_NO_FATAL_FAILURE(exerciseBuilders<float>(in, round)) << "round " << round;
  }
}

TEST(HostileInput, TrapezoidsAndLabelBoxesOfExtremeValues) {
  HostileInput in(99);
  // The 8×8 cells plus one guard cell that must stay 0.
  std::vector<std::uint32_t> grid(65, 0);
  LabelRTree tree;
  for (int round = 0; round < 3000; ++round) {
    const Trapezoid t{{in.floatCoordinate(), in.floatCoordinate()},
                      {in.floatCoordinate(), in.floatCoordinate()},
                      {in.floatCoordinate(), in.floatCoordinate()},
                      {in.floatCoordinate(), in.floatCoordinate()}};
    // The box minimum ranges over -20..20 with its maximum fixed at 20, so the box's size rarely
    // matches the 8×8 grid.
    fillTrapezoidCells(grid.data(), 8, 8, IntBox(in.pick(-20, 20), in.pick(-20, 20), 20, 20), t, 1);
    ASSERT_EQ(grid.back(), 0u);
    LabelBox box;
    LabelBox::initFromSegment(box, in.floatCoordinate(), in.floatCoordinate(), in.floatCoordinate(),
                              in.floatCoordinate(), static_cast<float>(in.pick(0, 5)));
    // The overlap result is not checked. The tree keeps every inserted box, so later queries meet
    // up to 3000 boxes with extreme values.
    LabelRTree::overlaps(&tree, box);
    LabelRTree::insert(&tree, box);
  }
}

}  // namespace
