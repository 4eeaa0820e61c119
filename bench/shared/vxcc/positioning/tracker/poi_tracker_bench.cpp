// The place tracker over the Monaco map with 200 cameras on its roads, all within 10 km: the
// harbour drive's positions handed to testAtNewLocation in free drive, the first one (the area
// asked for and every route entry made) and the later ones; one route to a camera from the
// tracker's kind of solver, for the solver's share; and selectPoisOnRoute over 1,000 places
// against the drive's route.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/positioning/tracker/POITracker.h"
#include "shared/vxcc/positioning/tracker/VXPlaceTrackerCallbacks.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/positioning/matching/MatcherLog.h"
#include "tests/support/Cameras.h"
#include "tests/support/DriveRoute.h"
#include "tools/maptiles/CompiledMapTiles.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kTrackedCameras = 200;
constexpr std::size_t kSelectedPlaces = 1000;

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) {
    return 0.0;
  }
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()))];
}

double microsecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The Monaco copy with its routing files, the bundle's advice files, cameras on its roads and
// the harbour drive's positions; `problem` says what is missing.
struct MonacoTracking {
  MonacoTracking() {
    if (!monaco.available()) {
      problem = "compiled Monaco data missing";
      return;
    }
    access = std::make_unique<MapAccess>(monaco.parameters, 0, versions);
    router.routingConfigPath = YPK_BUILT_ROUTING;
    TsAdvisor& advisor = *currentAdvisor();
    advisor.resourcesPath = std::string(YPK_BUILT_ADVISOR_CONFIGS);
    if (!advisor.setConfigurationPath(std::string(YPK_BUILT_ADVISOR_CONFIGS) +
                                      "/Languages/en_us/advisor_configfiles")) {
      problem = "the bundle's advice files are missing";
      return;
    }
    CompiledMapTiles tiles;
    std::vector<GpsPosition> fixes;
    if (!tiles.open(compiledMapsFolder(), problem) ||
        !roadCameras(tiles, kSelectedPlaces, places, problem) ||
        !readDriveLog(drivePrefix("harbour") + ".truth.log", fixes, problem)) {
      return;
    }
    for (std::size_t k = 0; k < kTrackedCameras; ++k) {
      cameras.push_back(places[k * kSelectedPlaces / kTrackedCameras]);
    }
    for (const GpsPosition& fix : fixes) {
      PoiTrackerPosition position;
      position.latitude = fix.latitude;
      position.longitude = fix.longitude;
      position.heading = fix.course;
      position.speed = fix.speed;
      position.accuracy = fix.accuracy;
      position.time = fix.time;
      positions.push_back(position);
    }
    if (positions.empty()) {
      problem = "the harbour drive has no position";
    }
  }

  MonacoMapCopy monaco;
  MapVersionRegistry versions;
  std::unique_ptr<MapAccess> access;
  VxRouterInitParameters router;
  std::vector<VXTrackablePOI> places;
  std::vector<VXTrackablePOI> cameras;
  std::vector<PoiTrackerPosition> positions;
  std::string problem;
};

MonacoTracking& monacoTracking() {
  static MonacoTracking tracking;
  return tracking;
}

// The host answers the tracker's request for places from inside it.
POITracker* answering = nullptr;
void answerWithCameras(double /*latitude*/, double /*longitude*/, int32_t /*radius*/) {
  answering->setTrackedPois(0, monacoTracking().cameras);
}

