// Routes rebuilt from the search on the street grid: elements that chain node to node, items
// whose remaining distance and time fall to the destination, totals that match the geometry,
// node times at the signals, crossroads split by the turn restrictions and one-way streets,
// the same whether filled during the walk or after it, preset paths, and the time read back
// at a position on an item. The routing map of this executable reads no level up front.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/data/elevation/ElevationManager.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "tests/shared/vxcc/router/solver/GridRoute.h"
#include "tests/shared/vxcc/router/solver/GridSolver.h"

namespace {

using grid_solver::id;
using grid_solver::segmentOf;
using street_grid::junction;
using street_grid::Place;

// A set low bit means the segment is driven along its stored direction, entering at its start
// node; exitNodeOf mirrors this, so an element chains to the next when one's exit equals the
// other's entry.
uint32_t entryNodeOf(uint32_t id) {
  const RoutingSegment& segment = segmentOf(id);
  return (id & 1) != 0 ? segment.startNode() : segment.endNode();
}
uint32_t exitNodeOf(uint32_t id) {
  const RoutingSegment& segment = segmentOf(id);
  return (id & 1) != 0 ? segment.endNode() : segment.startNode();
}

// Rebuilds the directed id as tile << 13 | segDir, the packing of the grid's ids.
uint32_t itemId(const RouteItem& item) {
  return static_cast<uint32_t>(item.tileId) << 13 | static_cast<uint32_t>(item.segDir);
}

// The ids of the junctions the crossroads lead to, in list order; 0 for one leading elsewhere.
std::vector<int64_t> endsOf(const std::vector<std::shared_ptr<Crossroad>>& crossroads) {
  std::vector<int64_t> ends;
  for (const auto& crossroad : crossroads) {
    // 0 stays for an empty crossroad or one whose last point matches no junction within tolerance;
    // if several junctions match, the last one scanned wins.
    int64_t found = 0;
    for (int row = 0; row < street_grid::kSize; ++row) {
      for (int column = 0; column < street_grid::kSize; ++column) {
        const MercatorPosition at = junction(row, column).mercator();
        if (!crossroad->points.empty() &&
            std::abs(crossroad->points.back().x - at.x) <= grid_solver::kPlaceTolerance &&
            std::abs(crossroad->points.back().y - at.y) <= grid_solver::kPlaceTolerance)
          found = junction(row, column).id;
      }
    }
    ends.push_back(found);
  }
  return ends;
}

// Each test starts with a fresh solver in car-fastest mode and tiles loaded around junction (2,
// 2); route() passes its own mode to the computation.
class RouteReconstructionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(grid_solver::grid().compiled) << grid_solver::grid().compileLog();
    // A routing map that reads no level up front: every road of the grid makes crossroads.
    solver = std::make_unique<RouteSolver>(grid_solver::grid().access.get(), nullptr, 0, false,
                                           grid_solver::grid().router, true);
    ASSERT_EQ(grid_solver::setUp(*solver, kRouteModeCarFastest), eSUCCESS);
    const MercatorPosition centre = junction(2, 2).mercator();
    solver->loadTilesAround(centre.x, centre.y, 8000, 4);
  }

  // The status is only EXPECTed, so a failed computation still returns a route, possibly empty,
  // and the tests' size ASSERTs stop them there.
  std::unique_ptr<CRoute> route(int32_t mode, uint32_t start, uint32_t destination,
                                int32_t content = grid_route::kAllContent) {
    auto computed = std::make_unique<CRoute>(0, "");
    EXPECT_EQ(grid_route::compute(*solver, mode, start, destination, *computed, content), eSUCCESS)
        << mode;
    return computed;
  }

  // The item that arrives at the place.
  static const RouteItem* arrivingAt(const CRoute& computed, const Place& place) {
    // Returns the first item in route order whose exit node lies at the place, or nullptr when
    // none does.
    for (const auto& item : computed.items) {
      if (grid_solver::isAt(exitNodeOf(itemId(*item)), place))
        return item.get();
    }
    return nullptr;
  }

  std::unique_ptr<RouteSolver> solver;
};

