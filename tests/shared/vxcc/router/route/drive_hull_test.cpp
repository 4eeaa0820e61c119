#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "shared/vxcc/router/route/CDriveHull.h"

namespace {

constexpr int32_t kWorld = 1 << 25;
const std::vector<MercatorPosition> kWorldSquare{
    {0, 0}, {kWorld, 0}, {kWorld, kWorld}, {0, kWorld}};

// Reached and unreached pieces drawn cell by cell from (1000, 2000), one Mercator unit
// per cell: '#' a reached one-point piece, 'o' an unreached piece of two points at the
// cell (its last point never counts inside a hole), a digit that many of them, '.'
// nothing.
struct Picture {
  CDriveHull::Pieces inner;
  CDriveHull::Pieces outer;
};

constexpr int32_t kPictureX = 1000;
constexpr int32_t kPictureY = 2000;

Picture pictureOf(const std::vector<std::string>& rows) {
  Picture picture;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const int32_t x = kPictureX + static_cast<int32_t>(c);
      const int32_t y = kPictureY + static_cast<int32_t>(r);
      if (rows[r][c] == '#')
        picture.inner.push_back({x, y});
      const char cell = rows[r][c];
      const int unreached = cell == 'o' ? 1 : (cell >= '1' && cell <= '9' ? cell - '0' : 0);
      for (int i = 0; i < unreached; ++i)
        picture.outer.push_back({x, y, x, y});
    }
  }
  return picture;
}

SRouteSolverInput inputAt(int32_t x, int32_t y, bool holes = false) {
  SRouteSolverInput input;
  input.startMercator = {x, y};
  input.nonReachable = holes;
  return input;
}

// The points of the contour `index` (0 the world square).
std::vector<MercatorPosition> contour(const CDriveHull& hull, std::size_t index) {
  std::size_t offset = 0;
  for (std::size_t i = 0; i < index; ++i)
    offset += static_cast<std::size_t>(hull.contourSizes[i]);
  return {hull.points.begin() + static_cast<std::ptrdiff_t>(offset),
          hull.points.begin() + static_cast<std::ptrdiff_t>(offset + hull.contourSizes[index])};
}

TEST(DriveHullTest, CellSizeFollowsTheLongerExtent) {
  constexpr int32_t x0 = 17468000;
  constexpr int32_t y0 = 12150000;
  const struct {
    const char* what;
    CDriveHull::Pieces pieces;
    uint32_t exponent;
    int32_t columns;
    int32_t rows;
  } cases[] = {
      {"20,000 units east", {{x0, y0, x0 + 10000, y0, x0 + 20000, y0 + 50}}, 8, 80, 2},
      // Running north only: the southern end is the first point.
      {"20,000 units north", {{x0, y0 + 20000, x0 + 7, y0 + 9000, x0, y0}}, 8, 2, 80},
      {"100 units", {{x0, y0, x0 + 100, y0 + 30}}, 0, 101, 31},
      {"101 units", {{x0, y0, x0 + 101, y0}}, 0, 102, 1},
      {"102 units", {{x0, y0, x0 + 102, y0}}, 1, 52, 1},
      {"one point", {{x0, y0}}, 0, 1, 1},
      // Extents past the int range.
      {"the int range's corners", {{INT_MIN, INT_MIN, INT_MAX - 1, INT_MAX - 1}}, 26, 65, 65},
  };
  for (const auto& c : cases) {
    CDriveHull hull(7);
    hull.setInput(inputAt(x0, y0));
    ASSERT_EQ(hull.build(&c.pieces, nullptr), eSUCCESS) << c.what;
    EXPECT_EQ(hull.status, eSUCCESS);
    EXPECT_EQ(hull.cellExponent, c.exponent) << c.what;
    EXPECT_EQ(hull.cellSize, 1 << c.exponent) << c.what;
    EXPECT_EQ(hull.columns, c.columns) << c.what;
    EXPECT_EQ(hull.rows, c.rows) << c.what;
    EXPECT_EQ(hull.pieceCount, static_cast<int32_t>(c.pieces.size()));
    EXPECT_EQ(hull.centerX, x0);
    ASSERT_EQ(hull.contourSizes.size(), 2u) << c.what;
    EXPECT_EQ(hull.contourSizes[0], 4);
    EXPECT_EQ(contour(hull, 0), kWorldSquare);

    // The box is the outline's.
    BBox2<MercatorPosition> outlineBox;
    for (const MercatorPosition& p : contour(hull, 1))
      outlineBox.add(p);
    std::array<int32_t, 4> box{};
    EXPECT_TRUE(hull.getBoundingBox(box));
    EXPECT_EQ(box, (std::array<int32_t, 4>{outlineBox.minimum.x, outlineBox.minimum.y,
                                           outlineBox.maximum.x, outlineBox.maximum.y}));
    for (const std::vector<int32_t>& piece : c.pieces) {
      for (std::size_t k = 0; k + 1 < piece.size(); k += 2) {
        EXPECT_EQ(hull.containsPoint(piece[k] + 0.5, piece[k + 1] + 0.5), 1) << c.what;
      }
    }
  }

  CDriveHull north(1);
  north.setInput(inputAt(x0, y0));
  const CDriveHull::Pieces northward{{x0, y0 + 20000, x0 + 7, y0 + 9000, x0, y0}};
  north.build(&northward, nullptr);
  EXPECT_EQ(north.minYPoint, (MercatorPosition{x0, y0}));
  EXPECT_EQ(north.maxYPoint, (MercatorPosition{x0, y0 + 20000}));
  EXPECT_EQ(north.minXPoint, (MercatorPosition{x0, y0 + 20000}));
  EXPECT_EQ(north.maxXPoint, (MercatorPosition{x0 + 7, y0 + 9000}));
  EXPECT_FLOAT_EQ(north.maxStep, std::hypot(7.0, 11000.0));
}

