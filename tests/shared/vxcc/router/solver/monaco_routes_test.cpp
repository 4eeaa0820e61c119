// Routes across the compiled Monaco: the benchmark's trips and the demo's, by car (fastest and
// shortest), on foot and by bicycle (fast and eco, over slopes), each there and back. Every
// route is checked against the routing map and the road tiles it was built from.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/demo/RouteDemo.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/elevation/ElevationManager.h"
#include "shared/vxcc/data/formats/RoadAttributeTable.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/router/vocabulary/RouteStatus.h"
#include "tests/shared/vxcc/router/solver/MonacoTrips.h"

namespace {

using monaco_solver::Place;
using monaco_solver::Trip;

// Attribute flag bit 0: the road may only be driven along its stored direction.
constexpr uint16_t kOneWayFlag = 0x1;
// Route ends lie this close to a car road.
constexpr double kNearRoadMetres = 30;
constexpr double kLengthToleranceMetres = 1;

struct Mode {
  int32_t routeMode;
  bool slopes;
};
constexpr Mode kModes[] = {{kRouteModeCarFastest, false},
                           {kRouteModeCarShortest, false},
                           {kRouteModePedestrian, false},
                           {kRouteModeBicycleFast25, true},
                           {kRouteModeBicycleEco25, true}};

std::vector<Trip> allTrips() {
  std::vector<Trip> trips(std::begin(monaco_solver::kTrips), std::end(monaco_solver::kTrips));
  trips.push_back({"the demo route",
                   {kDemoRouteStart.longitude, kDemoRouteStart.latitude},
                   {kDemoRouteDestination.longitude, kDemoRouteDestination.latitude}});
  return trips;
}

const RoutingSegment& segmentOf(uint32_t directedId) {
  return CRoutingMap::tables().tileSegments[RoutingSegmentId::tileOfDirected(directedId)]
                                           [RoutingSegmentId::indexOfDirected(directedId)];
}

uint32_t exitNode(uint32_t directedId) {
  const RoutingSegment& segment = segmentOf(directedId);
  return (directedId & 1) != 0 ? segment.endNode() : segment.startNode();
}

uint32_t entryNode(uint32_t directedId) {
  const RoutingSegment& segment = segmentOf(directedId);
  return (directedId & 1) != 0 ? segment.startNode() : segment.endNode();
}

uint32_t globalId(const RouteElement& element) {
  return static_cast<uint32_t>(element.globalSegmentId());
}

double polylineMetres(const std::vector<MercatorPosition>& points) {
  double metres = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    metres += greatCircleMetres(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
  }
  return metres;
}

class MonacoRoutes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { solver_ = monaco_solver::monaco().makeSolver(); }
  static void TearDownTestSuite() {
    if (solver_->routingMap) {
      solver_->routingMap->releaseMemory();
    }
    solver_.reset();
  }

