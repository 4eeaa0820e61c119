// The harbour drive replayed through the matcher while it follows the route of the drive's own
// path: the route state along it, the via point at its middle, the positions moved ahead for
// the fixes' lag, the destination, and the routes taken over before and after it; and a route
// the manager computes on board between the drive's ends, matched onto where it shares the path.

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "tests/shared/vxcc/positioning/acceptance/FollowedReplay.h"

namespace {

using namespace followed_replay;
using following_calls::calls;

constexpr int32_t kViaId = 7;

class RouteFollowingMonacoTest : public FollowedReplayTest {
 protected:
  std::shared_ptr<CRoute> harbourRoute(std::vector<DriveRouteVia> vias) {
    std::string error;
    DriveRouteOptions options;
    options.folderRoot = routeFolder.path();
    options.vias = std::move(vias);
    std::shared_ptr<CRoute> route = makeDriveRoute(drivePrefix("harbour"), options, error);
    EXPECT_NE(route, nullptr) << error;
    return route;
  }
};

TEST_F(RouteFollowingMonacoTest, TheHarbourDriveFollowsItsRouteToTheDestination) {
  DriveTruth harbour;
  ASSERT_TRUE(readDriveTruth("harbour", harbour));
  const std::vector<DrivePathSegment>& path = harbour.path;
  const std::map<int64_t, GpsPosition>& truthAt = harbour.at;
  const std::shared_ptr<CRoute> route = harbourRoute({{path.size() / 2, kViaId}});
  ASSERT_NE(route, nullptr);
  const auto lastItem = static_cast<int32_t>(route->items.size()) - 1;
  current_advice::set(current_advice::ahead(200, lastItem));
  ASSERT_TRUE(navigate("harbour", route));
  ASSERT_TRUE(replayEnds());

  EXPECT_EQ(log.count("Changing route object"), 1u);
  EXPECT_EQ(calls(), (std::vector<following_calls::Call>{{kViaPointAreaEnteredSlot, kViaId},
                                                         {kViaPointReachedSlot, kViaId},
                                                         {kViaPointAreaExitedSlot, kViaId}}));

  const std::vector<Followed> states = followed();
  ASSERT_GT(states.size(), truthAt.size() / 2);
  int32_t lastItemIndex = 0;
  double lastDistance = std::numeric_limits<double>::max();
  int32_t lastViaDistance = std::numeric_limits<int32_t>::max();
  bool viaReached = false;
  for (const Followed& followedState : states) {
    const VXRouteState& state = followedState.state;
    EXPECT_EQ(followedState.routeId, route->uniqueId);
    EXPECT_DOUBLE_EQ(state.signpostProgress, 0.6);
    EXPECT_LE(state.distanceToDestination, lastDistance + 15.0);
    lastDistance = state.distanceToDestination;
    EXPECT_GE(followedState.itemIndex, lastItemIndex);
    lastItemIndex = followedState.itemIndex;
    if (!viaReached && !state.viaPoints.empty()) {
      EXPECT_EQ(state.viaPoints[0].id, kViaId);
      EXPECT_LE(state.viaPoints[0].distanceTo, lastViaDistance);
      lastViaDistance = state.viaPoints[0].distanceTo;
    }
    viaReached = viaReached || state.viaPoints.empty();
  }
  EXPECT_TRUE(viaReached);
  EXPECT_LT(lastDistance, 50.0);

  // Positions moved ahead along the route for the fix's lag, (12.5 + v) m: exactly ahead of
  // the fix's own foot on the route, and ahead of where the car truly was at the fix's time
  // within the fixes' noise along the route. Away from the destination (the walk stops on
  // the advice's item at the route's end) and after the navigation's first position, which
  // is not moved.
  std::size_t truthItem = 0;
  std::size_t fixItem = 0;
  int checked = 0;
  int nearFix = 0;
  int nearTruth = 0;
  double worstFromTruth = 0.0;
  const std::vector<Shown> positions = shown();
  for (std::size_t i = 1; i < positions.size(); ++i) {
    const Shown& step = positions[i];
    const auto found = truthAt.find(step.fixTime);
    if (step.routeId != route->uniqueId || found == truthAt.end()) {
      continue;
    }
    const RoutePlace truePlace = placeOnRoute(*route, worldOf(found->second), truthItem);
    truthItem = truePlace.item;
    const RoutePlace fixPlace = placeOnRoute(*route, worldOf(step.fix), fixItem);
    fixItem = fixPlace.item;
    GpsPosition moved;
    moved.latitude = step.position.latitude;
    moved.longitude = step.position.longitude;
    const RoutePlace place = placeOnRoute(*route, worldOf(moved), std::min(truthItem, fixItem));
    const double lag = 12.5 + step.position.speed;
    if (truePlace.remainingMetres < 3 * lag || place.item + 2 >= route->items.size()) {
      continue;
    }
    ++checked;
    EXPECT_LT(place.distance, 3.0f) << "on the route at " << step.fixTime;
    nearFix += std::abs(fixPlace.remainingMetres - place.remainingMetres - lag) <= 6.0 ? 1 : 0;
    const double fromTruth = std::abs(truePlace.remainingMetres - place.remainingMetres - lag);
    nearTruth += fromTruth <= 6.0 ? 1 : 0;
    worstFromTruth = std::max(worstFromTruth, fromTruth);
  }
  ASSERT_GT(checked, 100);
  std::printf(
      "moved (12.5 + v) m ahead within 6 m: of the fix's foot %d, of the true position %d, of %d "
      "(worst from the true position %.1f m)\n",
      nearFix, nearTruth, checked, worstFromTruth);
  // At bends the fix's own foot may lie on another item than the matched one.
  EXPECT_GE(nearFix, checked * 95 / 100);
  EXPECT_GE(nearTruth, checked * 3 / 4);

  // The destination: reported once, then free drive on the drive again without the route.
  calls().clear();
  currentAdvisor()->destinationReached = true;
  ASSERT_TRUE(eventually([] { return !calls().empty(); }));
  const std::size_t statesAtDestination = followed().size();
  const std::size_t shownAtDestination = shown().size();
  const std::size_t freeBefore = [] {
    std::lock_guard guard(records().mutex);
    return records().freeDrive.size();
  }();
  ASSERT_TRUE(matcher->startPositionReplay(drivePrefix("harbour") + ".log"));
  ASSERT_TRUE(replayEnds());
  EXPECT_EQ(calls(), (std::vector<following_calls::Call>{{kDestinationReachedSlot, 0}}));
  EXPECT_EQ(followed().size(), statesAtDestination) << "the reached route is not taken again";
  const std::vector<Shown> again = shown();
  ASSERT_GT(again.size(), shownAtDestination);
  for (std::size_t i = shownAtDestination; i < again.size(); ++i) {
    EXPECT_EQ(again[i].routeId, -1) << again[i].fixTime;
  }
  {
    std::lock_guard guard(records().mutex);
    const auto named =
        std::count_if(records().freeDrive.begin() + static_cast<std::ptrdiff_t>(freeBefore),
                      records().freeDrive.end(), [](const VXFreedriveState& state) {
                        return state.countryCode == "MC" && state.streetType != 0;
                      });
    EXPECT_GT(named, static_cast<std::ptrdiff_t>(truthAt.size() / 2));
  }
  // A new route is taken.
  const std::shared_ptr<CRoute> next = harbourRoute({});
  ASSERT_NE(next, nullptr);
  publishDriveRoute(*manager, next);
  EXPECT_TRUE(eventually([&] {
    std::lock_guard held(matcher->matcherLock());
    return followedRouteId(*matcher) == next->uniqueId;
  }));
}

// The manager computes routes on board over the Monaco map with the kit's routing files.
class ComputedRouteMonacoTest : public FollowedReplayTest {
 protected:
  void SetUp() override {
    routingFiles = YPK_BUILT_ROUTING;
    FollowedReplayTest::SetUp();
  }