// The harbour drive's positions through a fresh tracker per iteration in free drive; counters:
// the first location in microseconds (the area asked for, every route entry made) with the
// number of routes it computes, and the 50th and 99th percentile of the later ones.
void BM_TestAtNewLocation(benchmark::State& state) {
  MonacoTracking& tracking = monacoTracking();
  if (!tracking.problem.empty()) {
    state.SkipWithError(tracking.problem.c_str());
    return;
  }
  VXCallbackRegistry::instance().set(kUpdatePOIsInRadiusSlot, &answerWithCameras);
  const SegmentForMatching unmatched;
  std::vector<double> first;
  std::vector<double> later;
  for (auto _ : state) {
    POITracker tracker(tracking.access.get(), tracking.router);
    answering = &tracker;
    for (std::size_t k = 0; k < tracking.positions.size(); ++k) {
      const auto start = Clock::now();
      tracker.testAtNewLocation(tracking.positions[k], unmatched, nullptr, nullptr);
      (k == 0 ? first : later).push_back(microsecondsSince(start));
    }
  }
  // The routes the first location makes, counted in the tracker's log of an untimed run.
  MatcherLog log;
  if (log.start()) {
    POITracker tracker(tracking.access.get(), tracking.router);
    answering = &tracker;
    tracker.testAtNewLocation(tracking.positions.front(), unmatched, nullptr, nullptr);
    log.stop();
    state.counters["first_routes"] = static_cast<double>(log.count("Calculating..."));
  }
  answering = nullptr;
  VXCallbackRegistry::instance().clearAll();
  state.counters["first_us"] = percentile(first, 0.5);
  state.counters["later_us_p50"] = percentile(later, 0.50);
  state.counters["later_us_p99"] = percentile(later, 0.99);
}
BENCHMARK(BM_TestAtNewLocation)->Unit(benchmark::kMillisecond)->Iterations(3);

// Routes from the drive's first position to the cameras within 1,500 m and 60 degrees of its
// heading, in turn, as the tracker's solver computes them without a followed route: the
// solver's part of the first location is about its number of routes × the time per route.
void BM_SolverRouteToCamera(benchmark::State& state) {
  MonacoTracking& tracking = monacoTracking();
  if (!tracking.problem.empty()) {
    state.SkipWithError(tracking.problem.c_str());
    return;
  }
  RouteSolver solver(tracking.access.get(), nullptr, 0, false, tracking.router, true);
  const PoiTrackerPosition& from = tracking.positions.front();
  GpsPosition car;
  placeAt(car, from.latitude, from.longitude);
  std::vector<SRouteSolverInput> inputs;
  for (const VXTrackablePOI& camera : tracking.cameras) {
    GpsPosition place;
    placeAt(place, camera.latitude, camera.longitude);
    if (positionDistanceMetres(car, place) > 1500.0 ||
        headingDifference(movementBearing(car, place), from.heading) > 60.0) {
      continue;
    }
    SRouteSolverInput input;
    input.routeProfile.fromRouteMode(kRouteModeCarShortest);
    input.startGeo = {static_cast<float>(from.longitude), static_cast<float>(from.latitude)};
    input.startMercator = inputMercatorOf(input.startGeo[0], input.startGeo[1]);
    input.destinationGeo = {static_cast<float>(camera.longitude),
                            static_cast<float>(camera.latitude)};
    input.destinationMercator = inputMercatorOf(input.destinationGeo[0], input.destinationGeo[1]);
    input.setComputeFlags(3);
    inputs.push_back(input);
  }
  if (inputs.empty()) {
    state.SkipWithError("no camera lies ahead of the drive's start");
    return;
  }
  std::size_t next = 0;
  for (auto _ : state) {
    CRoute route(0, std::string());
    benchmark::DoNotOptimize(solver.RouteOnboard(inputs[next], route, false));
    next = (next + 1) % inputs.size();
  }
  state.counters["destinations"] = static_cast<double>(inputs.size());
}
BENCHMARK(BM_SolverRouteToCamera)->Unit(benchmark::kMicrosecond);

// selectPoisOnRoute over 1,000 places on Monaco's roads against the harbour drive's route.
void BM_SelectPoisOnRoute(benchmark::State& state) {
  MonacoTracking& tracking = monacoTracking();
  if (!tracking.problem.empty()) {
    state.SkipWithError(tracking.problem.c_str());
    return;
  }
  std::string error;
  const std::shared_ptr<CRoute> route =
      makeDriveRoute(drivePrefix("harbour"), DriveRouteOptions{}, error);
  if (route == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  POITracker tracker(tracking.access.get(), tracking.router);
  // The tracker takes the route it is handed with a location.
  tracker.testAtNewLocation(tracking.positions.front(), SegmentForMatching(), route->items.front(),
                            route);
  std::vector<int32_t> onRoute;
  for (auto _ : state) {
    tracker.selectPoisOnRoute(tracking.places, onRoute);
    benchmark::DoNotOptimize(onRoute.data());
  }
  state.counters["on_route"] = static_cast<double>(onRoute.size());
}
BENCHMARK(BM_SelectPoisOnRoute)->Unit(benchmark::kMillisecond);

}  // namespace
