// The location update with the worker running: device fixes beside hand-drawn roads are
// matched onto them, reported as free-drive state, followed along a route and reported as
// route state, and a route left for a side road is given up for a reroute.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/positioning/following/VXRouteState.h"
#include "shared/vxcc/positioning/records/VXFreedriveState.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/positioning/records/VXMatchedPositionCallback.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/route/RouteSegment.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/positioning/following/HandRoute.h"
#include "tests/shared/vxcc/positioning/matching/MatcherLog.h"
#include "tests/support/Eventually.h"

namespace {

struct Reports {
  std::mutex mutex;
  std::vector<VXMatchedPositionRecord> matched;
  std::vector<VXFreedriveState> freeDrive;
  std::vector<VXRouteState> routeStates;
  // The fix each matched position came from, read from the matcher the test drives.
  const MapMatcher* matcher = nullptr;
  std::vector<std::pair<double, double>> sourceFixes;
};

Reports& reports() {
  static Reports instance;
  return instance;
}

void onMatched(const VXMatchedPositionRecord& position) {
  std::lock_guard guard(reports().mutex);
  reports().matched.push_back(position);
  // Published from within the update, which holds the matcher's lock for its raw position.
  if (reports().matcher != nullptr) {
    const GpsPosition& raw = reports().matcher->rawPosition;
    reports().sourceFixes.emplace_back(raw.latitude, raw.longitude);
  }
}

void onFreeDrive(const VXFreedriveState& state) {
  std::lock_guard guard(reports().mutex);
  reports().freeDrive.push_back(state);
}

void onRouteState(const VXRouteState& state) {
  std::lock_guard guard(reports().mutex);
  reports().routeStates.push_back(state);
}

// The accuracy, in metres, of the positions dead reckoning shows in a tunnel.
constexpr double kDeadReckonedAccuracy = 666.0;
// This many metres north of the road the fixes lie (about 5.5 m).
constexpr double kNorthOffset = 0.00005;
constexpr int16_t kMonaco = 137;
constexpr uint8_t kSpeedByte = 50;
constexpr int16_t kRoadType = 3;
constexpr std::size_t kItems = 8;
// The side road leaves the parallel northwards at the end of item kJunctionItem.
constexpr std::size_t kJunctionItem = 3;
constexpr int32_t kSideRoad = 50;

SegmentForMatching roadOfItem(std::size_t i) {
  return hand_route::roadOfItem(i, kRoadType, kSpeedByte, kMonaco);
}

// A road going north from the junction node.
SegmentForMatching sideRoad() {
  SegmentForMatching road = roadOfItem(0);
  road.segmentIndex = kSideRoad;
  road.nodeA = kJunctionItem + 2;
  road.nodeB = 1000;
  const double longitude =
      hand_route::kStartLongitude + hand_route::kItemDegrees * (kJunctionItem + 1);
  road.points = {hand_route::mercatorAt(longitude),
                 hand_route::mercatorAt(longitude, hand_route::kLatitude + 0.002)};
  road.pieceHeadings = {0.0, -1.0};
  road.lengthMetres = 222.0;
  return road;
}

class MatcherUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard guard(reports().mutex);
      reports().matched.clear();
      reports().freeDrive.clear();
      reports().routeStates.clear();
      reports().sourceFixes.clear();
      reports().matcher = &matcher;
    }
    VXCallbackRegistry& registry = VXCallbackRegistry::instance();
    registry.set(kMatchedPositionSlot, &onMatched);
    registry.set(kFreedriveStateSlot, &onFreeDrive);
    registry.set(kRouteStateSlot, &onRouteState);
    ASSERT_TRUE(matcher.selectPositioner(MapMatcher::kRealSource));
    std::vector<SegmentForMatching> roads;
    for (std::size_t i = 0; i < kItems; ++i) {
      roads.push_back(roadOfItem(i));
    }
    roads.push_back(sideRoad());
    // As a buffering around the drive would leave them (there is no map data).
    std::lock_guard guard(matcher.matcherLock());
    matcher.segmentMatcher().replaceCandidates(std::move(roads), {});
    GpsPosition centre;
    placeAt(centre, hand_route::kLatitude, hand_route::kStartLongitude + 0.002);
    matcher.segmentMatcher().bufferCentre = centre;
  }
  void TearDown() override {
    matcher.shutdown();
    VXCallbackRegistry::instance().clearAll();
    std::lock_guard guard(reports().mutex);
    reports().matcher = nullptr;
  }

  std::size_t matchedCount() {
    std::lock_guard guard(reports().mutex);
    return reports().matched.size();
  }
  // Reports a fix and waits until the update that took it published its matched position. A
  // count alone is not enough: a route taken over reprocesses the last fix and publishes too,
  // and the next fix reported before the worker took this one would replace it unseen. Inside
  // a tunnel fixes only count towards leaving it: the dead reckoning publishes instead.
  bool drive(double latitude, double longitude, double course) {
    const std::size_t before = matchedCount();
    matcher.realPositioner().reportPosition(latitude, longitude, course, 10.0, 5.0);
    return eventually([&] {
      std::lock_guard guard(reports().mutex);
      const auto& fixes = reports().sourceFixes;
      const auto& matched = reports().matched;
      const auto since = static_cast<std::ptrdiff_t>(before);
      return std::find(fixes.begin() + since, fixes.end(), std::make_pair(latitude, longitude)) !=
                 fixes.end() ||
             std::any_of(matched.begin() + since, matched.end(),
                         [](const VXMatchedPositionRecord& position) {
                           return position.accuracy == kDeadReckonedAccuracy;
                         });
    });
  }
  // A navigation starts afresh with the first fix, and forgets the filter's fixes for it: the
  // next fix then fills the filter in the step and the update finds it the same position.
  bool startNavigation() {
    matcher.setNavigationMode(MapMatcher::kRealGpsNavigation);
    if (!driveEast(0)) {
      return false;
    }
    matcher.realPositioner().reportPosition(hand_route::kLatitude + kNorthOffset,
                                            hand_route::kStartLongitude + 0.0002 + 0.00015, 90.0,
                                            10.0, 5.0);
    return eventually([&] {
      std::lock_guard guard(matcher.fixFilter().mutex());
      return !matcher.fixFilter().recentPositions.empty();
    });
  }
  bool driveEast(std::size_t fix) {
    return drive(hand_route::kLatitude + kNorthOffset,
                 hand_route::kStartLongitude + 0.0002 + 0.00015 * fix, 90.0);
  }
  // A fix 2 m east of the leg going north from the end of the first road, heading north.
  bool upTheLeg(double northMetres) {
    const double legLongitude = hand_route::kStartLongitude + hand_route::kItemDegrees;
    return drive(hand_route::kLatitude + northMetres / 111200.0, legLongitude + 0.00002, 0.0);
  }
  // The current advice's picture after the last location update.
  std::string picture() {
    std::lock_guard guard(matcher.matcherLock());
    return matcher.routeFollower().routeState().currentAdvice.visualAdviceFile;
  }

  MatcherUpdateTest() = default;
  // A matcher that takes its routes from the manager.
  explicit MatcherUpdateTest(RouteManager* routes)
      : matcher{nullptr, routes, VxRouterInitParameters{}, false} {}

  MapMatcher matcher{nullptr, nullptr, VxRouterInitParameters{}, false};
};

