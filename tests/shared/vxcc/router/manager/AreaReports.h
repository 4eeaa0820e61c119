#pragma once

// The reachable areas a route manager reports through their slot, in order: each report's box
// and the area the manager exposed when it came. One recorder per process; a test listens to
// its manager first and stops listening before the manager goes.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/SRouteManagerInput.h"

namespace area_reports {

struct Report {
  std::array<int, 4> box{};
  std::shared_ptr<CDriveHull> area;
};

struct Recorder {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Report> reports;
  RouteManager* manager = nullptr;

  std::size_t count() {
    std::lock_guard guard(mutex);
    return reports.size();
  }
  // The report at `index`, once it came; none when it did not come within the time.
  std::optional<Report> waitFor(std::size_t index, std::chrono::milliseconds patience) {
    std::unique_lock guard(mutex);
    if (!changed.wait_for(guard, patience, [&] { return reports.size() > index; })) {
      return std::nullopt;
    }
    return reports[index];
  }
};

inline Recorder& recorder() {
  static Recorder instance;
  return instance;
}

inline void onAreaReported(const int* box) {
  Recorder& r = recorder();
  Report report;
  if (box != nullptr) {
    for (std::size_t i = 0; i < report.box.size(); ++i) {
      report.box[i] = box[i];
    }
  }
  RouteManager* manager = nullptr;
  {
    std::lock_guard guard(r.mutex);
    manager = r.manager;
  }
  // Outside the recorder's mutex: the manager takes its own.
  if (manager != nullptr) {
    report.area = manager->exposedDriveHull();
  }
  std::lock_guard guard(r.mutex);
  r.reports.push_back(std::move(report));
  r.changed.notify_all();
}

// Clears the recorder and records the areas `manager` reports.
inline Recorder& listen(RouteManager& manager) {
  Recorder& r = recorder();
  {
    std::lock_guard guard(r.mutex);
    r.reports.clear();
    r.manager = &manager;
  }
  VXCallbackRegistry::instance().set(kDriveHullCompleteSlot,
                                     static_cast<VXDriveHullCompleteCallback>(onAreaReported));
  return r;
}

inline void stopListening() {
  VXCallbackRegistry::instance().set(kDriveHullCompleteSlot, VXDriveHullCompleteCallback{});
  std::lock_guard guard(recorder().mutex);
  recorder().manager = nullptr;
}

// Posts the area request and answers its report: the next one to come.
inline std::optional<Report> computeArea(RouteManager& manager, const SRouteManagerInput& input,
                                         std::chrono::milliseconds patience) {
  const std::size_t next = recorder().count();
  manager.startDriveHullComputation(input);
  return recorder().waitFor(next, patience);
}

}  // namespace area_reports
