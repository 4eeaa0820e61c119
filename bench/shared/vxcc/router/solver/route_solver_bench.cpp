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
// Reachable areas: 5, 10 and 15 minutes by car from the harbour.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CDriveHull.h"
#include "shared/vxcc/router/route/CRoute.h"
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

}  // namespace