TEST_F(MatcherUpdateTest, FixesBesideARoadAreMatchedOntoItAndReportedAsFreeDrive) {
  ASSERT_TRUE(startNavigation());
  for (std::size_t fix = 2; fix < 6; ++fix) {
    ASSERT_TRUE(driveEast(fix)) << fix;
  }
  // Each update reports its free-drive state after its matched position.
  const auto filledStates = [] {
    std::lock_guard guard(reports().mutex);
    return std::count_if(reports().freeDrive.begin(), reports().freeDrive.end(),
                         [](const VXFreedriveState& state) { return state.streetType != 0; });
  };
  ASSERT_TRUE(eventually([&] { return filledStates() >= 5; }));
  std::lock_guard guard(reports().mutex);
  for (const VXMatchedPositionRecord& position : reports().matched) {
    EXPECT_NEAR(position.latitude, hand_route::kLatitude, 0.000005) << "on the road, not 5 m off";
  }
  // One state per update, and more while the speed clock lowers the speed between fixes: those
  // repeat the last state, empty before the first update.
  const std::vector<VXFreedriveState>& states = reports().freeDrive;
  const auto first = std::find_if(states.begin(), states.end(),
                                  [](const VXFreedriveState& state) { return state.streetType != 0; });
  ASSERT_GE(states.end() - first, static_cast<std::ptrdiff_t>(reports().matched.size()));
  const float limit = currentAdvisor()->getSegmentSpeedLimitKmh(roadOfItem(0));
  ASSERT_GT(limit, 0.0f);
  for (const VXFreedriveState& state : std::vector<VXFreedriveState>(first, states.end())) {
    EXPECT_EQ(state.countryCode, "MC");
    EXPECT_EQ(state.streetType, kRoadType);
    EXPECT_DOUBLE_EQ(state.speedLimit, limit / 3.6);
    EXPECT_TRUE(state.streetName.empty()) << "no map data to read names from";
  }
  EXPECT_TRUE(reports().routeStates.empty());
  EXPECT_EQ(matcher.currentSpeedLimit(), static_cast<int16_t>(limit)) << "km/h, as on a route";
}