TEST_F(RouteReconstructionTest, RoutesChainTheirElementsAndTheirTotalsFollowTheGeometry) {
  struct Trip {
    int32_t mode;
    Place startFrom, startTo, destinationFrom, destinationTo;
  };
  // Start and destination are each a directed segment, given by the two junctions it runs between.
  const Trip trips[] = {
      {kRouteModeCarFastest, junction(0, 0), junction(0, 1), junction(4, 3), junction(4, 4)},
      {kRouteModeCarShortest, junction(3, 4), junction(3, 3), junction(1, 0), junction(0, 0)},
      {kRouteModePedestrian, junction(2, 3), junction(2, 2), junction(0, 4), junction(1, 4)},
      {kRouteModeBicycleFast25, junction(4, 1), junction(3, 1), junction(0, 3), junction(0, 4)},
  };
  for (const Trip& trip : trips) {
    const std::unique_ptr<CRoute> computed = route(trip.mode, id(trip.startFrom, trip.startTo),
                                                   id(trip.destinationFrom, trip.destinationTo));
    // At least the start segment, one between and the destination segment.
    ASSERT_GE(computed->elements.size(), 3u) << trip.mode;
    for (std::size_t k = 1; k < computed->elements.size(); ++k) {
      const auto before = static_cast<uint32_t>(computed->elements[k - 1].globalSegmentId());
      const auto after = static_cast<uint32_t>(computed->elements[k].globalSegmentId());
      // Consecutive elements must share a node: the exit of the one before is the entry of the one
      // after.
      EXPECT_EQ(exitNodeOf(before), entryNodeOf(after)) << trip.mode << " element " << k;
    }

    ASSERT_EQ(computed->items.size(), computed->elements.size()) << trip.mode;
    double geometry = 0.0;
    for (const auto& item : computed->items)
      geometry += grid_route::itemMetres(*item);
    // The route length must equal the summed item geometry within 1 m.
    EXPECT_NEAR(computed->routeLength, geometry, 1.0) << trip.mode;
    // Element distances are cumulative, so the last one equals the route length.
    EXPECT_NEAR(computed->elements.back().distance, computed->routeLength, 1.0) << trip.mode;

    for (std::size_t k = 0; k < computed->items.size(); ++k) {
      const RouteItem& item = *computed->items[k];
      // Each item's index equals its position in the list.
      EXPECT_EQ(item.index, k);
      // The advisor's configuration asks for no short pieces.
      EXPECT_EQ(item.shortSegment, 0);
      if (k > 0) {
        // Remaining distance and time never grow from one item to the next.
        EXPECT_LE(item.distanceToDestination, computed->items[k - 1]->distanceToDestination);
        EXPECT_LE(item.timeToDestination, computed->items[k - 1]->timeToDestination);
      }
    }
    // What remains after the last item is nothing: its own length and time.
    const RouteItem& last = *computed->items.back();
    EXPECT_NEAR(last.distanceToDestination, grid_route::itemMetres(last), 1.5) << trip.mode;
    // The first item's remaining distance and time are the route's totals truncated to whole
    // numbers.
    EXPECT_EQ(computed->items.front()->distanceToDestination,
              static_cast<int32_t>(computed->routeLength))
        << trip.mode;
    EXPECT_EQ(computed->items.front()->timeToDestination, static_cast<int32_t>(computed->duration))
        << trip.mode;
    EXPECT_EQ(computed->items.front()->matchMarks, RouteItem::kBeginsAtStartMatch);
    EXPECT_EQ(last.matchMarks, RouteItem::kEndsAtDestinationMatch);

    // Points: Mercator pairs and one geographic point with its height per Mercator point.
    ASSERT_EQ(computed->mercatorPoints.size(), 2 * computed->gpsPoints.size()) << trip.mode;
    // The last element's point index is the last index of the flat array.
    EXPECT_EQ(computed->elements.back().pointIndex,
              static_cast<int32_t>(computed->mercatorPoints.size()) - 1);
    // A height of -1000 stands for an elevation tile not on the device, and queues it.
    for (std::size_t k = 0; k < computed->gpsPoints.size(); ++k) {
      if (computed->gpsPoints[k].elevation != -1000)
        continue;
      // The point's elevation tile, at the level passed as 1, must be queued exactly once.
      const auto tile = static_cast<int32_t>(ElevationManager::tileIdAt(
          computed->mercatorPoints[2 * k], computed->mercatorPoints[2 * k + 1], 1));
      EXPECT_EQ(solver->missingElevationTiles.count(tile), 1u) << trip.mode << " point " << k;
    }
    EXPECT_EQ(computed->countryCodes, std::vector<std::string>{"FR"}) << trip.mode;
  }
}