  // Everything a route of the trip in the mode must be, with the solver still set up for it.
  void checkRoute(const CRoute& route) {
    RouteSolver& solver = *solver_;
    const RoadAttributeTable attributes = monaco_solver::monaco().access->getAttributes(0);
    const bool car = isCarProfile(route.input.routeProfile.profile);
    ASSERT_FALSE(route.elements.empty());
    ASSERT_FALSE(route.items.empty());

    std::set<std::string> crossed;
    for (std::size_t i = 0; i < route.elements.size(); ++i) {
      const uint32_t id = globalId(route.elements[i]);
      const RoutingSegment& segment = segmentOf(id);
      crossed.insert(CRoutingMap::tables().countryCodes[segment.countryByte()]);
      if (car && attributes.contains(segment.roadType())) {
        EXPECT_FALSE((attributes.flags(segment.roadType()) & kOneWayFlag) != 0 && (id & 1) == 0)
            << "element " << i << " drives a one-way road backwards";
      }
      if (i == 0) {
        continue;
      }
      const uint32_t previous = globalId(route.elements[i - 1]);
      const uint32_t node = exitNode(previous);
      EXPECT_EQ(entryNode(id), node) << "element " << i;
      for (const uint32_t tile :
           {RoutingSegmentId::tileOfDirected(previous), RoutingSegmentId::tileOfDirected(id)}) {
        EXPECT_FALSE(solver.turnForbidden(node, tile, previous, id))
            << "elements " << i - 1 << " and " << i << " break a restriction of tile " << tile;
      }
    }
    const std::set<std::string> listed(route.countryCodes.begin(), route.countryCodes.end());
    EXPECT_EQ(listed, crossed);

    // Each segment's stored length is its polyline's, truncated to whole map units: the
    // route is as long as its items' polylines, less at most a unit per element.
    double geometry = 0;
    for (std::size_t i = 0; i < route.items.size(); ++i) {
      const RouteItem& item = *route.items[i];
      geometry += polylineMetres(item.points);
      if (i > 0) {
        EXPECT_LE(item.distanceToDestination, route.items[i - 1]->distanceToDestination) << i;
        EXPECT_LE(item.timeToDestination, route.items[i - 1]->timeToDestination) << i;
      }
    }
    const double metresPerUnit = greatCircleMetres(0, route.destinationY, 1, route.destinationY);
    const double truncation = static_cast<double>(route.elements.size()) * metresPerUnit;
    EXPECT_LE(route.routeLength, geometry + kLengthToleranceMetres);
    EXPECT_GE(route.routeLength, geometry - kLengthToleranceMetres - truncation);
    // What remains of the route from each item's start: the whole route at the first, the
    // last item's own piece at the last, which ends the route.
    const RouteItem& first = *route.items.front();
    EXPECT_NEAR(first.distanceToDestination, route.routeLength, kLengthToleranceMetres);
    EXPECT_NEAR(first.timeToDestination, route.duration, 1.0);
    const RouteItem& last = *route.items.back();
    const double lastPiece = polylineMetres(last.points);
    EXPECT_GE(last.distanceToDestination, 0);
    EXPECT_LE(last.distanceToDestination, lastPiece + kLengthToleranceMetres);
    EXPECT_GE(last.timeToDestination, 0);
    EXPECT_TRUE(last.isLegEnd());
    EXPECT_TRUE(last.isDestination());

    // Heights as the elevation tiles give them; -1000 only while a tile is missing, and then
    // its id is queued.
    ElevationManager& elevation = monaco_solver::monaco().access->elevationManager();
    ASSERT_FALSE(route.gpsPoints.empty());
    for (const RouteGpsPoint& point : route.gpsPoints) {
      const vec2<double> at = gpsToMercator(point.longitude, point.latitude);
      const uint32_t tile = ElevationManager::tileIdAt(
          static_cast<int32_t>(at.x), static_cast<int32_t>(at.y), ElevationManager::kQueryLevel);
      if (point.elevation == ElevationManager::kMissingHeight) {
        EXPECT_TRUE(route.missingElevationTiles.count(static_cast<int32_t>(tile)) != 0 ||
                    solver.missingElevationTiles.count(static_cast<int32_t>(tile)) != 0);
        continue;
      }
      const float height = elevation.getElevationRaw(at.x, at.y, ElevationManager::kQueryLevel,
                                                     RouteSolver::kRouterComponent, false);
      EXPECT_NEAR(point.elevation, std::trunc(height), 1.0)
          << point.longitude << ", " << point.latitude;
    }
  }

  static std::unique_ptr<RouteSolver> solver_;
};

std::unique_ptr<RouteSolver> MonacoRoutes::solver_;

TEST_F(MonacoRoutes, EveryTripEndLiesNearACarRoad) {
  RouteSolver& solver = *solver_;
  SRouteSolverInput input;
  input.routeProfile.fromRouteMode(kRouteModeCarFastest);
  ASSERT_EQ(solver.SetRouteMode(input, nullptr, false), eSUCCESS);
  for (const Trip& trip : allTrips()) {
    for (const Place& place : {trip.start, trip.destination}) {
      const std::array<int32_t, 2> at = place.mercator();
      SSegmentForRoutingMatching match;
      ASSERT_TRUE(solver.matchPosition(at[0], at[1], -1, 12000.0f, input.routeProfile, match, 5))
          << trip.name;
      EXPECT_LT(greatCircleMetres(at[0], at[1], match.projected.x, match.projected.y),
                kNearRoadMetres)
          << trip.name << " at " << place.latitude << ", " << place.longitude;
    }
  }
}

TEST_F(MonacoRoutes, RoutesThereAndBackFollowTheRoadsRules) {
  std::set<std::string> countriesOfLongestTrip;
  for (const Trip& trip : allTrips()) {
    for (const Mode& mode : kModes) {
      for (const bool back : {false, true}) {
        SCOPED_TRACE(std::string(trip.name) + (back ? " (back)" : "") + " by " +
                     getRouteModeName(mode.routeMode));
        CRoute route(0, "");
        const SRouteSolverInput input = monaco_solver::tripInput(
            back ? trip.destination : trip.start, back ? trip.start : trip.destination,
            mode.routeMode, mode.slopes);
        const RouteStatus status = solver_->RouteOnboard(input, route, false);
        EXPECT_EQ(status, eSUCCESS) << getRouteStatusName(status);
        if (status != eSUCCESS) {
          continue;
        }
        checkRoute(route);
        if (std::string(trip.name) == monaco_solver::kTrips[5].name) {
          countriesOfLongestTrip.insert(route.countryCodes.begin(), route.countryCodes.end());
        }
      }
    }
  }
  // From Cap-d'Ail through Monaco to Roquebrune-Cap-Martin.
  EXPECT_EQ(countriesOfLongestTrip, (std::set<std::string>{"FR", "MC"}));
}

}  // namespace
