// The on-board route solver beside Debian's Routino on the same Monaco extract. Per fixed
// trip both sides compute the shortest car route: ours in route mode carShortest without
// avoid flags on the compiled Monaco, Routino's router with the motorcar transport and
// --shortest on the database planetsplitter made of the same extract (once, in a scratch
// folder). Times are medians of five runs. Cold runs are child processes: ours is this
// executable run again with "--route-once TRIP" (the engine data loaded, one route, exit),
// Routino's one router run. Ours warm is the same trip again on a solver in this process that
// computed it before. Routino's length is the sum of the segment distances of its full text
// output (metres); ours is the route's length. The matched distances are from each end to
// where our route meets the road. After the benchmarks a table gives per trip and in total
// our cold and warm time over Routino's, our length over Routino's and the matched distances.
// Without planetsplitter or router the benchmarks are skipped with a message.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchFolder.h"
#include "bench/ChildProcess.h"
#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "tests/shared/vxcc/router/solver/MonacoTrips.h"

namespace {

namespace fs = std::filesystem;
using monaco_solver::kTrips;
using monaco_solver::Trip;

constexpr int kRuns = 5;
constexpr const char* kRouteOnce = "--route-once";
constexpr int32_t kTripCount = static_cast<int32_t>(std::size(kTrips));

std::string monacoExtract() {
  const char* shared = std::getenv("YPK_SHARED_DIR");
  return shared != nullptr ? std::string(shared) + "/data/osm/monaco.osm.pbf" : MONACO_EXTRACT;
}

// Routino's database of the extract, made once; `problem` says why there is none.
struct Routino {
  Routino() {
    const std::string planetsplitter = findOnPath("planetsplitter");
    // Debian installs the router under this name.
    router = findOnPath("routino-router");
    if (router.empty()) {
      router = findOnPath("router");
    }
    if (planetsplitter.empty() || router.empty()) {
      problem = "planetsplitter or router is not installed (Debian package routino)";
      return;
    }
    const std::string dir = folder.path().string();
    if (!runProgram({planetsplitter, "--dir=" + dir, "--tmpdir=" + dir, monacoExtract()}).ok) {
      problem = "planetsplitter failed on the Monaco extract";
    }
  }

  std::vector<std::string> arguments(const Trip& trip) const {
    const auto degrees = [](double value) {
      std::ostringstream text;
      text.precision(9);
      text << value;
      return text.str();
    };
    return {router,
            "--dir=" + folder.path().string(),
            "--transport=motorcar",
            "--shortest",
            "--lat1=" + degrees(trip.start.latitude),
            "--lon1=" + degrees(trip.start.longitude),
            "--lat2=" + degrees(trip.destination.latitude),
            "--lon2=" + degrees(trip.destination.longitude),
            "--output-text-all",
            "--output-stdout"};
  }

  BenchFolder folder{"routino"};
  std::string router;
  std::string problem;
};

Routino& routino() {
  static Routino instance;
  return instance;
}

// Metres of Routino's route from its full text output: the sum of the segment distances
// (kilometres, the fifth column) of its point lines; 0 when there are none.
double routinoMetres(const fs::path& output) {
  std::ifstream in(output);
  std::string line;
  double kilometres = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream fields(line);
    std::string latitude, longitude, node, type;
    double segment = 0;
    if (fields >> latitude >> longitude >> node >> type >> segment) {
      kilometres += segment;
    }
  }
  return kilometres * 1000;
}

struct OurRoute {
  bool ok = false;
  double metres = 0;
  double startMatchMetres = 0;
  double destinationMatchMetres = 0;
};

double matchedMetres(const SSegmentForRoutingMatching& match) {
  return greatCircleMetres(match.position.x, match.position.y, match.projected.x,
                           match.projected.y);
}

OurRoute computeOurs(RouteSolver& solver, const Trip& trip) {
  CRoute route(0, "");
  const SRouteSolverInput input =
      monaco_solver::tripInput(trip.start, trip.destination, kRouteModeCarShortest);
  OurRoute ours;
  ours.ok = solver.RouteOnboard(input, route, false) == eSUCCESS;
  ours.metres = route.routeLength;
  ours.startMatchMetres = matchedMetres(route.startMatch);
  ours.destinationMatchMetres = matchedMetres(route.destinationMatch);
  return ours;
}

// The child of a cold run: the engine data loaded, one route, exit.
int routeOnce(int32_t tripIndex) {
  if (tripIndex < 0 || tripIndex >= kTripCount) {
    return 2;
  }
  const auto solver = monaco_solver::monaco().makeSolver();
  return computeOurs(*solver, kTrips[tripIndex]).ok ? 0 : 1;
}

struct TripResult {
  const char* name = "";
  double oursCold = 0;
  double oursWarm = 0;
  double routino = 0;
  double oursMetres = 0;
  double routinoMetres = 0;
  double startMatchMetres = 0;
  double destinationMatchMetres = 0;
};

