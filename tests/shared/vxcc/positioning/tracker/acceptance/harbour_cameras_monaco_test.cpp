// Speed cameras along the harbour drive, tracked by the matcher's place tracker while the
// drive is replayed over the Monaco map: on the drive's own route, with the built-in warning
// rule and with the bundle's rules, and in free drive. Routes to the cameras come from the
// tracker's own solver and their advice from the advisor with the bundle's American English
// files.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/advice/VXAdviceCallbacks.h"
#include "shared/vxcc/base/projection/PolylineDistance.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/positioning/tracker/VXPlaceTrackerCallbacks.h"
#include "tests/shared/vxcc/positioning/acceptance/HarbourCamerasReplay.h"

namespace {

using namespace followed_replay;


// The first camera lies this far along the path, so that its 1,000 m warning can fire.
// The road distance of a camera against the distance along the road the car takes to it.
constexpr double kRoadTolerance = 15.0;
// A route to a camera that strays farther from the path leaves it.
constexpr double kOffPathMetres = 10.0;

// What the tracker told, in order, with where the car was shown before it.
struct Told {
  enum Kind { kSignal, kWarning, kSpoken } kind = kSignal;
  int32_t type = -1;
  std::vector<VXSignaledPOI> pois;
  int32_t warning = 0;
  std::vector<std::string> tokens;
  std::string text;
  VXMatchedPositionRecord car;
  // A signal's aftermath at the next shown position: the place the tracker keeps last (its
  // signalled one) and its route to it.
  bool followedUp = false;
  MercatorPosition trackedLast;
  std::vector<int32_t> routeToSignalled;
};

struct Host {
  std::mutex mutex;
  std::shared_ptr<IPoiTracker> tracker;
  std::vector<VXTrackablePOI> places;
  std::vector<Told> told;
  VXMatchedPositionRecord shown;
};

Host& host() {
  static Host recorded;
  return recorded;
}

void tell(Told told) {
  std::lock_guard guard(host().mutex);
  told.car = host().shown;
  host().told.push_back(std::move(told));
}

// The host answers from inside the request, on the matcher's thread.
void onUpdateInRadius(double /*latitude*/, double /*longitude*/, int32_t /*radius*/) {
  std::vector<VXTrackablePOI> places;
  std::shared_ptr<IPoiTracker> tracker;
  {
    std::lock_guard guard(host().mutex);
    places = host().places;
    tracker = host().tracker;
  }
  tracker->setTrackedPois(0, places);
}

void onSignal(int32_t type, const std::vector<VXSignaledPOI>* pois) {
  Told told;
  told.kind = Told::kSignal;
  told.pois = *pois;
  told.type = type;
  tell(std::move(told));
}

void onWarning(int32_t distance) {
  Told told;
  told.kind = Told::kWarning;
  told.warning = distance;
  tell(std::move(told));
}

void onAdvice(const std::vector<std::string>& tokens, int /*flag*/, const std::string& text) {
  Told told;
  told.kind = Told::kSpoken;
  told.tokens = tokens;
  told.text = text;
  tell(std::move(told));
}

// Each shown position, and after a signal what the tracker holds between two of its tests.
// The matcher's thread runs both; nothing else calls the tracker while a drive is replayed.
void onShownWithTracker(const VXMatchedPositionRecord& position) {
  onShown(position);
  std::shared_ptr<IPoiTracker> tracker;
  {
    std::lock_guard guard(host().mutex);
    host().shown = position;
    tracker = host().tracker;
  }
  std::vector<MercatorPosition> points;
  std::vector<int32_t> route;
  tracker->getTrackedPoiPoints(0, points);
  tracker->getRouteToSignaledPoi(0, route);
  std::lock_guard guard(host().mutex);
  const auto signal = std::find_if(host().told.rbegin(), host().told.rend(),
                                   [](const Told& each) { return each.kind == Told::kSignal; });
  if (signal != host().told.rend() && !signal->followedUp && !points.empty()) {
    signal->followedUp = true;
    signal->trackedLast = points.back();
    signal->routeToSignalled = std::move(route);
  }
}

MercatorPosition worldOfCar(const VXMatchedPositionRecord& car) {
  GpsPosition position;
  placeAt(position, car.latitude, car.longitude);
  return worldOf(position);
}

// Metres along a route to a camera (x, y pairs, ending at the camera) from the car's foot on
// the piece that fits the car best: near it and heading its way, since a route may pass the
// same place twice.
double metresToRouteEnd(const std::vector<int32_t>& polyline, const VXMatchedPositionRecord& car) {
  const MercatorPosition at = worldOfCar(car);
  std::vector<MercatorPosition> points;
  for (std::size_t k = 0; k + 1 < polyline.size(); k += 2) {
    points.push_back({polyline[k], polyline[k + 1]});
  }
  std::size_t best = 0;
  double bestScore = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k + 1 < points.size(); ++k) {
    const double score =
        pieceDistance(at, points[k], points[k + 1]) +
        0.5 * headingDifference(car.course, pieceBearing(points[k], points[k + 1]));
    if (score < bestScore) {
      bestScore = score;
      best = k;
    }
  }
  const PieceFoot foot = footOnPiece(at.x, at.y, points[best], points[best + 1]);
  double metres = greatCircleMetres(foot.x, foot.y, points[best + 1].x, points[best + 1].y);
  for (std::size_t k = best + 1; k + 1 < points.size(); ++k) {
    metres += greatCircleMetres(points[k].x, points[k].y, points[k + 1].x, points[k + 1].y);
  }
  return metres;
}

