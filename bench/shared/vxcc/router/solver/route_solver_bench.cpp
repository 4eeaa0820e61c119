// The on-board route solver over the compiled Monaco, on the fixed trips of the route checks.
//
// Routes: each trip by car (fastest, shortest), on foot and by bicycle, cold (the routing
// map's tiles released and a fresh solver) and warm (the same trip again on the solver that
// computed it). "search_ms" is the route with its elements only, "full_ms" with its items,
// crossroads and geographic points as well: the reconstruction costs the difference. "labels"
// counts the directional segments the searches labelled (one pop each at most), per second
// of the search in "labels_per_s"; "segments" the routing map's loaded segments; "alloc_MiB"
// what the cold computation allocated and "peak_MiB" the process's peak so far.
//
// Via points: a car route from Cap-d'Ail to Roquebrune-Cap-Martin through 4, 6 and 8 via
// points (the trips' other ends) in TSP order; "legs" is the number of leg searches.
//
// Alternatives: the default car-fastest alternatives of each trip, three routes asked for;
// "routes" counts the routes output (the main route with them).
//
// Search and reconstruction apart: the demo trip in each route mode, the search (both runs
// and the walk that lists the route's segments) timed apart from the reconstruction that
// walks the same labels again into route items with their crossroads, Mercator and
// geographic points; "items", "crossroads" and "gps_points" count what it built.
//
// Reachable areas: 5, 10 and 15 minutes by car from the harbour, and the contour builder
// alone over the pieces of the 10-minute area.
//
// Road pages: the longest trip by car rebuilt from its own pages, along their segments and
// from their entries and exits only ("km_per_s" of route rebuilt).
//
// Tracks: a loop track of more than 40 km, the longest trip there and back repeated, routed
// along its own segments.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/demo/RouteDemo.h"
#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CDriveHull.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteSegment.h"
#include "shared/vxcc/router/route/ServerRouteResult.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/VXRouteRequest.h"
#include "shared/vxcc/router/vocabulary/VXViaPoint.h"
#include "tests/shared/vxcc/router/solver/MonacoTrips.h"