  // The car-shortest route the manager computes on board and offers for following.
  std::shared_ptr<CRoute> computeCarShortest(MercatorPosition from, MercatorPosition to) {
    SRouteManagerInput input;
    input.connectionMode = 1;
    input.routeProfile.fromRouteMode(kRouteModeCarShortest);
    input.computeFlags =
        static_cast<int32_t>(CRoute::kMercatorPointsContent | CRoute::kItemsContent);
    input.startMercator = {from.x, from.y};
    input.destinationMercator = {to.x, to.y};
    input.startGeo = inputGeoOf(input.startMercator);
    input.destinationGeo = inputGeoOf(input.destinationMercator);
    manager->startNewComputation(input);
    std::shared_ptr<CRoute> route;
    eventually([&] { return (route = manager->tryReadFollowableRoute()) != nullptr; },
               std::chrono::seconds(60));
    return route;
  }
};

// The route's item nearest to the point, over all items.
RoutePlace nearestItem(const CRoute& route, MercatorPosition point) {
  RoutePlace nearest{0, std::numeric_limits<float>::max(), 0.0};
  for (std::size_t first = 0; first < route.items.size(); ++first) {
    const RoutePlace place = placeOnRoute(route, point, first);
    if (place.distance < nearest.distance) {
      nearest = place;
    }
  }
  return nearest;
}

TEST_F(ComputedRouteMonacoTest, TheHarbourDriveIsMatchedOntoACarShortestRouteWhereItSharesThePath) {
  DriveTruth harbour;
  ASSERT_TRUE(readDriveTruth("harbour", harbour));
  const std::vector<DrivePathSegment>& path = harbour.path;
  const std::map<int64_t, GpsPosition>& truthAt = harbour.at;
  std::string error;
  MercatorPosition first;
  MercatorPosition last;
  ASSERT_TRUE(readDriveEnds(drivePrefix("harbour") + ".truth.log", first, last, error)) << error;
  const std::shared_ptr<CRoute> route = computeCarShortest(first, last);
  ASSERT_NE(route, nullptr) << "no route computed, route state " << manager->routeState();
  ASSERT_EQ(route->input.routeProfile.profile, kProfileCarShortest);
  ASSERT_FALSE(route->items.empty());

  std::set<std::pair<int32_t, int32_t>> pathSegments;
  for (const DrivePathSegment& segment : path) {
    pathSegments.emplace(segment.tileId, segment.segmentIndex << 1 | (segment.forward ? 1 : 0));
  }
  std::vector<bool> shared;
  for (const auto& item : route->items) {
    shared.push_back(pathSegments.contains({item->tileId, item->segDir}));
  }
  const auto sharedItems = std::count(shared.begin(), shared.end(), true);
  ASSERT_GT(sharedItems, 0) << "the route shares no segment with the drive's path";

  const auto lastItem = static_cast<int32_t>(route->items.size()) - 1;
  current_advice::set(current_advice::ahead(200, lastItem));
  ASSERT_TRUE(navigate("harbour", nullptr));
  ASSERT_TRUE(replayEnds());

  // A standing step between the navigation's start and its first fix may take the route
  // already; the navigation's first update drops it. From then on it is taken once.
  const std::string text = log.text();
  const std::size_t started = text.find("Starting navigation");
  ASSERT_NE(started, std::string::npos);
  const std::string needle = "Changing route object";
  std::size_t takenAfterStart = 0;
  for (std::size_t at = text.find(needle, started); at != std::string::npos;
       at = text.find(needle, at + 1)) {
    ++takenAfterStart;
  }
  EXPECT_EQ(takenAfterStart, 1u);
  const std::vector<Followed> states = followed();
  ASSERT_FALSE(states.empty());
  int32_t lastItemIndex = 0;
  for (const Followed& followedState : states) {
    EXPECT_EQ(followedState.routeId, route->uniqueId);
    EXPECT_GE(followedState.itemIndex, lastItemIndex);
    lastItemIndex = followedState.itemIndex;
  }

  // Where the car truly was on a shared item at a fix's time, the fix is matched onto that
  // item or, across an item's end, onto its neighbour.
  int onShared = 0;
  int matchedOnto = 0;
  const std::vector<Shown> positions = shown();
  for (const Shown& step : positions) {
    const auto found = truthAt.find(step.fixTime);
    if (found == truthAt.end()) {
      continue;
    }
    const RoutePlace truePlace = nearestItem(*route, worldOf(found->second));
    if (truePlace.distance > 1.0f || !shared[truePlace.item]) {
      continue;
    }
    ++onShared;
    const auto item = static_cast<std::size_t>(step.itemIndex);
    matchedOnto += step.routeId == route->uniqueId && item + 1 >= truePlace.item &&
                           item <= truePlace.item + 1 && shared[item]
                       ? 1
                       : 0;
  }
  std::printf(
      "car-shortest route %.0f m, %zu items, %td shared with the drive's path; fixes on shared "
      "items %d of %zu shown, matched onto them %d\n",
      static_cast<double>(route->routeLength), route->items.size(), sharedItems, onShared,
      positions.size(), matchedOnto);
  ASSERT_GT(onShared, 0);
  EXPECT_GE(matchedOnto, onShared * 95 / 100);
}

}  // namespace