// From the same start to four destinations: at every node marked as a restriction the turn taken
// must not be forbidden, and no segment is driven against a one-way attribute.
TEST_F(RouteReconstructionTest, CarsNeverTurnAgainstARestrictionOrAOneWayStreet) {
  const uint32_t start = id(junction(0, 0), junction(0, 1));
  const RoutingGraphTables& tables = CRoutingMap::tables();
  for (const auto& [from, to] :
       {std::pair{junction(1, 2), junction(1, 3)}, std::pair{junction(2, 0), junction(2, 1)},
        std::pair{junction(4, 3), junction(4, 4)}, std::pair{junction(3, 1), junction(3, 0)}}) {
    const std::unique_ptr<CRoute> computed = route(kRouteModeCarFastest, start, id(from, to));
    for (std::size_t k = 1; k < computed->elements.size(); ++k) {
      const auto before = static_cast<uint32_t>(computed->elements[k - 1].globalSegmentId());
      const auto after = static_cast<uint32_t>(computed->elements[k].globalSegmentId());
      const uint32_t node = exitNodeOf(before);
      if (tables.nodes.mark(node, RoutingNodeMark::kRestriction) != 0) {
        EXPECT_FALSE(
            solver->turnForbidden(node, RoutingSegmentId::tileOfDirected(after), before, after));
      }
      // The road type indexes drivingDirections, the per-attribute table the profile filled.
      const uint32_t attribute = segmentOf(after).roadType();
      // A clear low bit is travel against the stored direction, which needs bit 2 of the
      // attribute's driving directions.
      if ((after & 1) == 0) {
        EXPECT_NE(solver->drivingDirections.at(attribute) & 2, 0) << "one-way driven backwards";
      }
    }
  }
}

TEST_F(RouteReconstructionTest, TheSignalsAddTheirSecondsToCarFastestOnly) {
  const uint32_t start = id(junction(1, 1), junction(1, 2));
  const uint32_t destination = id(junction(1, 3), junction(1, 4));
  struct Row {
    int32_t mode;
    int16_t seconds;
  };
  // The same route by car and on foot: 20 s at the signals' node for car fastest, none for
  // pedestrians.
  for (const Row row : {Row{kRouteModeCarFastest, 20}, Row{kRouteModePedestrian, 0}}) {
    const std::unique_ptr<CRoute> computed = route(row.mode, start, destination);
    const RouteItem* atSignals = arrivingAt(*computed, street_grid::kSignals);
    ASSERT_NE(atSignals, nullptr) << row.mode;
    // Every item is named "Row Street 1" in France, so the route stays on that street.
    for (const auto& item : computed->items) {
      EXPECT_TRUE(item->nameLoaded);
      EXPECT_EQ(item->name, "Row Street 1");
      EXPECT_EQ(std::string(item->countryCode), "FR");
    }
    EXPECT_EQ(atSignals->nodeTime, row.seconds) << row.mode;
    // The item's time to the destination holds its own time and the node's.
    const RouteItem& next = *computed->items.at(atSignals->index + 1);
    // The drop in remaining time between consecutive items holds the item's own time plus its node
    // time, so it is at least the node time.
    EXPECT_GE(atSignals->timeToDestination - next.timeToDestination, row.seconds) << row.mode;
  }
}

