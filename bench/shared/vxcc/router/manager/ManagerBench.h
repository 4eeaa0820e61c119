#pragma once

// What the route manager's benchmarks share: the engine started without drawing over a data
// folder, the host's route-complete reports with the time each arrived, the wait until the
// routing thread has nothing left to do, a solver of the manager's own kind over the engine's
// map for timing RouteOnboard alone, and percentiles of the samples.
//
// Users define YPK_BUILT_ROUTING (the kit bundle's routing folder).

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/interface/engine/VXCallbackInterface.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"
#include "shared/vxcc/router/manager/SRouteManagerInput.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tools/routeserver_service/RouteServerService.h"

namespace manager_bench {

using Clock = std::chrono::steady_clock;

inline constexpr int kApiSuccess = 600;
inline constexpr int kFinalReport = 1;

// Starts the engine over the parameters' data folder with an empty style and the bundle's
// routing files, offline, its frame timer stopped: nothing draws while routes are timed.
inline bool startEngine(VXInitParameters& parameters, const ScratchFolder& scratch) {
  writeWholeFile(scratch / "style.json", "{}");
  parameters.mapServerUrl = "http://127.0.0.1:9/maps/";
  parameters.styleFolderPath = scratch.path();
  parameters.styleFilePath = scratch / "style.json";
  parameters.router.routingConfigPath = YPK_BUILT_ROUTING;
  parameters.advisor.visualAdvicePath = scratch / "routes";
  if (!VX_Initialize(parameters)) {
    return false;
  }
  VXEngineState::instance().renderer->frameTimer().stop();
  return true;
}

inline RouteManager& manager() {
  return *VXEngineState::instance().routeManager;
}

// A solver as the route manager builds its own, over the engine's map.
inline std::unique_ptr<RouteSolver> managerKindSolver(const VxRouterInitParameters& router) {
  return std::make_unique<RouteSolver>(VXEngineState::instance().mapAccess, nullptr, 0, true,
                                       router, true);
}

// The successful final route-complete reports, stamped on the routing thread as they arrive.
class Completions {
 public:
  struct Report {
    int routeId = 0;
    int distance = 0;
    Clock::time_point at;
  };

  static Completions& instance() {
    static Completions completions;
    return completions;
  }

  void listen() { VX_SetRouteCompleteCallback(&onRouteComplete); }

  std::size_t count() {
    std::lock_guard guard(mutex_);
    return reports_.size();
  }

  // The first report after the first `seen` whose distance is `distance` (any when negative);
  // false when none arrives within the time.
  bool waitFor(std::size_t seen, int distance, Report& found) {
    std::unique_lock guard(mutex_);
    return arrived_.wait_for(guard, std::chrono::seconds(60), [&] {
      for (std::size_t i = seen; i < reports_.size(); ++i) {
        if (distance < 0 || reports_[i].distance == distance) {
          found = reports_[i];
          return true;
        }
      }
      return false;
    });
  }

 private:
  static void onRouteComplete(int code, int routeId, int distance, int /*time*/,
                              int finalNotification) {
    const Clock::time_point at = Clock::now();
    if (code != kApiSuccess || finalNotification != kFinalReport) {
      return;
    }
    Completions& self = instance();
    std::lock_guard guard(self.mutex_);
    self.reports_.push_back({routeId, distance, at});
    self.arrived_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Report> reports_;
};

// Waits until no command is posted and no computation runs.
inline void waitUntilIdle(RouteManager& routeManager) {
  while (routeManager.pendingKind() != CommandKind::kNone ||
         (routeManager.runningFlags() & ManagerFlags::kActionMask) != 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

inline double microseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::micro>(duration).count();
}

// The sample below which the share of the samples lies (0.5 the median).
inline double percentile(std::vector<double> samples, double share) {
  if (samples.empty()) {
    return 0.0;
  }
  const auto rank = static_cast<std::size_t>(share * static_cast<double>(samples.size() - 1));
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(rank),
                   samples.end());
  return samples[rank];
}

// Posts the computation once the routing thread is idle and waits for its final report whose
// distance is `distance` (any when negative): the report, stamped on arrival, and the time it
// was posted; none when no report came.
struct PostedReport {
  Completions::Report report;
  Clock::time_point posted;
};
inline std::optional<PostedReport> computeUntilReported(const SRouteManagerInput& input,
                                                        int distance) {
  waitUntilIdle(manager());
  const std::size_t seen = Completions::instance().count();
  PostedReport got;
  got.posted = Clock::now();
  manager().startNewComputation(input);
  if (!Completions::instance().waitFor(seen, distance, got.report)) {
    return std::nullopt;
  }
  return got;
}

// While it lives, the route server stand-in answers every route request with `answer`, as the
// manager's route server, online. The manager's own server and the offline state come back
// once the routing thread is idle.
class RouteServerStandIn {
 public:
  explicit RouteServerStandIn(const std::string& answer) {
    server_.answer(standin::RouteServerService::Service::kRoute, answer);
    server_.start();
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    manager().setServerTexts(server_.baseUrl(), "", "1.0");
  }
  ~RouteServerStandIn() {
    waitUntilIdle(manager());
    manager().setServerTexts(ownUrl_, "", "1.0");
    tessara::HTTP::HttpManager::getInstance().setOnline(false);
    server_.stop();
  }
  RouteServerStandIn(const RouteServerStandIn&) = delete;
  RouteServerStandIn& operator=(const RouteServerStandIn&) = delete;

 private:
  const std::string ownUrl_ = manager().routeServerUrl();
  standin::RouteServerService server_;
};

}  // namespace manager_bench