TEST_F(MatcherUpdateTest, WithoutMatchingTheFixIsShownAsGiven) {
  matcher.setNavigationMode(MapMatcher::kRealGpsNavigation);
  matcher.setMatchedMode(false);
  ASSERT_TRUE(driveEast(0));
  std::lock_guard guard(reports().mutex);
  EXPECT_DOUBLE_EQ(reports().matched.back().latitude, hand_route::kLatitude + kNorthOffset);
  for (const VXFreedriveState& state : reports().freeDrive) {
    EXPECT_EQ(state.streetType, 0) << "no road is known without matching";
  }
}

TEST_F(MatcherUpdateTest, AFollowedRouteIsReportedAsRouteStateUntilItIsLeft) {
  ASSERT_TRUE(startNavigation());
  const std::shared_ptr<CRoute> route = hand_route::straight(1, kItems);
  {
    // The fresh navigation's first update forgot any route; follow this one from now.
    std::lock_guard guard(matcher.matcherLock());
    matcher.routeFollower().takeRoute(route);
  }
  std::size_t freeStates = 0;
  {
    std::lock_guard guard(reports().mutex);
    freeStates = reports().freeDrive.size();
  }
  // Up to the junction at the end of item 3 (about 193 m from the start).
  for (std::size_t fix = 2; fix < 10; ++fix) {
    ASSERT_TRUE(driveEast(fix)) << fix;
  }
  int32_t lastIndex = -1;
  {
    std::lock_guard guard(matcher.matcherLock());
    EXPECT_EQ(matcher.matchedPosition.routeItem, route->items[2]) << "about 112 m from the start";
    EXPECT_FALSE(matcher.routeFollower().reroutePending);
    lastIndex = matcher.routeFollower().currentItemIndex;
  }
  // Each update reports its route state after its matched position.
  EXPECT_TRUE(eventually([] {
    std::lock_guard guard(reports().mutex);
    return reports().routeStates.size() >= 8;
  }));
  {
    std::lock_guard guard(reports().mutex);
    EXPECT_EQ(reports().freeDrive.size(), freeStates) << "no free drive while following";
    EXPECT_GE(reports().routeStates.size(), 8u) << "one route state per update";
  }
  EXPECT_GE(lastIndex, 2);

  // North up the side road: the third miss leaves the route and asks for another.
  const double junction =
      hand_route::kStartLongitude + hand_route::kItemDegrees * (kJunctionItem + 1) + 0.00004;
  for (int32_t fix = 1; fix <= 2; ++fix) {
    // A miss near the route shows no position.
    matcher.realPositioner().reportPosition(hand_route::kLatitude + 0.0002 * fix, junction, 0.0,
                                            10.0, 5.0);
    ASSERT_TRUE(eventually([&] {
      std::lock_guard guard(matcher.matcherLock());
      return matcher.routeFollower().routeMissCount() == fix;
    })) << fix;
    std::lock_guard guard(matcher.matcherLock());
    EXPECT_FALSE(matcher.routeFollower().reroutePending) << fix;
  }
  ASSERT_TRUE(drive(hand_route::kLatitude + 0.0006, junction, 0.0));
  std::lock_guard guard(matcher.matcherLock());
  EXPECT_TRUE(matcher.routeFollower().reroutePending);
  EXPECT_EQ(matcher.routeFollower().lastLeftRouteId(), route->uniqueId);
  EXPECT_EQ(matcher.matchedPosition.segmentIndex, kSideRoad) << "matched to the side road";
}