TEST(DriveHullTest, BuildsWithoutInputOrPointsLeaveNoArea) {
  const CDriveHull::Pieces none;
  const CDriveHull::Pieces pointless{{}, {5}, {}};
  const CDriveHull::Pieces reached{{100, 100, 200, 200}};

  CDriveHull withoutInput(1);
  EXPECT_EQ(withoutInput.build(&reached, nullptr), eINVALID_PARAMS);
  EXPECT_EQ(withoutInput.status, eCOMPUTATION_ERROR);

  const struct {
    const CDriveHull::Pieces* inner;
    RouteStatus result;
  } cases[] = {
      {nullptr, eINVALID_PARAMS}, {&none, eCOMPUTATION_ERROR}, {&pointless, eCOMPUTATION_ERROR}};
  for (const auto& c : cases) {
    CDriveHull hull(1);
    hull.setInput(inputAt(100, 100));
    // A good build first: a failed one leaves none of it.
    ASSERT_EQ(hull.build(&reached, nullptr), eSUCCESS);
    EXPECT_EQ(hull.build(c.inner, &reached), c.result);
    EXPECT_EQ(hull.status, c.result);
    if (c.result == eCOMPUTATION_ERROR) {
      EXPECT_TRUE(hull.points.empty());
    }
    EXPECT_EQ(hull.containsPoint(150, 150), 2);
    std::array<int32_t, 4> box{};
    EXPECT_FALSE(hull.getBoundingBox(box));
  }
}

// A ring road round an unreached block of 5 x 4 cells, whose hole outline has 11 cells.
const std::vector<std::string> kRingRound20 = {
    "#######",  //
    "#ooooo#",  //
    "#ooooo#",  //
    "#ooooo#",  //
    "#ooooo#",  //
    "#######",
};