TEST_F(RouteReconstructionTest, CrossroadsSplitByRestrictionAndDirectionAndMatchTheWalks) {
  // Northwards through the prohibited right turn's node, then through the one-way row.
  const uint32_t start = id(junction(0, 1), junction(1, 1));
  const uint32_t destination = id(junction(2, 1), junction(3, 1));
  // Three items: (0, 1) to (1, 1), (1, 1) to (2, 1), (2, 1) to (3, 1).
  const std::unique_ptr<CRoute> separately = route(kRouteModeCarFastest, start, destination);
  ASSERT_EQ(separately->items.size(), 3u);

  // The first item also leads back from the start match, along its two-way street.
  const RouteItem* atVia = arrivingAt(*separately, street_grid::kProhibitedVia);
  ASSERT_NE(atVia, nullptr);
  // At the restriction's via node, back south and west are allowed in this order, while the east
  // turn is another crossroad.
  EXPECT_EQ(endsOf(atVia->allowedCrossroads),
            (std::vector<int64_t>{junction(0, 1).id, junction(1, 0).id}));
  EXPECT_EQ(endsOf(atVia->otherCrossroads), (std::vector<int64_t>{junction(1, 2).id}));

  const RouteItem* atOneWay = arrivingAt(*separately, junction(2, 1));
  ASSERT_NE(atOneWay, nullptr);
  // At (2, 1) on the one-way row only eastwards is allowed; westwards is kept as another
  // crossroad.
  EXPECT_EQ(endsOf(atOneWay->allowedCrossroads), (std::vector<int64_t>{junction(2, 2).id}));
  EXPECT_EQ(endsOf(atOneWay->otherCrossroads), (std::vector<int64_t>{junction(2, 0).id}));

  // The walk again over the same labels, filling the crossroads as it goes.
  CRoute walked(0, "");
  // Only elements and items are asked for.
  walked.contentFlags = CRoute::kElementsContent | CRoute::kItemsContent;
  // Walks again from the first item with the backward seeds the earlier search left in the solver,
  // this time filling crossroads during the walk.
  ASSERT_EQ(solver->ResolveRouteImpl({static_cast<int32_t>(itemId(*separately->items[0]))},
                                     solver->backwardSeeds, walked.elements, true, true, false,
                                     true, &walked, nullptr),
            eSUCCESS);
  ASSERT_EQ(walked.items.size(), separately->items.size());
  // Crossroads are compared pairwise in list order, by points and attribute word.
  for (std::size_t k = 0; k < walked.items.size(); ++k) {
    const RouteItem& a = *walked.items[k];
    const RouteItem& b = *separately->items[k];
    for (const auto& [left, right] : {std::pair{&a.allowedCrossroads, &b.allowedCrossroads},
                                      std::pair{&a.otherCrossroads, &b.otherCrossroads}}) {
      ASSERT_EQ(left->size(), right->size()) << "item " << k;
      for (std::size_t c = 0; c < left->size(); ++c) {
        EXPECT_EQ((*left)[c]->points, (*right)[c]->points) << "item " << k;
        EXPECT_EQ((*left)[c]->attributeWord, (*right)[c]->attributeWord) << "item " << k;
      }
    }
  }
}

TEST_F(RouteReconstructionTest, ADestinationBehindTheStartOnAOneWayStreetIsReachedRoundTheBlock) {
  // On the one-way row, eastwards: the start three quarters along the block, the
  // destination a quarter along it.
  const Place west = junction(street_grid::kOneWayRow, 1);
  const Place east = junction(street_grid::kOneWayRow, 2);
  // Places a point slightly north of the one-way row, the given share of the way from its west
  // junction to its east one.
  const auto along = [&](double share) {
    return Place{0, west.latitude + 0.00002,
                 west.longitude + share * (east.longitude - west.longitude)}
        .mercator();
  };
  SRouteSolverInput input;
  input.routeProfile.fromRouteMode(kRouteModeCarFastest);
  input.computeFlags = grid_route::kAllContent;
  const MercatorPosition start = along(0.75);
  const MercatorPosition destination = along(0.25);
  input.startMercator = {start.x, start.y};
  input.destinationMercator = {destination.x, destination.y};
  CRoute computed(0, "");
  // Computed from two positions rather than from segment ids.
  ASSERT_EQ(solver->RouteOnboard(input, computed, false), eSUCCESS);
  const uint32_t block = id(west, east);
  // The start's piece of the block, the block's three other sides and the destination's piece.
  ASSERT_GE(computed.elements.size(), 5u);
  // The route begins and ends on the same block segment, going round since the row is one way
  // eastwards.
  EXPECT_EQ(static_cast<uint32_t>(computed.elements.front().globalSegmentId()), block);
  EXPECT_EQ(static_cast<uint32_t>(computed.elements.back().globalSegmentId()), block);
  for (std::size_t k = 1; k < computed.elements.size(); ++k) {
    const auto before = static_cast<uint32_t>(computed.elements[k - 1].globalSegmentId());
    const auto after = static_cast<uint32_t>(computed.elements[k].globalSegmentId());
    EXPECT_EQ(exitNodeOf(before), entryNodeOf(after)) << "element " << k;
  }
  // Round a block of the grid: its other three sides and the two pieces of the start's.
  double geometry = 0.0;
  for (const auto& item : computed.items)
    geometry += grid_route::itemMetres(*item);
  EXPECT_NEAR(computed.routeLength, geometry, 1.0);
  // The bound is 160 + 2 × 220 = 600 m.
  EXPECT_GT(computed.routeLength, 160.0 + 2 * 220.0);
  // Each of the two walks truncates its offset of the earlier items.
  EXPECT_NEAR(computed.items.front()->distanceToDestination, computed.routeLength, 2.0);
  EXPECT_NEAR(computed.items.back()->distanceToDestination,
              grid_route::itemMetres(*computed.items.back()), 1.5);
  // The last item closes the leg and is the destination.
  EXPECT_TRUE(computed.items.back()->isLegEnd());
  EXPECT_TRUE(computed.items.back()->isDestination());
}