// Item 2's road is a tunnel. Near its mouth the steps without a good fix count towards it (back
// to back, steps without a fix come at once), the tunnel is entered and the position is
// carried through it by dead reckoning: shown with accuracy 666 on the tunnel's road.
TEST_F(MatcherUpdateTest, NearATunnelMouthTheStepsEnterItAndDeadReckonThrough) {
  {
    std::vector<SegmentForMatching> roads;
    for (std::size_t i = 0; i < kItems; ++i) {
      roads.push_back(roadOfItem(i));
      roads.back().inTunnel = i == 2;
    }
    std::lock_guard guard(matcher.matcherLock());
    matcher.segmentMatcher().replaceCandidates(std::move(roads), {});
  }
  ASSERT_TRUE(startNavigation());
  const auto reckoned = [&] {
    std::vector<VXMatchedPositionRecord> found;
    std::lock_guard guard(reports().mutex);
    for (const VXMatchedPositionRecord& position : reports().matched) {
      if (position.accuracy == kDeadReckonedAccuracy) {
        found.push_back(position);
      }
    }
    return found;
  };
  // Good fixes up to the tunnel's mouth (item 2 starts about 97 m from the start), until the
  // position is carried on by dead reckoning.
  for (std::size_t fix = 2; fix < 8 && reckoned().empty(); ++fix) {
    ASSERT_TRUE(driveEast(fix)) << fix;
  }
  const SegmentForMatching tunnel = roadOfItem(2);
  const double west = mercatorToGPS(tunnel.points[0].x, tunnel.points[0].y).x;
  const double east = mercatorToGPS(tunnel.points[1].x, tunnel.points[1].y).x;
  ASSERT_TRUE(eventually([&] { return reckoned().size() >= 3; }));
  for (const VXMatchedPositionRecord& position : reckoned()) {
    EXPECT_NEAR(position.latitude, hand_route::kLatitude, 0.000005);
    EXPECT_GE(position.longitude, west - 0.000001);
    EXPECT_LE(position.longitude, east + 0.000001);
  }
}

// A route's last item is a leg off the roads, northwards from the end of its road. A fix beside
// the leg matches it: the matched position lies on the leg, heads along it and carries the leg.
TEST_F(MatcherUpdateTest, AFixBesideAnOffRoadLegIsPlacedOnTheLeg) {
  ASSERT_TRUE(startNavigation());
  const std::shared_ptr<CRoute> route = hand_route::straight(1, 1);
  const double legLongitude = hand_route::kStartLongitude + hand_route::kItemDegrees;
  auto leg = std::make_shared<RouteItem>(hand_route::kTile, -1);
  leg->index = 1;
  leg->points = {hand_route::mercatorAt(legLongitude),
                 hand_route::mercatorAt(legLongitude, hand_route::kLatitude + 0.003)};
  route->items.push_back(leg);
  {
    std::lock_guard guard(matcher.matcherLock());
    matcher.routeFollower().takeRoute(route);
  }
  ASSERT_TRUE(driveEast(2));
  // About 145 m up the leg (too far from the road for any road match) and 2 m east of it,
  // heading north.
  ASSERT_TRUE(drive(hand_route::kLatitude + 0.0013, legLongitude + 0.00002, 0.0));
  std::lock_guard guard(matcher.matcherLock());
  EXPECT_EQ(matcher.matchedPosition.routeItem, leg);
  EXPECT_TRUE(matcher.routeFollower().onLeg) << "within 15 m: placed on the leg";
  EXPECT_NEAR(matcher.matchedPosition.longitude, legLongitude, 0.000001);
  // Along the leg within a world unit of the fix.
  EXPECT_NEAR(matcher.matchedPosition.latitude, hand_route::kLatitude + 0.0013, 0.00001);
  EXPECT_NEAR(matcher.matchedPosition.course, 0.0, 0.5);
}

}  // namespace

namespace {

bool isPng(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(8, '\0');
  return in.read(head.data(), 8) && head == "\x89PNG\r\n\x1a\n";
}

// A route leaving the roads northwards from the end of its one road item, with its folder.
std::shared_ptr<CRoute> routeWithLeg(int32_t id, const std::string& folderRoot) {
  const std::shared_ptr<CRoute> route = hand_route::straight(id, 1, folderRoot);
  const double legLongitude = hand_route::kStartLongitude + hand_route::kItemDegrees;
  auto leg = std::make_shared<RouteItem>(hand_route::kTile, -1);
  leg->index = 1;
  leg->points = {hand_route::mercatorAt(legLongitude),
                 hand_route::mercatorAt(legLongitude, hand_route::kLatitude + 0.003)};
  route->items.push_back(leg);
  return route;
}

// A renderer for the matcher's pictures, without map data. The matcher is shut down before it
// goes.
struct PictureRenderer {
  PictureRenderer() {
    VXInitParameters parameters;
    parameters.viewWidth = 320;
    parameters.viewHeight = 480;
    renderer =
        MapRenderer::construct(parameters, nullptr, nullptr, nullptr, &view, nullptr, nullptr);
  }
  ~PictureRenderer() { MapRenderer::destroy(renderer); }
  PictureRenderer(const PictureRenderer&) = delete;
  PictureRenderer& operator=(const PictureRenderer&) = delete;