std::vector<TripResult>& results() {
  static std::vector<TripResult> table;
  return table;
}

void BM_RouteVsRoutino(benchmark::State& state) {
  if (!routino().problem.empty()) {
    state.SkipWithError(routino().problem.c_str());
    return;
  }
  const char* dataDir = std::getenv("YPK_DATA_DIR");
  if (dataDir == nullptr || !fs::is_directory(fs::path(dataDir) / "maps")) {
    state.SkipWithError("compiled Monaco data missing (build monaco_maps, set YPK_DATA_DIR)");
    return;
  }
  const auto tripIndex = static_cast<int32_t>(state.range(0));
  const Trip& trip = kTrips[tripIndex];
  state.SetLabel(trip.name);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const fs::path output = routino().folder.path() / ("trip-" + std::to_string(tripIndex) + ".txt");
  std::vector<double> cold;
  std::vector<double> reference;
  bool oursFirst = true;
  for (auto _ : state) {
    // The two take turns at going first, so that both meet the same machine load.
    ChildRun ours;
    ChildRun theirs;
    for (int side = 0; side < 2; ++side) {
      if ((side == 0) == oursFirst) {
        ours = runProgram({self, kRouteOnce, std::to_string(tripIndex)});
      } else {
        theirs = runProgram(routino().arguments(trip), output);
      }
    }
    oursFirst = !oursFirst;
    if (!ours.ok || !theirs.ok) {
      state.SkipWithError(!ours.ok ? "our route failed" : "Routino's route failed");
      return;
    }
    state.SetIterationTime(ours.wallSeconds);
    cold.push_back(ours.wallSeconds);
    reference.push_back(theirs.wallSeconds);
  }

  // Warm: the same trip again on a solver that computed it before.
  const auto solver = monaco_solver::monaco().makeSolver();
  const OurRoute first = computeOurs(*solver, trip);
  std::vector<double> warm;
  std::size_t allocations = 0;
  for (int run = 0; run < kRuns && first.ok; ++run) {
    const std::size_t before = allocationCount();
    const auto start = std::chrono::steady_clock::now();
    computeOurs(*solver, trip);
    warm.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    allocations = allocationCount() - before;
  }
  if (solver->routingMap) {
    solver->routingMap->releaseMemory();
  }

  TripResult result;
  result.name = trip.name;
  result.oursCold = median(cold);
  result.oursWarm = median(warm);
  result.routino = median(reference);
  result.oursMetres = first.metres;
  result.routinoMetres = routinoMetres(output);
  result.startMatchMetres = first.startMatchMetres;
  result.destinationMatchMetres = first.destinationMatchMetres;
  results().push_back(result);
  state.counters["routino_ms"] = result.routino * 1e3;
  state.counters["warm_ms"] = result.oursWarm * 1e3;
  state.counters["x_cold"] = result.oursCold / result.routino;
  state.counters["x_warm"] = result.oursWarm / result.routino;
  state.counters["x_length"] =
      result.routinoMetres > 0 ? result.oursMetres / result.routinoMetres : 0;
  state.counters["warm_allocs"] = static_cast<double>(allocations);
}

BENCHMARK(BM_RouteVsRoutino)
    ->ArgName("trip")
    ->DenseRange(0, kTripCount - 1)
    ->Iterations(kRuns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void printTable(std::ostream& out) {
  if (results().empty()) {
    return;
  }
  char line[256];
  out << "\nOurs beside Routino, shortest car routes (times: medians of " << kRuns << " runs)\n";
  std::snprintf(line, sizeof line, "%-46s %7s %7s %8s %8s %7s %7s %7s\n", "trip", "cold x",
                "warm x", "ours m", "Routino", "len x", "start m", "dest m");
  out << line;
  TripResult total;
  total.name = "total";
  for (const TripResult& r : results()) {
    total.oursCold += r.oursCold;
    total.oursWarm += r.oursWarm;
    total.routino += r.routino;
    total.oursMetres += r.oursMetres;
    total.routinoMetres += r.routinoMetres;
    total.startMatchMetres += r.startMatchMetres;
    total.destinationMatchMetres += r.destinationMatchMetres;
  }
  std::vector<TripResult> rows = results();
  rows.push_back(total);
  for (const TripResult& r : rows) {
    std::snprintf(line, sizeof line, "%-46s %7.2f %7.3f %8.0f %8.0f %7.3f %7.1f %7.1f\n", r.name,
                  r.oursCold / r.routino, r.oursWarm / r.routino, r.oursMetres, r.routinoMetres,
                  r.routinoMetres > 0 ? r.oursMetres / r.routinoMetres : 0.0, r.startMatchMetres,
                  r.destinationMatchMetres);
    out << line;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == kRouteOnce) {
    return routeOnce(static_cast<int32_t>(std::atoi(argv[2])));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printTable(std::cout);
  return 0;
}