struct RouteCase {
  const char* name;
  // The bundle's warning rules file is read for type 0.
  bool bundleRules;
  std::vector<int32_t> warnings;
};

void PrintTo(const RouteCase& c, std::ostream* out) {
  *out << c.name;
}

class HarbourCamerasTest : public HarbourCamerasReplayTest {
 protected:
  void SetUp() override {
    HarbourCamerasReplayTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    {
      std::lock_guard held(matcher->poiLock());
      ASSERT_NE(matcher->poiTracker, nullptr);
      std::lock_guard guard(host().mutex);
      host().tracker = matcher->poiTracker;
      host().places = cameras.places();
      host().told.clear();
      host().shown = VXMatchedPositionRecord{};
      host().tracker->addWarningListener(&onWarning);
    }
    auto& registry = VXCallbackRegistry::instance();
    registry.set(kUpdatePOIsInRadiusSlot, &onUpdateInRadius);
    registry.set(kSignalPOIsSlot, &onSignal);
    registry.set(kSignalNewAdviceSlot, &onAdvice);
    registry.set(kMatchedPositionSlot, &onShownWithTracker);
  }
  void TearDown() override {
    FollowedReplayTest::TearDown();
    std::lock_guard guard(host().mutex);
    host().tracker = nullptr;
  }

  std::vector<Told> told() {
    std::lock_guard guard(host().mutex);
    return host().told;
  }

  // Metres along the path of the car at each report, walking the path forward.
  std::vector<double> carAlong(const std::vector<Told>& reports) const {
    std::vector<double> along;
    double after = 0.0;
    for (const Told& report : reports) {
      if (report.car.latitude != 0.0) {
        after = cameras.alongPath(report.car.latitude, report.car.longitude, after);
      }
      along.push_back(after);
    }
    return along;
  }

  // The route to the signalled camera strays from the path.
  bool leavesPath(const std::vector<int32_t>& route) const {
    for (std::size_t k = 0; k + 1 < route.size(); k += 2) {
      double foot = 0.0;
      if (cameras.metresToPath({double(route[k]), double(route[k + 1])}, foot) > kOffPathMetres) {
        return true;
      }
    }
    return false;
  }

};

class HarbourRouteCamerasTest : public HarbourCamerasTest,
                                public ::testing::WithParamInterface<RouteCase> {};