namespace {

using monaco_solver::kTrips;
using monaco_solver::Trip;
using Clock = std::chrono::steady_clock;

constexpr int32_t kTripCount = static_cast<int32_t>(std::size(kTrips));
// Elements only: the search and the walk that lists the route's segments.
constexpr int32_t kElementsOnly = 0;
// A request's alternatives kind: the default list of its route mode.
constexpr int32_t kAlternativesDefault = 1;
// Routes asked for: the main route and two alternatives.
constexpr int32_t kAlternativesAsked = 3;

bool monacoBuilt() {
  return std::getenv("YPK_DATA_DIR") != nullptr;
}

double seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

std::size_t labelled(const std::vector<int32_t>& costs) {
  std::size_t count = 0;
  for (const int32_t cost : costs) {
    count += cost != RouteSolver::kUnreachedCost ? 1 : 0;
  }
  return count;
}

bool route(RouteSolver& solver, const Trip& trip, int32_t mode, int32_t content) {
  SRouteSolverInput input = monaco_solver::tripInput(trip.start, trip.destination, mode);
  input.computeFlags = content;
  CRoute result(0, "");
  return solver.RouteOnboard(input, result, false) == eSUCCESS;
}

void releaseRoutingMap(RouteSolver& solver) {
  if (solver.routingMap) {
    solver.routingMap->releaseMemory();
  }
}

// Arguments: trip, route mode.
void BM_Route(benchmark::State& state) {
  if (!monacoBuilt()) {
    state.SkipWithError("compiled Monaco data missing (build monaco_maps, set YPK_DATA_DIR)");
    return;
  }
  const Trip& trip = kTrips[state.range(0)];
  const auto mode = static_cast<int32_t>(state.range(1));
  state.SetLabel(std::string(trip.name) + " by " + getRouteModeName(mode));
  double cold = 0;
  double search = 0;
  double full = 0;
  double allocated = 0;
  std::size_t labels = 0;
  for (auto _ : state) {
    // Cold: no tile of the routing map kept, a fresh solver.
    auto fresh = monaco_solver::monaco().makeSolver();
    releaseRoutingMap(*fresh);
    fresh = monaco_solver::monaco().makeSolver();
    const std::size_t before = allocatedBytes();
    auto start = Clock::now();
    if (!route(*fresh, trip, mode, monaco_solver::kTripContent)) {
      state.SkipWithError("the route failed");
      return;
    }
    cold += seconds(start);
    allocated += static_cast<double>(allocatedBytes() - before);
    // Warm, elements only, then whole.
    start = Clock::now();
    route(*fresh, trip, mode, kElementsOnly);
    const double searchSeconds = seconds(start);
    search += searchSeconds;
    labels = labelled(fresh->costs) + labelled(fresh->otherCosts);
    start = Clock::now();
    route(*fresh, trip, mode, monaco_solver::kTripContent);
    const double fullSeconds = seconds(start);
    full += fullSeconds;
    state.SetIterationTime(fullSeconds);
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["cold_ms"] = cold * 1e3 / runs;
  state.counters["search_ms"] = search * 1e3 / runs;
  state.counters["full_ms"] = full * 1e3 / runs;
  state.counters["labels"] = static_cast<double>(labels);
  state.counters["labels_per_s"] = search > 0 ? static_cast<double>(labels) * runs / search : 0;
  state.counters["segments"] = static_cast<double>(CRoutingMap::tables().totalSegments);
  state.counters["alloc_MiB"] = allocated / runs / (1 << 20);
  state.counters["peak_MiB"] = peakMiB();
}

void routeArguments(benchmark::internal::Benchmark* benchmark) {
  for (int32_t trip = 0; trip < kTripCount; ++trip) {
    for (const int32_t mode : {kRouteModeCarFastest, kRouteModeCarShortest, kRouteModePedestrian,
                               kRouteModeBicycleFast25}) {
      benchmark->Args({trip, mode});
    }
  }
}
BENCHMARK(BM_Route)
    ->ArgNames({"trip", "mode"})
    ->Apply(routeArguments)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// How the on-board computation matches the ends of a route.
constexpr float kMatchMetres = 12000.0f;
constexpr int32_t kMatchLevel = 5;
constexpr int32_t kNoHeading = -1;

// Arguments: route mode.
void BM_SearchAndReconstruction(benchmark::State& state) {
  if (!monacoBuilt()) {
    state.SkipWithError("compiled Monaco data missing (build monaco_maps, set YPK_DATA_DIR)");
    return;
  }
  const auto mode = static_cast<int32_t>(state.range(0));
  state.SetLabel(std::string("demo trip by ") + getRouteModeName(mode));
  const monaco_solver::Place start{kDemoRouteStart.longitude, kDemoRouteStart.latitude};
  const monaco_solver::Place destination{kDemoRouteDestination.longitude,
                                         kDemoRouteDestination.latitude};
  SRouteSolverInput input = monaco_solver::tripInput(start, destination, mode);
  input.computeFlags = kElementsOnly;
  const auto solver = monaco_solver::monaco().makeSolver();
  {
    // Tiles and cost tables in place before the first timing.
    CRoute warm(0, "");
    if (solver->RouteOnboard(input, warm, false) != eSUCCESS) {
      state.SkipWithError("the route failed");
      return;
    }
  }
  double search = 0;
  double rebuild = 0;
  double searchAllocated = 0;
  double rebuildAllocated = 0;
  std::size_t items = 0;
  std::size_t crossroads = 0;
  std::size_t gpsPoints = 0;
  std::size_t elements = 0;
  for (auto _ : state) {
    CRoute listed(0, "");
    if (solver->SetRouteMode(input, &listed, false) != eSUCCESS ||
        !solver->matchPosition(input.startMercator[0], input.startMercator[1], kNoHeading,
                               kMatchMetres, input.routeProfile, solver->startMatch, kMatchLevel) ||
        !solver->matchPosition(input.destinationMercator[0], input.destinationMercator[1],
                               kNoHeading, kMatchMetres, input.routeProfile,
                               solver->destinationMatch, kMatchLevel)) {
      state.SkipWithError("the ends were not matched");
      return;
    }
    const SSegmentForRoutingMatching& from = solver->startMatch;
    const SSegmentForRoutingMatching& to = solver->destinationMatch;
    std::size_t before = allocatedBytes();
    auto started = Clock::now();
    if (solver->searchAndResolve(to.segmentIndex, to.tileId, from.segmentIndex, from.tileId,
                                 &listed, false, true, true) != eSUCCESS ||
        listed.elements.empty() || solver->turnBackFlag) {
      state.SkipWithError("the search failed or needs a closing walk");
      return;
    }
    const double searchSeconds = seconds(started);
    searchAllocated += static_cast<double>(allocatedBytes() - before);

    // The same labels walked again into the whole route.
    CRoute whole(0, "");
    whole.contentFlags = CRoute::kElementsContent | monaco_solver::kTripContent;
    solver->totals = solver->baseTotals;
    before = allocatedBytes();
    started = Clock::now();
    if (solver->ResolveRoute({listed.elements.front().globalSegmentId()}, solver->backwardSeeds,
                             whole.elements, true, true, false, true, &whole,
                             nullptr) != eSUCCESS ||
        whole.elements.size() != listed.elements.size()) {
      state.SkipWithError("the reconstruction differs from the search's walk");
      return;
    }
    const double rebuildSeconds = seconds(started);
    rebuildAllocated += static_cast<double>(allocatedBytes() - before);
    search += searchSeconds;
    rebuild += rebuildSeconds;
    state.SetIterationTime(searchSeconds + rebuildSeconds);
    elements = whole.elements.size();
    items = whole.items.size();
    crossroads = 0;
    for (const auto& item : whole.items)
      crossroads += item->allowedCrossroads.size() + item->otherCrossroads.size();
    gpsPoints = whole.gpsPoints.size();
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["search_ms"] = search * 1e3 / runs;
  state.counters["reconstruction_ms"] = rebuild * 1e3 / runs;
  state.counters["search_alloc_MiB"] = searchAllocated / runs / (1 << 20);
  state.counters["reconstruction_alloc_MiB"] = rebuildAllocated / runs / (1 << 20);
  state.counters["elements"] = static_cast<double>(elements);
  state.counters["items"] = static_cast<double>(items);
  state.counters["crossroads"] = static_cast<double>(crossroads);
  state.counters["gps_points"] = static_cast<double>(gpsPoints);
}
BENCHMARK(BM_SearchAndReconstruction)
    ->ArgName("mode")
    ->Arg(kRouteModeCarFastest)
    ->Arg(kRouteModeCarShortest)
    ->Arg(kRouteModePedestrian)
    ->Arg(kRouteModeBicycleFast25)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_TspViaPoints(benchmark::State& state) {
  if (!monacoBuilt()) {
    state.SkipWithError("compiled Monaco data missing (build monaco_maps, set YPK_DATA_DIR)");
    return;
  }
  const auto count = static_cast<std::size_t>(state.range(0));
  const Trip& outer = kTrips[5];
  SRouteSolverInput input =
      monaco_solver::tripInput(outer.start, outer.destination, kRouteModeCarFastest);
  std::vector<VXViaPoint> points;
  for (const Trip& trip : kTrips) {
    for (const monaco_solver::Place& place : {trip.start, trip.destination}) {
      if (points.size() < count && &trip != &outer) {
        points.push_back(
            {0, static_cast<float>(place.longitude), static_cast<float>(place.latitude)});
      }
    }
  }
  constexpr int32_t kTsp = 3;
  input.setViaPoints(points, kTsp);
  const auto solver = monaco_solver::monaco().makeSolver();
  for (auto _ : state) {
    CRoute result(0, "");
    const auto start = Clock::now();
    if (solver->RouteOnboard(input, result, false) != eSUCCESS) {
      state.SkipWithError("the route failed");
      return;
    }
    state.SetIterationTime(seconds(start));
  }
  const double all = static_cast<double>(count + 2);
  state.counters["legs"] = all * (all - 1) + all - 1;
}
BENCHMARK(BM_TspViaPoints)
    ->ArgName("via")
    ->Arg(4)
    ->Arg(6)
    ->Arg(8)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_DefaultAlternatives(benchmark::State& state) {
  if (!monacoBuilt()) {
    state.SkipWithError("compiled Monaco data missing (build monaco_maps, set YPK_DATA_DIR)");
    return;
  }
  const Trip& trip = kTrips[state.range(0)];
  state.SetLabel(trip.name);
  VXRouteRequest request;
  request.startLongitude = trip.start.longitude;
  request.startLatitude = trip.start.latitude;
  request.destinationLongitude = trip.destination.longitude;
  request.destinationLatitude = trip.destination.latitude;
  request.routeMode = kRouteModeCarFastest;
  request.options.alternativesKind = kAlternativesDefault;
  request.options.alternativesCount = kAlternativesAsked;
  SRouteSolverInput input;
  input.fromRouteRequest(request);
  const auto solver = monaco_solver::monaco().makeSolver();
  std::size_t output = 0;
  for (auto _ : state) {
    std::vector<std::shared_ptr<CRoute>> routes;
    const auto start = Clock::now();
    if (solver->computeRouteWithAlternatives({}, input, nullptr, routes, nullptr) != eSUCCESS) {
      state.SkipWithError("the routes failed");
      return;
    }
    state.SetIterationTime(seconds(start));
    output = routes.size();
  }
  state.counters["routes"] = static_cast<double>(output);
}
BENCHMARK(BM_DefaultAlternatives)
    ->ArgName("trip")
    ->DenseRange(0, kTripCount - 1)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ReachableArea(benchmark::State& state) {
  if (!monacoBuilt()) {
    state.SkipWithError("compiled Monaco data missing (build monaco_maps, set YPK_DATA_DIR)");
    return;
  }
  SRouteSolverInput input;
  input.routeProfile.fromRouteMode(kRouteModeCarFastest);
  input.reachRequest = true;
  input.unit = 0;
  input.range = static_cast<int32_t>(state.range(0)) * 60;
  input.startMercator = monaco_solver::kHarbour.mercator();
  const auto solver = monaco_solver::monaco().makeSolver();
  for (auto _ : state) {
    const auto area = std::make_shared<CDriveHull>(1);
    const auto start = Clock::now();
    if (solver->DriveHullOnboard(input, area) != eSUCCESS) {
      state.SkipWithError("the reachable area failed");
      return;
    }
    state.SetIterationTime(seconds(start));
  }
}
BENCHMARK(BM_ReachableArea)
    ->ArgName("minutes")
    ->Arg(5)
    ->Arg(10)
    ->Arg(15)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The pieces of the 10-minute area by car from the harbour, handed to the contour builder
// alone. The solver's bounded runs are repeated with the set-up the area computation left,
// and the outline they give must be the area's.
void BM_DriveHullBuild(benchmark::State& state) {
  if (!monacoBuilt()) {
    state.SkipWithError("compiled Monaco data missing (build monaco_maps, set YPK_DATA_DIR)");
    return;
  }
  constexpr int32_t kTenMinutes = 600;
  SRouteSolverInput input;
  input.routeProfile.fromRouteMode(kRouteModeCarFastest);
  input.reachRequest = true;
  input.unit = 0;
  input.range = kTenMinutes;
  input.startMercator = monaco_solver::kHarbour.mercator();
  const auto solver = monaco_solver::monaco().makeSolver();
  const auto area = std::make_shared<CDriveHull>(1);
  if (solver->DriveHullOnboard(input, area) != eSUCCESS ||
      solver->propagateDriveHull() != eSUCCESS) {
    state.SkipWithError("the reachable area failed");
    return;
  }
  const CDriveHull::Pieces inner = solver->innerBoundary;
  const CDriveHull::Pieces outer = solver->outerBoundary;
  std::size_t points = 0;
  double allocated = 0;
  for (auto _ : state) {
    CDriveHull hull(1);
    hull.setInput(input);
    const std::size_t before = allocatedBytes();
    if (hull.build(&inner, &outer) != eSUCCESS || hull.points != area->points) {
      state.SkipWithError("the pieces do not give the area's outline");
      return;
    }
    allocated += static_cast<double>(allocatedBytes() - before);
    points = hull.points.size();
  }
  std::size_t piecePoints = 0;
  for (const auto& piece : inner)
    piecePoints += piece.size() / 2;
  state.counters["inner_pieces"] = static_cast<double>(inner.size());
  state.counters["outer_pieces"] = static_cast<double>(outer.size());
  state.counters["piece_points"] = static_cast<double>(piecePoints);
  state.counters["outline_points"] = static_cast<double>(points);
  state.counters["alloc_KiB"] = allocated / static_cast<double>(state.iterations()) / 1024;
}
BENCHMARK(BM_DriveHullBuild)->Unit(benchmark::kMicrosecond);

// The trip of the longest car route, its route computed once with road pages and items.
struct LongestTrip {
  const Trip* trip = nullptr;
  SRouteSolverInput input;
  std::unique_ptr<CRoute> route;
};

const LongestTrip& longestTrip() {
  static const LongestTrip longest = [] {
    constexpr int32_t kPagesAndItems = static_cast<int32_t>(
        CRoute::kPagesContent | CRoute::kItemsContent | CRoute::kMercatorPointsContent);
    LongestTrip found;
    const auto solver = monaco_solver::monaco().makeSolver();
    for (const Trip& trip : kTrips) {
      SRouteSolverInput input =
          monaco_solver::tripInput(trip.start, trip.destination, kRouteModeCarFastest);
      input.computeFlags = kPagesAndItems;
      auto route = std::make_unique<CRoute>(0, "");
      if (solver->RouteOnboard(input, *route, false) == eSUCCESS &&
          (!found.route || route->routeLength > found.route->routeLength)) {
        found = {&trip, input, std::move(route)};
      }
    }
    return found;
  }();
  return longest;
}

// Arguments: 1 the pages keep their segments, 0 only their entries and exits.
void BM_RebuildFromPages(benchmark::State& state) {
  if (!monacoBuilt()) {
    state.SkipWithError("compiled Monaco data missing (build monaco_maps, set YPK_DATA_DIR)");
    return;
  }
  const LongestTrip& longest = longestTrip();
  if (!longest.route) {
    state.SkipWithError("no route");
    return;
  }
  const CRoute& original = *longest.route;
  state.SetLabel(longest.trip->name);
  ServerRouteResult answer;
  answer.pages = original.pages;
  answer.startPointIndex = original.startMatch.pointIndex;
  answer.startOffset = original.startMatch.pieceOffset;
  answer.destinationPointIndex = original.destinationMatch.pointIndex;
  answer.destinationOffset = original.destinationMatch.pieceOffset;
  answer.routeLength = original.routeLength;
  answer.duration = original.duration;
  if (state.range(0) == 0) {
    for (RoadPage& page : answer.pages) {
      page.segDirs.clear();
      page.segTimes.clear();
    }
  }
  const auto solver = monaco_solver::monaco().makeSolver();
  double elapsed = 0;
  double allocated = 0;
  float length = 0;
  for (auto _ : state) {
    CRoute rebuilt(0, "");
    const std::size_t before = allocatedBytes();
    const auto started = Clock::now();
    RouteStatus status = solver->prepareOnlineComputation(answer, longest.input, rebuilt);
    for (std::size_t k = 0; status == eSUCCESS && k < answer.pages.size(); ++k) {
      status = solver->checkOnlinePages(answer.pages[k]);
      if (status == eSUCCESS)
        status =
            solver->computePage(answer.pages[k], k == 0, k + 1 == answer.pages.size(), rebuilt);
    }
    if (status != eSUCCESS) {
      state.SkipWithError("the rebuild failed");
      return;
    }
    const double iteration = seconds(started);
    allocated += static_cast<double>(allocatedBytes() - before);
    elapsed += iteration;
    state.SetIterationTime(iteration);
    length = rebuilt.routeLength;
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["km"] = length / 1e3;
  state.counters["pages"] = static_cast<double>(answer.pages.size());
  state.counters["km_per_s"] = elapsed > 0 ? length / 1e3 * runs / elapsed : 0;
  state.counters["alloc_MiB"] = allocated / runs / (1 << 20);
}
BENCHMARK(BM_RebuildFromPages)
    ->ArgName("segments")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Arguments: none. The longest trip there and back, repeated until the track passes 40 km;
// each element's track point is where it begins.
void BM_LoopTrack(benchmark::State& state) {
  if (!monacoBuilt()) {
    state.SkipWithError("compiled Monaco data missing (build monaco_maps, set YPK_DATA_DIR)");
    return;
  }
  constexpr float kTrackMetres = 40000.0f;
  const LongestTrip& longest = longestTrip();
  if (!longest.route) {
    state.SkipWithError("no route");
    return;
  }
  const Trip& trip = *longest.trip;
  state.SetLabel(std::string(trip.name) + " and back");
  SRouteSolverInput back = longest.input;
  std::swap(back.startMercator, back.destinationMercator);
  std::swap(back.startGeo, back.destinationGeo);
  const auto solver = monaco_solver::monaco().makeSolver();
  CRoute returning(0, "");
  if (solver->RouteOnboard(back, returning, false) != eSUCCESS) {
    state.SkipWithError("the way back failed");
    return;
  }
  SRouteSolverInput track;
  track.routeProfile.fromRouteMode(kRouteModeCarFastest);
  track.computeFlags = static_cast<int32_t>(CRoute::kItemsContent | CRoute::kMercatorPointsContent);
  while (track.trackLength <= kTrackMetres) {
    for (const CRoute* way : {longest.route.get(), &returning}) {
      const std::vector<int32_t>& points = way->mercatorPoints;
      for (std::size_t k = 0; k < way->elements.size(); ++k) {
        const std::size_t begin =
            k == 0 ? 0 : static_cast<std::size_t>(way->elements[k - 1].pointIndex) - 1;
        track.trackCoordinates.push_back(points[begin]);
        track.trackCoordinates.push_back(points[begin + 1]);
        const RouteElement& element = way->elements[k];
        track.trackElements.push_back(
            {element.segDir, element.tileId, 0, 0, 0,
             static_cast<int32_t>(track.trackCoordinates.size() / 2 - 1)});
      }
      track.trackLength += way->routeLength;
    }
  }
  double allocated = 0;
  std::size_t elements = 0;
  float length = 0;
  for (auto _ : state) {
    const auto route = std::make_shared<CRoute>(0, "");
    const std::size_t before = allocatedBytes();
    const auto started = Clock::now();
    if (solver->routeOnTrackOnboard(track, route, true) != eSUCCESS) {
      state.SkipWithError("the track route failed");
      return;
    }
    state.SetIterationTime(seconds(started));
    allocated += static_cast<double>(allocatedBytes() - before);
    elements = route->elements.size();
    length = route->routeLength;
  }
  state.counters["km"] = track.trackLength / 1e3;
  state.counters["route_km"] = length / 1e3;
  state.counters["track_elements"] = static_cast<double>(track.trackElements.size());
  state.counters["route_elements"] = static_cast<double>(elements);
  state.counters["alloc_MiB"] = allocated / static_cast<double>(state.iterations()) / (1 << 20);
}
BENCHMARK(BM_LoopTrack)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