TEST_F(RouteReconstructionTest, APresetPathIsFollowedWithItsBuilderIndexesAndBadOnesAppendNothing) {
  const int32_t first = static_cast<int32_t>(id(junction(0, 0), junction(0, 1)));
  const int32_t second = static_cast<int32_t>(id(junction(0, 1), junction(1, 1)));
  const int32_t third = static_cast<int32_t>(id(junction(1, 1), junction(1, 0)));
  // Sets the solver up again before the matches are set by hand.
  ASSERT_EQ(grid_solver::setUp(*solver, kRouteModeCarFastest), eSUCCESS);
  // The matches lie halfway along the first and the third segment of the path.
  solver->startMatch = grid_search::halfway(static_cast<uint32_t>(first));
  solver->destinationMatch = grid_search::halfway(static_cast<uint32_t>(third));

  const std::vector<int32_t> ids{first, second, third};
  const std::vector<float> durations{10.0f, 30.0f, 40.0f};
  const std::vector<int32_t> builders{4, 5, 6};
  const std::vector<float> tooFew{10.0f};
  struct Row {
    RouteSolver::PresetPath path;
    RouteStatus status;
  };
  // Durations fewer than ids, no ids, or builder indexes alone: each is refused and appends
  // nothing.
  const Row bad[] = {{{&ids, &tooFew, nullptr}, eINVALID_PARAMS},
                     {{nullptr, &durations, nullptr}, eINVALID_PARAMS},
                     {{nullptr, nullptr, &builders}, eINVALID_PARAMS}};
  for (const Row& row : bad) {
    CRoute computed(0, "");
    computed.contentFlags = CRoute::kElementsContent | CRoute::kItemsContent;
    // No seeds: only the preset path is given.
    EXPECT_EQ(solver->ResolveRoute({}, {}, computed.elements, true, true, false, true, &computed,
                                   &row.path),
              row.status);
    EXPECT_TRUE(computed.elements.empty());
    EXPECT_TRUE(computed.items.empty());
  }

  CRoute computed(0, "");
  computed.contentFlags = CRoute::kElementsContent | CRoute::kItemsContent;
  const RouteSolver::PresetPath path{&ids, &durations, &builders};
  ASSERT_EQ(
      solver->ResolveRoute({}, {}, computed.elements, true, true, false, true, &computed, &path),
      eSUCCESS);
  ASSERT_EQ(computed.elements.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(computed.elements[k].globalSegmentId(), ids[k]);
    // Each item carries the builder index at its position.
    EXPECT_EQ(computed.items[k]->builderIndex, builders[k]);
  }
  // The total is 40, the last duration, not 80, their sum.
  EXPECT_FLOAT_EQ(solver->totals.duration, 40.0f);
}