  VXViewState view;
  MapRenderer* renderer = nullptr;
};

// Fixes on the leg are matched to it ("We are offroad") and the location update shows the
// arrow towards it as the current advice's picture: 0.png in the route's folder, drawn once
// for its key while the file exists.
TEST_F(MatcherUpdateTest, AnOffRoadLegsArrowIsDrawnIntoTheRoutesFolderOncePerKey) {
  ScratchFolder folders;
  PictureRenderer pictures;
  matcher.setRenderer(pictures.renderer);
  MatcherLog log;
  ASSERT_TRUE(log.start());
  ASSERT_TRUE(startNavigation());
  const std::shared_ptr<CRoute> route = routeWithLeg(1, folders.path());
  {
    std::lock_guard guard(matcher.matcherLock());
    matcher.routeFollower().takeRoute(route);
  }
  ASSERT_TRUE(driveEast(2));
  ASSERT_TRUE(upTheLeg(145.0));
  // The worker logs every step: the log stops before it is read.
  log.stop();
  EXPECT_GE(log.count("We are offroad"), 1u);
  const std::string drawn = route->tempFolder + "/0.png";
  EXPECT_EQ(picture(), drawn);
  EXPECT_TRUE(isPng(drawn));

  // The same arrow again: the same file, not drawn again.
  std::ofstream(drawn, std::ios::binary | std::ios::trunc) << "kept";
  ASSERT_TRUE(upTheLeg(160.0));
  EXPECT_EQ(picture(), drawn);
  EXPECT_EQ(readWholeFile(drawn), "kept");

  // A picture whose file is gone is drawn again.
  std::filesystem::remove(drawn);
  ASSERT_TRUE(upTheLeg(175.0));
  EXPECT_FALSE(picture().empty());
  EXPECT_TRUE(isPng(picture()));
  matcher.shutdown();
}

// The manager the matcher takes its routes from, made before the matcher and gone after it.
struct PublishingManager {
  std::unique_ptr<RouteManager> manager{RouteManager::createInstance(
      nullptr, "http://routes.example/", "en", "", VxRouterInitParameters{})};
};

class PublishedRoutesTest : private PublishingManager, public MatcherUpdateTest {
 protected:
  PublishedRoutesTest() : MatcherUpdateTest(manager.get()) {}
  void TearDown() override {
    MatcherUpdateTest::TearDown();
    manager->shutdown();
  }

  // Publishes the route and drives on the first road until a location update took it.
  bool publish(const std::shared_ptr<CRoute>& route) {
    manager->publishRoute(route, SRouteManagerInput());
    return eventually([&] {
      if (!driveEast(2)) {
        return false;
      }
      std::lock_guard guard(matcher.matcherLock());
      return matcher.routeFollower().route() == route;
    });
  }

  ScratchFolder folders;
};

// A route taken over by the location update numbers its pictures from 0 again, in its own
// folder.
TEST_F(PublishedRoutesTest, ANewRoutesFirstArrowIsItsPictureNumberZero) {
  PictureRenderer pictures;
  matcher.setRenderer(pictures.renderer);
  ASSERT_TRUE(startNavigation());
  const std::shared_ptr<CRoute> first = routeWithLeg(11, folders.path());
  ASSERT_TRUE(publish(first));
  ASSERT_TRUE(upTheLeg(145.0));
  EXPECT_EQ(picture(), first->tempFolder + "/0.png");

  const std::shared_ptr<CRoute> second = routeWithLeg(12, folders.path());
  ASSERT_TRUE(publish(second));
  ASSERT_TRUE(upTheLeg(145.0));
  EXPECT_EQ(picture(), second->tempFolder + "/0.png");
  EXPECT_TRUE(isPng(second->tempFolder + "/0.png"));
  matcher.shutdown();
}

}  // namespace
