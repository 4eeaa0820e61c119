// Routing segments as Mercator points: whole, from and to match points, and cut.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/router/map/HandRoadTiles.h"
#include "tests/shared/vxcc/router/map/TrafficFixtures.h"

namespace {

// Checks how RouteSolver turns one hand-made segment into flat lists of x,y values. It covers the
// whole segment in either travel order, the part between a start match and a destination match,
// which also passes through a GeometryCollector, and the segment cut at a share of its length.
// SetUp packs a tile whose segment 0 is kHook into the empty map for kTile, and builds a solver
// with no map access, so only the packed tile is read. Each test sets the solver's match fields
// before calling it, and flat puts the expected points into the same interleaved layout for
// comparison.
constexpr uint32_t kTile = 7;
// Segment 0 of the tile: a hook of three 100-unit pieces.
const std::vector<MercatorPosition> kHook = {{1000, 1000}, {1100, 1000}, {1100, 1100}, {1000, 1100}};

class SegmentGeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CRoutingMap& map = traffic_fixtures::emptyMap(kTile);
    hand_tiles::Segment hook;
    hook.points = kHook;
    tile = hand_tiles::tile({hook});
    {
      // The tile is packed into the map only while the map's tile lock is held.
      std::lock_guard lock(CRoutingMap::tileLock());
      ASSERT_TRUE(map.packTile(tile, kTile, hand_tiles::attributes(), TileLoadOptions{}));
    }
    solver = std::make_unique<RouteSolver>(nullptr, nullptr, 0, false, VxRouterInitParameters{},
                                           false);
  }

  static uint32_t directedId(uint32_t direction) {
    // The segment id moves up one bit and the direction goes in the low bit, so directedId(0) and
    // directedId(1) name the same segment.
    return RoutingSegmentId::segmentId(kTile, 0) << 1 | direction;
  }

  RoadTile tile;
  std::unique_ptr<RouteSolver> solver;
};

std::vector<int32_t> flat(const std::vector<MercatorPosition>& points) {
  std::vector<int32_t> values;
  for (const MercatorPosition& point : points) {
    values.push_back(point.x);
    values.push_back(point.y);
  }
  return values;
}

TEST_F(SegmentGeometryTest, TilePointsComeInTravelOrder) {
  std::vector<int32_t> points;
  RouteSolver::appendTilePoints(points, &tile, 0, true, true);
  EXPECT_EQ(points, flat(kHook));
  points.clear();
  RouteSolver::appendTilePoints(points, &tile, 0, false, false);
  // Walking backwards without the point that travel starts at gives the reversed hook minus (1000,
  // 1100), which is three points.
  EXPECT_EQ(points, flat({{1100, 1100}, {1100, 1000}, {1000, 1000}}));
  // Neither a null tile nor a segment index that the tile lacks adds anything, so the size stays
  // at the six values of the three points above.
  RouteSolver::appendTilePoints(points, nullptr, 0, true, true);
  RouteSolver::appendTilePoints(points, &tile, 5, true, true);
  EXPECT_EQ(points.size(), 6u);
}

TEST_F(SegmentGeometryTest, ADestinationBeforeTheStartOnOneSegmentIsWalkedBackwards) {
  solver->startMatch.pointIndex = 1;
  solver->startMatch.pieceOffset = 0.5f;
  solver->startMatch.projected = {1100, 1050};
  solver->destinationMatch.pointIndex = 0;
  solver->destinationMatch.pieceOffset = 0.5f;
  solver->destinationMatch.projected = {1050, 1000};
  RouteSolver::GeometryCollector collector;
  std::vector<int32_t> points;
  // The start is halfway along piece 1 and the destination halfway along piece 0, so the walk goes
  // back over shape point 1. That is 50 units down to it and 50 along piece 0, 100 in all.
  solver->appendSegmentGeometry(&collector, points, &tile, 0, true,
                                RouteSolver::kFromStartMatch | RouteSolver::kToDestinationMatch);
  EXPECT_EQ(points, flat({{1100, 1050}, {1100, 1000}, {1050, 1000}}));
  EXPECT_FLOAT_EQ(solver->pieceLength, 100.0f);
  EXPECT_EQ(collector.flags, 3u);
  // The box spans the three points: x from 1050 to 1100, y from 1000 to 1050.
  EXPECT_EQ(collector.box, (TileBox{1050, 1000, 1100, 1050}));
}

TEST_F(SegmentGeometryTest, TheCollectorNeverTakesAPointTwiceInARow) {
  // The start lies on the segment's second shape point, at the end of its first piece.
  solver->startMatch.pointIndex = 0;
  solver->startMatch.pieceOffset = 1.0f;
  solver->startMatch.projected = {1100, 1000};
  RouteSolver::GeometryCollector collector;
  std::vector<int32_t> points;
  solver->appendSegmentGeometry(&collector, points, &tile, 0, true, RouteSolver::kFromStartMatch);
  // The projected start and shape point 1 are the same point, and both reach the flat list, but
  // the collector keeps it only once. The length counts pieces 1 and 2 at 100 each, since no part
  // of piece 0 is left.
  EXPECT_EQ(points, flat({{1100, 1000}, {1100, 1000}, {1100, 1100}, {1000, 1100}}));
  EXPECT_EQ(collector.points, (std::vector<MercatorPosition>{{1100, 1000}, {1100, 1100}, {1000, 1100}}));
  EXPECT_FLOAT_EQ(solver->pieceLength, 200.0f);
}

TEST_F(SegmentGeometryTest, CutsSplitThePolylineAtTheShareOfItsLength) {
  struct Row {
    uint32_t direction;
    float fraction;
    std::vector<MercatorPosition> inner;
    std::vector<MercatorPosition> outer;
  };
  // On the 300-unit hook, 0.5 is 150 units. Forward, that is 100 along the first piece and 50 up
  // the second, ending at (1100, 1050). Backward from (1000, 1100), it is 100 along the last piece
  // and 50 down, which reaches the same point. The cut point ends inner and starts outer. A share
  // of 0 leaves inner empty, and 1 or more puts the whole hook in inner.
  const Row rows[] = {
      {1, 0.5f, {{1000, 1000}, {1100, 1000}, {1100, 1050}}, {{1100, 1050}, {1100, 1100}, {1000, 1100}}},
      {0, 0.5f, {{1000, 1100}, {1100, 1100}, {1100, 1050}}, {{1100, 1050}, {1100, 1000}, {1000, 1000}}},
      {1, 0.0f, {}, kHook},
      {1, 1.0f, kHook, {}},
      {1, 1.5f, kHook, {}},
  };
  for (const Row& row : rows) {
    std::vector<int32_t> inner;
    std::vector<int32_t> outer;
    // The id is directedId(1) in every row, so only the direction argument changes which way the
    // cut is walked.
    solver->cutSegmentGeometry(inner, outer, &tile, directedId(1), row.direction, row.fraction);
    EXPECT_EQ(inner, flat(row.inner)) << row.direction << " " << row.fraction;
    EXPECT_EQ(outer, flat(row.outer)) << row.direction << " " << row.fraction;
  }
}

TEST(BoundaryPolylineTest, PairsBecomeANewPolylineWithoutATrailingValue) {
  std::vector<std::vector<int32_t>> polylines(1);
  // One polyline already exists. The five values give two x,y pairs, and the fifth value is
  // dropped.
  RouteSolver::appendBoundaryPolyline(polylines, {1, 2, 3, 4, 5});
  ASSERT_EQ(polylines.size(), 2u);
  EXPECT_EQ(polylines[1], (std::vector<int32_t>{1, 2, 3, 4}));
}

}  // namespace
