#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/route/TSRouteInformation.h"
#include "TSMapsFramework/TSMaps/Common/route/TSRouteSettings.h"
#include "TSMapsFramework/TSMaps/Routing/TSRoutingDelegate.h"
#include "TSMapsFramework/TSMaps/Routing/TSRoutingService.h"
#include "tests/TSMapsFramework/TSMaps/View/MapViewFixture.h"

// What a routing delegate heard, with the thread of each report. It implements every report
// unless told otherwise and answers the hanging question with `retry`.
class RecordingRoutingDelegate : public TSRoutingDelegate {
 public:
  struct Failure {
    int32_t errorCode = 0;
    std::thread::id thread;
  };

  bool respondsTo(Method method) const override {
    return std::find(missing.begin(), missing.end(), method) == missing.end();
  }
  void routingServiceDidFinishRouteCalculationWithInfo(
      TSRoutingService&, const std::shared_ptr<TSRouteInformation>& information) override {
    std::lock_guard lock(mutex);
    routes.push_back(information);
    routeThreads.push_back(std::this_thread::get_id());
    if (onRoute) {
      onRoute();
    }
  }
  void routingServiceDidCalculateAllRoutes(TSRoutingService&) override {
    std::lock_guard lock(mutex);
    ++allRoutes;
  }
  void routingServiceDidFailWithErrorCode(TSRoutingService&, int32_t errorCode) override {
    std::lock_guard lock(mutex);
    failures.push_back({errorCode, std::this_thread::get_id()});
  }
  void routingServiceDidFinishRouteRequestWithJSONResponse(TSRoutingService&,
                                                           const std::string& json) override {
    std::lock_guard lock(mutex);
    answers.push_back(json);
  }
  bool routingServiceShouldRetryCalculatingRouteWithRouteHangingTime(TSRoutingService&,
                                                                     int32_t hangingTime) override {
    std::lock_guard lock(mutex);
    hangingTimes.push_back(hangingTime);
    return retry;
  }

  std::vector<Method> missing;
  bool retry = false;
  // Runs inside the finished-route report.
  std::function<void()> onRoute;

  mutable std::mutex mutex;
  std::vector<std::shared_ptr<TSRouteInformation>> routes;
  std::vector<std::thread::id> routeThreads;
  int allRoutes = 0;
  std::vector<Failure> failures;
  std::vector<std::string> answers;
  std::vector<int32_t> hangingTimes;
};

// The kit started offline on a copy of the Monaco version with the built routing files, and
// the shared routing service with a recording delegate; the test's thread is the main thread.
// No map view unless a test makes one.
class RoutingServiceFixture : public MapViewFixture {
 protected:
  // The demo route across Monaco, from the harbour of Fontvieille to Monte Carlo.
  static constexpr platform::Location kStart{43.7274, 7.4174};
  static constexpr platform::Location kDestination{43.7469, 7.4339};
  static constexpr int kOffline = 1;

  void SetUp() override {
    MapViewFixture::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    std::filesystem::copy(YPK_BUILT_ROUTING, bundle.mapResources() / "Routing",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    startKit();
    if (HasFatalFailure()) {
      return;
    }
    service = TSRoutingService::sharedInstance();
    service->setRoutingDelegate(delegate);
    newApiLines();
  }

  void TearDown() override {
    service.reset();
    TSRoutingService::releaseSharedInstanceForTesting();
    MapViewFixture::TearDown();
  }

  // A car route across Monaco computed on the device.
  static std::shared_ptr<TSRouteSettings> demoRoute() {
    auto settings = TSRouteSettings::routeSettings();
    settings->setStartCoordinate(kStart);
    settings->setDestinationCoordinate(kDestination);
    settings->setRouteConnectionMode(static_cast<TSRouteConnectionMode>(kOffline));
    settings->setRouteMode(TSRouteModeCarFastest);
    return settings;
  }

  // Asks for the route and pumps the main loop until the delegate has it.
  std::shared_ptr<TSRouteInformation> computeRoute(const TSRouteSettings& settings) {
    const size_t before = routeCount();
    service->calculateRoute(settings);
    if (!pumpUntil([&] { return routeCount() > before; })) {
      ADD_FAILURE() << "no route arrived";
      return nullptr;
    }
    std::lock_guard lock(delegate->mutex);
    return delegate->routes.back();
  }

  size_t routeCount() const {
    std::lock_guard lock(delegate->mutex);
    return delegate->routes.size();
  }
  size_t failureCount() const {
    std::lock_guard lock(delegate->mutex);
    return delegate->failures.size();
  }

  std::shared_ptr<TSRoutingService> service;
  std::shared_ptr<RecordingRoutingDelegate> delegate = std::make_shared<RecordingRoutingDelegate>();
};
