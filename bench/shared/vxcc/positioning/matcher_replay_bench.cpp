// The matcher's step over the harbour drive: a whole untimed replay in free drive and
// following the drive's own route (each location update timed between consecutive matched
// positions, back to back), and one step of the replay source reading its log ahead.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/positioning/following/VXRouteState.h"
#include "shared/vxcc/positioning/records/VXMatchedPositionCallback.h"
#include "shared/vxcc/positioning/sources/ReplayPositioner.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/support/AllocationMeter.h"
#include "tests/support/DriveRoute.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string harbourLog() {
  const char* data = std::getenv("YPK_DATA_DIR");
  return std::string(data != nullptr ? data : "") + "/drives/harbour.log";
}

std::mutex stampsMutex;
std::vector<Clock::time_point> stamps;

void onMatched(const VXMatchedPositionRecord&) {
  std::lock_guard guard(stampsMutex);
  stamps.push_back(Clock::now());
}

// Route states reported: the route is followed.
std::atomic<int> routeStates{0};
void onRouteState(const VXRouteState&) {
  ++routeStates;
}

std::size_t stampCount() {
  std::lock_guard guard(stampsMutex);
  return stamps.size();
}

bool replayRuns(MapMatcher& matcher) {
  ReplayPositioner& source = matcher.replayPositioner();
  std::lock_guard guard(source.queueLock);
  return source.moreData || !source.queue.empty();
}

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) {
    return 0.0;
  }
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()))];
}

// Replays the harbour drive through a fresh matcher per iteration, in free drive (0) or
// following the drive's route in navigation mode 1 (1); counters: milliseconds per fix of the
// whole replay, the 50th and 99th percentile in microseconds of the time between consecutive
// matched positions (one location update each, the steps back to back), and the heap
// allocations per matched position, the replay's own reading of its log included.
void BM_HarbourReplay(benchmark::State& state) {
  const bool following = state.range(0) == 1;
  MonacoMapCopy monaco;
  if (!monaco.available()) {
    state.SkipWithError("compiled Monaco data missing");
    return;
  }
  MapVersionRegistry versions;
  MapAccess access(monaco.parameters, 0, versions);
  VXCallbackRegistry::instance().set(kMatchedPositionSlot, &onMatched);
  VXCallbackRegistry::instance().set(kRouteStateSlot, &onRouteState);
  routeStates = 0;
  std::unique_ptr<RouteManager> routes;
  std::shared_ptr<CRoute> route;
  if (following) {
    std::string error;
    route = makeDriveRoute(drivePrefix("harbour"), DriveRouteOptions{}, error);
    if (route == nullptr) {
      state.SkipWithError(error.c_str());
      return;
    }
    routes.reset(RouteManager::createInstance(nullptr, "http://routes.example/", "en", "",
                                              VxRouterInitParameters{}));
  }
  std::vector<double> steps;
  double replayMs = 0.0;
  std::size_t fixes = 0;
  long long allocations = 0;
  for (auto _ : state) {
    MapMatcher matcher(&access, routes.get(), VxRouterInitParameters{}, false);
    if (following) {
      publishDriveRoute(*routes, route);
    }
    matcher.setNavigationMode(following ? 1 : MapMatcher::kNoNavigation);
    matcher.setMatchedMode(true);
    matcher.selectPositioner(MapMatcher::kReplaySource);
    {
      std::lock_guard guard(stampsMutex);
      stamps.clear();
      // The records of the positions allocate nothing while the replay runs.
      stamps.reserve(1024);
    }
    const long long allocationsBefore = allocation_meter::allocations();
    const auto start = Clock::now();
    if (!matcher.startPositionReplay(harbourLog())) {
      state.SkipWithError("the harbour drive's log is missing");
      return;
    }
    // The replay has ended once its source is empty and no matched position came for 20 ms.
    std::size_t seen = 0;
    auto still = Clock::now();
    for (;;) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      const std::size_t count = stampCount();
      if (replayRuns(matcher) || count != seen) {
        seen = count;
        still = Clock::now();
      } else if (Clock::now() - still > std::chrono::milliseconds(20)) {
        break;
      }
    }
    allocations += allocation_meter::allocations() - allocationsBefore;
    std::lock_guard guard(stampsMutex);
    if (stamps.size() < 2) {
      state.SkipWithError("no positions were matched");
      return;
    }
    replayMs += std::chrono::duration<double, std::milli>(stamps.back() - start).count();
    fixes += stamps.size();
    for (std::size_t k = 1; k < stamps.size(); ++k) {
      steps.push_back(std::chrono::duration<double, std::micro>(stamps[k] - stamps[k - 1]).count());
    }
    matcher.shutdown();
  }
  if (routes != nullptr) {
    routes->shutdown();
  }
  VXCallbackRegistry::instance().clearAll();
  state.counters["ms_per_fix"] = fixes > 0 ? replayMs / static_cast<double>(fixes) : 0.0;
  state.counters["update_us_p50"] = percentile(steps, 0.50);
  state.counters["update_us_p99"] = percentile(steps, 0.99);
  state.counters["allocations_per_fix"] =
      fixes > 0 ? static_cast<double>(allocations) / static_cast<double>(fixes) : 0.0;
  // Whether route states came (steps after the replay's end report them too).
  state.counters["route_followed"] = routeStates.load() > 0 ? 1.0 : 0.0;
}
BENCHMARK(BM_HarbourReplay)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// One step of the replay source, the log read ahead into its queue as it goes; the log is
// started again when it runs out.
void BM_ReplayStep(benchmark::State& state) {
  ReplayPositioner replay;
  replay.active = true;
  if (!replay.start(harbourLog(), false)) {
    state.SkipWithError("the harbour drive's log is missing");
    return;
  }
  for (auto _ : state) {
    if (!replay.step()) {
      state.PauseTiming();
      replay.start(harbourLog(), false);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_ReplayStep)->Unit(benchmark::kMicrosecond);

}  // namespace
