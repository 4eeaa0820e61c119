/*
 * Checks that decimatePointsByGrid appends the first and last input points plus the points between
 * them that move into a new grid cell, returns 1 for a non-empty input, and returns 0 and appends
 * nothing for an empty one. A second test checks that processGeometryPart gives the same strip as
 * polygonToSpans for a one-ring part, the same as appendMultiRingPolygonFill for a three-ring part
 * with a pattern, and nothing when the ring sizes or the range need more points than the part
 * holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shared/vxcc/base/geometry/AreaPartFill.h"
#include "shared/vxcc/base/geometry/GridDecimation.h"
#include "shared/vxcc/base/geometry/PolygonSpans.h"

namespace {

using Points = std::vector<vec2<int>>;

TEST(GridDecimationTest, KeepsPointsThatChangeCell) {
  struct Case {
    const char* name;
    Points input;
    float cell;
    std::size_t kept;
  };
  // With a cell of 10, every point here lies in cell (0, 0): the ends are (5, 5) and (6, 6), and
  // the 998 inner points have x from 0 to 6 and y of 2. Only the two ends are kept.
  Points sameCell(1000, vec2<int>(5, 5));
  sameCell.back() = vec2<int>(6, 6);
  for (std::size_t i = 1; i + 1 < sameCell.size(); ++i) {
    sameCell[i] = vec2<int>(static_cast<int>(i % 7), 2);
  }
  // x alternates between 1 and 11, which crosses the cell border at 10 on every step, so all ten
  // points are kept with a cell of 10.
  Points zigzag;
  for (int i = 0; i < 10; ++i) {
    zigzag.emplace_back(i % 2 == 0 ? 1 : 11, i);
  }
  const Case cases[] = {
      {"two points", {{0, 0}, {1000, 1000}}, 50.0f, 2},
      {"one cell", sameCell, 10.0f, 2},
      // 2.3 rounds up to cells of 3: 2 stays in the first cell, 3 enters the second, 5 stays.
      {"cell 2.3", {{0, 0}, {2, 0}, {3, 0}, {5, 0}, {9, 0}}, 2.3f, 3},
      {"zig-zag", zigzag, 10.0f, 10},
      // A cell below 1 (or no number) is a cell of 1.
      {"cell 0", {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {2, 0}}, 0.0f, 3},
      {"cell NaN", {{0, 0}, {1, 0}, {2, 0}}, std::nanf(""), 3},
  };
  for (const Case& c : cases) {
    // The sentinel shows that the function appends after existing contents, so the first kept
    // point is out[1] and the size is the kept count plus one.
    Points out{{-1, -1}};
    EXPECT_EQ(decimatePointsByGrid(c.input.data(), static_cast<int>(c.input.size()), c.cell, out),
              1)
        << c.name;
    EXPECT_EQ(out.size(), c.kept + 1) << c.name;
    EXPECT_EQ(out[1], c.input.front()) << c.name;
    EXPECT_EQ(out.back(), c.input.back()) << c.name;
  }
  Points out;
  // The explicit <int> is needed because a nullptr argument gives the template nothing to deduce
  // from.
  EXPECT_EQ(decimatePointsByGrid<int>(nullptr, 0, 1.0f, out), 0);
  EXPECT_TRUE(out.empty());
}

TEST(AreaPartFillTest, ChoosesTheFillByRingsAndPattern) {
  // The outer square spans 0..100; the two inner squares are quarter-size copies spanning 10..35
  // and 60..85.
  const Points square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  Points rings = square;
  for (const auto& p : square) {
    rings.emplace_back(p.x / 4 + 10, p.y / 4 + 10);
  }
  for (const auto& p : square) {
    rings.emplace_back(p.x / 4 + 60, p.y / 4 + 60);
  }
  const std::uint16_t sizes[] = {4, 4, 4};

  std::vector<float> expected;
  std::vector<float> out;
  // A one-ring part with no size table and no pattern must give the same strip and the same vertex
  // count as polygonToSpans on the four points.
  EXPECT_EQ(processGeometryPart(out, AreaPart<int>{&square, 0, 4, 1, nullptr}, 0, 0, 0, nullptr),
            polygonToSpans(expected, square.data(), 4, 0, nullptr));
  EXPECT_EQ(out, expected);

  expected.clear();
  out.clear();
  // With a pattern of 64 and world origin (5, 7), the three-ring part must give exactly what
  // appendMultiRingPolygonFill appends.
  EXPECT_GT(processGeometryPart(out, AreaPart<int>{&rings, 0, 12, 3, sizes}, 64, 5, 7, nullptr), 0);
  appendMultiRingPolygonFill(expected, rings.data(), 3, sizes, 64, 5, 7, nullptr);
  EXPECT_EQ(out, expected);

  // Rings that need more points than the part holds, and ranges past the points, build nothing.
  const std::uint16_t tooMany[] = {4, 4, 5};
  out.clear();
  // Ring sizes 4 + 4 + 5 = 13 ask for more points than the 12 in the part.
  EXPECT_EQ(processGeometryPart(out, AreaPart<int>{&rings, 0, 12, 3, tooMany}, 0, 0, 0, nullptr), 0);
  // A range of 9 points that starts at point 2 runs past the end of the four-point square.
  EXPECT_EQ(processGeometryPart(out, AreaPart<int>{&square, 2, 9, 1, nullptr}, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(processGeometryPart(out, AreaPart<int>{&square, 3, 1, 1, nullptr}, 0, 0, 0, nullptr), 0);
  EXPECT_TRUE(out.empty());
}

}  // namespace
