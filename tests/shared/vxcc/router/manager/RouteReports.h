#pragma once

// The route manager's reports to the host, recorded from the callback registry: route-complete
// reports, all-routes-completed and rerouting calls. One recorder per process; a test clears
// it first.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/SRouteManagerInput.h"

namespace route_reports {

struct Report {
  int code = 0;
  int routeId = 0;
  int distance = 0;
  int time = 0;
  int finalNotification = 0;

  bool operator==(const Report&) const = default;
};

// What arrived, in order; kAllCompleted stands for an all-routes-completed call.
struct Recorder {
  static constexpr int kAllCompleted = -1;

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Report> reports;
  int reroutingCalls = 0;

  void clear() {
    std::lock_guard guard(mutex);
    reports.clear();
    reroutingCalls = 0;
  }
  std::vector<Report> snapshot() {
    std::lock_guard guard(mutex);
    return reports;
  }
  int reroutings() {
    std::lock_guard guard(mutex);
    return reroutingCalls;
  }
  // Whether `count` entries arrived within the time.
  bool waitFor(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock guard(mutex);
    return changed.wait_for(guard, timeout, [&] { return reports.size() >= count; });
  }
  // The reports up to the all-routes-completed call, which is left out; false when it did
  // not come within the time (`got` then holds what did).
  bool waitForAllCompleted(std::chrono::milliseconds timeout, std::vector<Report>& got) {
    std::unique_lock guard(mutex);
    const bool completed = changed.wait_for(guard, timeout, [&] {
      return !reports.empty() && reports.back().code == kAllCompleted;
    });
    got = reports;
    if (completed) {
      got.pop_back();
    }
    return completed;
  }
};

inline Recorder& recorder() {
  static Recorder instance;
  return instance;
}

inline void onRouteComplete(int code, int routeId, int distance, int time, int finalNotification) {
  Recorder& r = recorder();
  std::lock_guard guard(r.mutex);
  r.reports.push_back({code, routeId, distance, time, finalNotification});
  r.changed.notify_all();
}

inline void onAllRoutesCompleted() {
  Recorder& r = recorder();
  std::lock_guard guard(r.mutex);
  r.reports.push_back({Recorder::kAllCompleted, 0, 0, 0, 0});
  r.changed.notify_all();
}

inline void onRerouting() {
  Recorder& r = recorder();
  std::lock_guard guard(r.mutex);
  ++r.reroutingCalls;
}

inline const Report kAllCompleted{Recorder::kAllCompleted, 0, 0, 0, 0};

// Clears the recorder and installs its callbacks.
inline Recorder& listen() {
  recorder().clear();
  VXCallbackRegistry& registry = VXCallbackRegistry::instance();
  registry.set(kRouteCompleteSlot, &onRouteComplete);
  registry.set(kAllRoutesCompletedSlot, &onAllRoutesCompleted);
  registry.set(kReroutingSlot, &onRerouting);
  return recorder();
}

// Posts the computation and answers its route reports up to the all-routes-completed call
// (what came within the time when that call did not).
inline std::vector<Report> computeAll(RouteManager& manager, const SRouteManagerInput& input,
                                      std::chrono::milliseconds patience) {
  Recorder& reports = listen();
  manager.startNewComputation(input);
  std::vector<Report> got;
  EXPECT_TRUE(reports.waitForAllCompleted(patience, got));
  return got;
}

}  // namespace route_reports