TEST_P(HarbourRouteCamerasTest, CamerasOnTheRouteAreSignalledAndWarnedOfOnce) {
  const RouteCase& c = GetParam();
  if (c.bundleRules) {
    std::lock_guard held(matcher->poiLock());
    ASSERT_TRUE(
        matcher->poiTracker->addWarningRulesFromFile(0, kBundleConfigs + "/POI_config.csv"));
  }
  std::string error;
  DriveRouteOptions options;
  options.folderRoot = routeFolder.path();
  const std::shared_ptr<CRoute> route = makeDriveRoute(drivePrefix("harbour"), options, error);
  ASSERT_NE(route, nullptr) << error;
  ASSERT_TRUE(navigate("harbour", route));
  ASSERT_TRUE(replayEnds());

  const std::vector<Told> reports = told();
  const std::vector<double> along = carAlong(reports);
  // Lists: cameras of the route alone, nearest first, each at its distance along the route,
  // with the rule's reference distance, the nearest kept as the signalled place.
  std::map<int32_t, int32_t> firstNearest;
  for (std::size_t r = 0; r < reports.size(); ++r) {
    const Told& report = reports[r];
    if (report.kind != Told::kSignal || report.pois.empty()) {
      continue;
    }
    EXPECT_EQ(report.type, 0);
    for (std::size_t k = 0; k < report.pois.size(); ++k) {
      const VXSignaledPOI& poi = report.pois[k];
      const PathCamera* camera = cameras.find(poi.poiID);
      ASSERT_NE(camera, nullptr) << poi.poiID;
      EXPECT_EQ(camera->placement, CameraPlacement::kAlongPath) << "camera " << poi.poiID;
      EXPECT_EQ(poi.referenceDistance, 1500);
      EXPECT_LE(report.pois[k > 0 ? k - 1 : 0].distance, poi.distance);
      EXPECT_NEAR(poi.distance, camera->alongPath - along[r], kRoadTolerance)
          << "camera " << poi.poiID << " with the car " << along[r] << " m along the path";
    }
    const PathCamera* nearest = cameras.find(report.pois.front().poiID);
    firstNearest.emplace(nearest->place.poiID, report.pois.front().distance);
    if (report.followedUp) {
      EXPECT_LE(std::abs(report.trackedLast.x - nearest->world.x), 1);
      EXPECT_LE(std::abs(report.trackedLast.y - nearest->world.y), 1);
    }
  }
  EXPECT_EQ(firstNearest.size(), 3u);

  // Warnings: each distance once per nearest camera, while its distance lies 20 to 80 m past
  // it; every distance whose whole stretch the camera was the nearest for is heard. Each is
  // spoken with the bundle's sentence.
  std::map<int32_t, std::vector<int32_t>> heard;
  std::vector<int32_t> warnings;
  std::vector<std::string> spoken;
  for (std::size_t r = 0; r < reports.size(); ++r) {
    if (reports[r].kind == Told::kSpoken && !reports[r].tokens.empty() &&
        reports[r].tokens.front() == "speed_camera_in") {
      spoken.push_back(reports[r].text);
    }
    if (reports[r].kind != Told::kWarning) {
      continue;
    }
    const auto signal =
        std::find_if(reports.begin() + static_cast<std::ptrdiff_t>(r), reports.end(),
                     [](const Told& each) { return each.kind == Told::kSignal; });
    ASSERT_NE(signal, reports.end());
    ASSERT_FALSE(signal->pois.empty());
    const VXSignaledPOI& nearest = signal->pois.front();
    const int32_t w = reports[r].warning;
    EXPECT_GT(nearest.distance, w + 20) << "camera " << nearest.poiID;
    EXPECT_LT(nearest.distance, w + 80) << "camera " << nearest.poiID;
    heard[nearest.poiID].push_back(w);
    warnings.push_back(w);
  }
  std::printf("%s:", c.name);
  for (const auto& [id, distance] : firstNearest) {
    std::printf(" camera %d nearest from %d m, warned at", id, distance);
    for (const int32_t w : heard[id]) {
      std::printf(" %d", w);
    }
  }
  std::printf("\n");
  EXPECT_EQ(heard[1], c.warnings) << "the first camera hears them all";
  for (const auto& [id, distance] : firstNearest) {
    std::vector<int32_t> due;
    for (const int32_t w : c.warnings) {
      if (w + 80 <= distance) {
        due.push_back(w);
      }
    }
    for (const int32_t w : heard[id]) {
      EXPECT_LT(w + 20, distance) << "camera " << id;
    }
    EXPECT_TRUE(std::includes(heard[id].rbegin(), heard[id].rend(), due.rbegin(), due.rend()))
        << "camera " << id;
  }
  // The bundle's American English sound files say the sentence and the distance.
  const std::map<int32_t, std::string> said = {
      {1000, "speed camera in  1  kilometer"},     {800, "speed camera in  8 HUNDRED  meters"},
      {500, "speed camera in  5 HUNDRED  meters"}, {400, "speed camera in  4 HUNDRED  meters"},
      {300, "speed camera in  3 HUNDRED  meters"}, {200, "speed camera in  2 HUNDRED  meters"},
      {100, "speed camera in  1 HUNDRED  meters"},
  };
  ASSERT_EQ(spoken.size(), warnings.size());
  for (std::size_t k = 0; k < spoken.size(); ++k) {
    EXPECT_EQ(spoken[k], said.at(warnings[k]));
  }

  // Once the last camera is behind, one empty list and no more.
  const auto lastFull = std::find_if(reports.rbegin(), reports.rend(), [](const Told& each) {
    return each.kind == Told::kSignal && !each.pois.empty();
  });
  ASSERT_NE(lastFull, reports.rend());
  EXPECT_EQ(lastFull->pois.front().poiID, 3);
  EXPECT_EQ(std::count_if(reports.rbegin(), lastFull,
                          [](const Told& each) { return each.kind == Told::kSignal; }),
            1);

  // The cameras of a list that lie on the followed route, by their places in the list.
  std::vector<VXTrackablePOI> mixed = cameras.places();
  std::reverse(mixed.begin(), mixed.end());
  std::vector<int32_t> onRoute;
  {
    std::lock_guard held(matcher->poiLock());
    matcher->poiTracker->selectPoisOnRoute(mixed, onRoute);
  }
  std::vector<int32_t> expected;
  for (std::size_t k = 0; k < mixed.size(); ++k) {
    if (cameras.find(mixed[k].poiID)->placement == CameraPlacement::kAlongPath) {
      expected.push_back(static_cast<int32_t>(k));
    }
  }
  EXPECT_EQ(onRoute, expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, HarbourRouteCamerasTest,
                         ::testing::Values(RouteCase{"built-in rule", false, {1000, 500, 300, 100}},
                                           RouteCase{"bundle rules", true, {800, 400, 200}}),
                         [](const ::testing::TestParamInfo<RouteCase>& info) {
                           return info.param.bundleRules ? "BundleRules" : "BuiltInRule";
                         });

TEST_F(HarbourCamerasTest, InFreeDriveCamerasAheadAreSignalledBeforeTheCarReachesThem) {
  {
    std::lock_guard held(matcher->poiLock());
    VXPOIRule rule;
    rule.numberOfTurns = 10;
    rule.maxDistanceAfterTurn = 10000;
    matcher->poiTracker->setRules(0, rule);
  }
  ASSERT_TRUE(navigate("harbour", nullptr));
  ASSERT_TRUE(replayEnds());

  const std::vector<Told> reports = told();
  const std::vector<double> along = carAlong(reports);
  std::set<int32_t> signalledBeforeReaching;
  std::set<int32_t> signalled;
  std::set<int32_t> routeLeftPath;
  int32_t nearestBefore = -1;
  int32_t distanceBefore = 0;
  for (std::size_t r = 0; r < reports.size(); ++r) {
    const Told& report = reports[r];
    if (report.kind != Told::kSignal) {
      continue;
    }
    GpsPosition car;
    placeAt(car, report.car.latitude, report.car.longitude);
    for (const VXSignaledPOI& poi : report.pois) {
      const PathCamera* camera = cameras.find(poi.poiID);
      ASSERT_NE(camera, nullptr);
      signalled.insert(poi.poiID);
      GpsPosition place;
      placeAt(place, camera->place.latitude, camera->place.longitude);
      // The tracker's bearing is in whole degrees.
      const double off = headingDifference(movementBearing(car, place), report.car.course);
      EXPECT_LE(off, (poi.poiID == nearestBefore ? 150.0 : 60.0) + 1.0) << "camera " << poi.poiID;
      const double ahead = camera->alongPath - along[r];
      if (camera->placement == CameraPlacement::kAlongPath && ahead > 0.0 && ahead <= 300.0) {
        signalledBeforeReaching.insert(poi.poiID);
        // With no advice ahead the distance still falls with the car.
        EXPECT_GT(poi.distance, 0) << "camera " << poi.poiID << " " << ahead << " m ahead";
      }
    }
    // The nearest camera's distance runs along the tracker's route to it.
    if (!report.pois.empty() && report.followedUp && !report.routeToSignalled.empty()) {
      const VXSignaledPOI& nearest = report.pois.front();
      const PathCamera& camera = *cameras.find(nearest.poiID);
      if (leavesPath(report.routeToSignalled) && routeLeftPath.insert(nearest.poiID).second) {
        std::printf(
            "the route to camera %d leaves the path, %d m by road with the car %.0f m "
            "along the path, the camera %.0f m\n",
            nearest.poiID, nearest.distance, along[r], camera.alongPath);
      }
      EXPECT_NEAR(nearest.distance, metresToRouteEnd(report.routeToSignalled, report.car),
                  kRoadTolerance)
          << "camera " << nearest.poiID;
    }
    // The nearest camera comes nearer as the car drives on (within the fixes' noise).
    if (!report.pois.empty() && report.pois.front().poiID == nearestBefore) {
      EXPECT_LE(report.pois.front().distance, distanceBefore + 10) << "camera " << nearestBefore;
    }
    nearestBefore = report.pois.empty() ? -1 : report.pois.front().poiID;
    distanceBefore = report.pois.empty() ? 0 : report.pois.front().distance;
  }
  EXPECT_EQ(signalledBeforeReaching, (std::set<int32_t>{1, 2, 3}));
  // Facing the other way, the camera is only reached by a route that leaves the drive's path.
  const PathCamera& against = cameras.cameras().back();
  ASSERT_EQ(against.placement, CameraPlacement::kAgainstPath);
  EXPECT_EQ(signalled.count(against.place.poiID), routeLeftPath.count(against.place.poiID));
}

}  // namespace