TEST_F(RouteReconstructionTest, TheTimeAtAPositionRunsFromTheItemsStartToItsEnd) {
  // Along row 1 both ways, through the signals: items run along and against their segments.
  std::set<int32_t> directions;
  for (const bool eastwards : {true, false}) {
    const uint32_t start = id(junction(1, 0), junction(1, 1));
    const uint32_t destination = id(junction(1, 3), junction(1, 4));
    // Flipping the low bit of both ids reverses their direction, so the second route runs
    // westwards along the same row.
    const std::unique_ptr<CRoute> computed =
        eastwards ? route(kRouteModeCarFastest, start, destination)
                  : route(kRouteModeCarFastest, destination ^ 1, start ^ 1);
    // Four items along row 1 between (1, 0) and (1, 4).
    ASSERT_EQ(computed->items.size(), 4u);
    // Only the inner items, which each have a next item.
    for (const std::size_t k : {std::size_t{1}, std::size_t{2}}) {
      const RouteItem& item = *computed->items[k];
      const RouteItem& next = *computed->items[k + 1];
      // Both values must be seen, so both directions of travel are covered.
      directions.insert(item.segDir & 1);
      const MercatorPosition begin = item.points.front();
      const MercatorPosition end = item.points.back();
      const MercatorPosition middle{(begin.x + end.x) / 2, (begin.y + end.y) / 2};
      const auto index = static_cast<int32_t>(k);
      int32_t value = 0;
      // A return of 0 means success; at the item's first point the value is its own remaining
      // time.
      ASSERT_EQ(solver->interpolateItemTotal(computed.get(), begin.x, begin.y, index, value), 0);
      EXPECT_EQ(value, item.timeToDestination);
      // At its last point the value is the next item's remaining time plus this item's node time.
      ASSERT_EQ(solver->interpolateItemTotal(computed.get(), end.x, end.y, index, value), 0);
      EXPECT_EQ(value, next.timeToDestination + item.nodeTime);
      // Halfway along, the value is about the average of both ends, within 1 s.
      ASSERT_EQ(solver->interpolateItemTotal(computed.get(), middle.x, middle.y, index, value), 0);
      EXPECT_NEAR(value, (item.timeToDestination + next.timeToDestination + item.nodeTime) / 2.0,
                  1.0);
    }
    int32_t value = 0;
    // A null route, index -1 and an index equal to the item count each return 10.
    EXPECT_EQ(solver->interpolateItemTotal(nullptr, 0, 0, 0, value), 10);
    EXPECT_EQ(solver->interpolateItemTotal(computed.get(), 0, 0, -1, value), 10);
    EXPECT_EQ(solver->interpolateItemTotal(computed.get(), 0, 0,
                                           static_cast<int32_t>(computed->items.size()), value),
              10);
  }
  EXPECT_EQ(directions, (std::set<int32_t>{0, 1}));
}

TEST_F(RouteReconstructionTest, CrossingArgumentsOutsideTheRouteAreRefused) {
  const std::unique_ptr<CRoute> computed = route(
      kRouteModeCarFastest, id(junction(1, 0), junction(1, 1)), id(junction(1, 3), junction(1, 4)));
  // A null route, an empty route, index -1 and an index equal to the item count are each refused.
  EXPECT_EQ(solver->fillCrossings(nullptr, 0, -1), eINVALID_PARAMS);
  CRoute empty(0, "");
  EXPECT_EQ(solver->fillCrossings(&empty, 0, -1), eINVALID_PARAMS);
  EXPECT_EQ(solver->fillCrossings(computed.get(), -1, -1), eINVALID_PARAMS);
  EXPECT_EQ(solver->fillCrossings(computed.get(), static_cast<int32_t>(computed->items.size()), -1),
            eINVALID_PARAMS);

  // A copy of item 1, so the route is left unchanged.
  RouteItem item = *computed->items[1];
  SSegmentForRoutingMatching either = solver->startMatch;
  // A direction of 3 is refused.
  either.direction = 3;
  EXPECT_EQ(solver->addMatchCrossroad(item, either, true), eINVALID_PARAMS);
  // A match on another segment than the item's.
  EXPECT_EQ(solver->addMatchCrossroad(item, solver->startMatch, true), eINVALID_PARAMS);
}

}  // namespace