TEST(DriveHullTest, HolesNeedElevenCellsAndEightUnreachedPoints) {
  const struct {
    const char* what;
    std::vector<std::string> picture;
    bool holes;
    std::size_t holeCells;  // 0: no hole kept
  } cases[] = {
      {"11 cells round 20 points", kRingRound20, true, 11},
      {"holes not asked for", kRingRound20, false, 0},
      {"11 cells round 8 points",
       {"#######", "#.....#", "#.4...#", "#...4.#", "#.....#", "#######"},
       true,
       11},
      {"11 cells round 7 points",
       {"#######", "#.....#", "#.4...#", "#...3.#", "#.....#", "#######"},
       true,
       0},
      {"10 cells round 22 points",
       {"#######.", "#ooooo#.", "#ooooo##", "#oooooo#", "########"},
       true,
       0},
      // Its hole traces back past their seeds.
      {"a notch in the ring", {"###.###", "#oo#oo#", "#ooooo#", "#ooooo#", "#######"}, true, 0},
  };
  for (const auto& c : cases) {
    const Picture picture = pictureOf(c.picture);
    CDriveHull hull(1);
    hull.setInput(inputAt(kPictureX, kPictureY, c.holes));
    ASSERT_EQ(hull.build(&picture.inner, &picture.outer), eSUCCESS) << c.what;
    ASSERT_EQ(hull.contourSizes.size(), c.holeCells > 0 ? 3u : 2u) << c.what;
    if (c.holeCells > 0) {
      EXPECT_EQ(static_cast<std::size_t>(hull.contourSizes[2]), c.holeCells) << c.what;
      const std::vector<MercatorPosition> hole = contour(hull, 2);
      EXPECT_EQ(hole.front(), hole.back()) << c.what;
    }
    // The unreached pieces are left as grid cells.
    ASSERT_FALSE(picture.outer.empty());
    EXPECT_EQ(hull.outerPieces.front()[0], picture.outer.front()[0] - kPictureX);
    EXPECT_EQ(hull.outerPieces.front()[1], picture.outer.front()[1] - kPictureY);
  }
}

TEST(DriveHullTest, APointInAKeptHoleIsOutside) {
  const Picture picture = pictureOf(kRingRound20);
  CDriveHull hull(1);
  hull.setInput(inputAt(kPictureX, kPictureY, true));
  ASSERT_EQ(hull.build(&picture.inner, &picture.outer), eSUCCESS);
  ASSERT_EQ(hull.contourSizes.size(), 3u);
  const struct {
    double x;
    double y;
    int32_t answer;
  } cases[] = {
      {1004.5, 2003.5, 0},  // the middle of the block
      {1003.2, 2002.9, 0},  //
      {1001.0, 2003.5, 1},  // the ring road's west side
      {1004.5, 2000.6, 1},  // its north side
      {1006.5, 2005.5, 1},  // its south-east corner
      // Between the edges that one ring of the outline and the hole would draw from
      // the outline's end to the hole and from the hole back to the outline's start.
      {1001.3, 2002.6, 1},
      {990.0, 2003.0, 0},
      {1004.0, 2100.0, 0},
      {-1e300, 0.0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hull.containsPoint(c.x, c.y), c.answer) << c.x << ", " << c.y;
  }
}

TEST(DriveHullTest, ContainsPointNeedsAValidArea) {
  CDriveHull hull(1);
  hull.status = eSUCCESS;
  hull.points = kWorldSquare;
  hull.points.insert(hull.points.end(), {{10, 10}, {20, 10}});
  hull.contourSizes = {4, 2};
  EXPECT_EQ(hull.containsPoint(15, 12), 2);

  // A server's answer: a triangle, then counts past its points.
  hull.points.push_back({15, 20});
  hull.contourSizes = {4, 3};
  EXPECT_EQ(hull.containsPoint(15, 12), 1);
  for (const std::vector<int16_t>& sizes :
       std::vector<std::vector<int16_t>>{{4, 3, 9}, {4, 3, -2}}) {
    hull.contourSizes = sizes;
    EXPECT_EQ(hull.containsPoint(15, 12), 1);
  }
  hull.contourSizes = {4, 300};
  EXPECT_EQ(hull.containsPoint(15, 12), 0);
  hull.status = eCOMPUTATION_ERROR;
  hull.contourSizes = {4, 3};
  EXPECT_EQ(hull.containsPoint(15, 12), 2);

  // The box of the points after the world square.
  hull.updateBoundingBox();
  std::array<int32_t, 4> box{};
  EXPECT_FALSE(hull.getBoundingBox(box));
  EXPECT_EQ(box, (std::array<int32_t, 4>{10, 10, 20, 20}));
  EXPECT_EQ(hull.getOutputType(), 2);
}

}  // namespace
