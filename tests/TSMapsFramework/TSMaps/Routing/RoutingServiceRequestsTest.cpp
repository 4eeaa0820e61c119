// Route requests through the routing service over the kit started on the Monaco version:
// what reaches the engine, in order, and what the routing delegate hears of finished, failed,
// hanging and server-like computations. Each test runs in a process of its own.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "tests/TSMapsFramework/TSMaps/Routing/RoutingServiceFixture.h"
#include "tests/support/Eventually.h"

namespace {

using Method = TSRoutingDelegate::Method;

class RoutingServiceRequestsTest : public RoutingServiceFixture {};

// Each line appears, in the order given.
void expectLinesInOrder(const std::string& log, const std::vector<std::string>& lines) {
  // Each search starts inside the previous match, on its closing newline, so the lines must appear
  // in the order given, and the leading tab ties a match to the start of a logged call. Example:
  // if "VX_ClearRoutes 0\n" is found at offset 40, from moves to 57, which is the last byte of
  // that 18-byte match.
  size_t from = 0;
  for (const std::string& line : lines) {
    const size_t at = log.find("\t" + line, from);
    // An ASSERT inside this void helper only leaves the helper. The failure is still recorded, and
    // the calling test goes on.
    ASSERT_NE(at, std::string::npos) << line << " missing after offset " << from << " in\n" << log;
    from = at + line.size();
  }
}

TEST_F(RoutingServiceRequestsTest, ARouteIsAskedStepByStepAndArrivesOnTheMainQueue) {
  const auto route = computeRoute(*demoRoute());
  ASSERT_NE(route, nullptr);

  const std::string advisorConfigs = (bundle.kitBundle() / "AdvisorConfigs").string();
  // Clearing routes, reloading the advice places from the kit bundle's AdvisorConfigs folder and
  // switching traffic routing off must all come before the route call itself.
  expectLinesInOrder(
      apiLog(), {"VX_ClearRoutes 0\n", "VX_ReloadAdvicePlacesConfigFile " + advisorConfigs + "\n",
                 "VX_SetTrafficRouting 0\n", "VX_SetRouteLongLat\n"});
  // One request reaches the engine as exactly one route call.
  EXPECT_EQ(countOf(apiLog(), "\tVX_SetRouteLongLat\n"), 1u);

  EXPECT_GT(route->routeID(), 0u);
  EXPECT_GT(route->distance(), 1000);
  EXPECT_GT(route->estimatedTime(), 0);
  EXPECT_EQ(route->routeMode(), TSRouteModeCarFastest);
  EXPECT_EQ(route->trafficDelay(), 0);
  EXPECT_FALSE(route->isCalculatedWithTraffic());
  ASSERT_TRUE(route->routeSummary().has_value());
  EXPECT_FALSE(route->routeSummary()->empty());
  // The delegate records from other threads, so its fields are read under its mutex. The last
  // route report must have come on the test's own thread.
  std::lock_guard lock(delegate->mutex);
  EXPECT_EQ(delegate->routeThreads.back(), std::this_thread::get_id());
}

TEST_F(RoutingServiceRequestsTest, RefusedRequestsFailAtOnceWithoutReachingTheEngine) {
  struct Row {
    const char* name;
    std::function<void(TSRouteSettings&)> change;
    int32_t errorCode;
  };
  // The second field of each row edits the demo settings into a refused request, and the third is
  // the error code the delegate must get for it.
  const Row rows[] = {
      {"no route asked", [](TSRouteSettings& s) { s.setMaximumReturnedRoutes(0); }, 28},
      {"a via point of another kind",
       [](TSRouteSettings& s) { s.setViaPoints(TSRouteSettings::ViaPoints{nullptr}); }, 684},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto settings = demoRoute();
    row.change(*settings);
    // Nothing pumps the main loop between the call and the check, so the failure has to be
    // reported before calculateRoute returns.
    const size_t before = failureCount();
    service->calculateRoute(*settings);
    ASSERT_EQ(failureCount(), before + 1);
    std::lock_guard lock(delegate->mutex);
    EXPECT_EQ(delegate->failures.back().errorCode, row.errorCode);
    // A refused request must never reach the engine's route call.
    EXPECT_EQ(newApiLines().find("VX_SetRouteLongLat"), std::string::npos);
  }
  // Across both rows the kit logs its failure callback exactly twice, once for each refused
  // request.
  EXPECT_EQ(countOf(kitLog(), "Sending route calculation failed callback."), 2u);
}

TEST_F(RoutingServiceRequestsTest, HostileSettingsArePassedOnAsGiven) {
  auto settings = demoRoute();
  // The start is NaN and infinity, the route count is near the top of uint32, the width is
  // negative and both enums are out of range. None of this stops the request from reaching the
  // engine.
  settings->setStartCoordinate({std::nan(""), std::numeric_limits<double>::infinity()});
  settings->setMaximumReturnedRoutes(4'000'000'000u);
  settings->setRouteCorridorWidth(-1);
  settings->setRouteMode(static_cast<TSRouteMode>(99));
  settings->setRouteConnectionMode(static_cast<TSRouteConnectionMode>(-4));
  service->calculateRoute(*settings);
  EXPECT_EQ(countOf(newApiLines(), "\tVX_SetRouteLongLat\n"), 1u);
  // One zero-length pump lets any queued report run, and still no route may have arrived by then.
  platform::MainLoop::runFor(std::chrono::milliseconds(0));
  EXPECT_EQ(routeCount(), 0u);
}

TEST_F(RoutingServiceRequestsTest, WithoutTheAdviceFolderThePlacesReloadFromTheEngineFolder) {
  bundle.removeAdvisorConfigs();
  service->calculateRoute(*demoRoute());
  // With the advisor folder gone, the reload call carries an empty path.
  EXPECT_NE(newApiLines().find("\tVX_ReloadAdvicePlacesConfigFile \n"), std::string::npos);
}

TEST_F(RoutingServiceRequestsTest, WithoutAFailureReportNoRouteCountsAsOne) {
  // Without a failure method on the delegate, a request for zero routes still yields a non-null
  // result from computeRoute. The test above shows that such a request is otherwise refused with
  // 28.
  delegate->missing = {Method::DidFailWithErrorCode};
  auto settings = demoRoute();
  settings->setMaximumReturnedRoutes(0);
  EXPECT_NE(computeRoute(*settings), nullptr);
}

TEST_F(RoutingServiceRequestsTest, EngineFailuresReachTheDelegateAsKitErrorCodes) {
  // The route-complete callback is fired straight through the registry, as the engine would fire
  // it, with no request made first.
  auto& registry = VXCallbackRegistry::instance();
  // A dropped route is told to nobody; the failures after it arrive in order.
  registry.invoke<VXRouteCompleteCallback>(kRouteCompleteSlot, 907, 5, 100, 10, 1);
  registry.invoke<VXRouteCompleteCallback>(kRouteCompleteSlot, 3, 0, 0, 0, 1);
  // Engine codes 3 and 20 must come out as 684 and 13, in that order.
  registry.invoke<VXRouteCompleteCallback>(kRouteCompleteSlot, 20, 0, 0, 0, 1);
  ASSERT_TRUE(pumpUntil([&] { return failureCount() >= 2; }));
  // After two failures, one more zero-length pump gives any extra report the chance to arrive
  // before the count is checked as exactly two.
  platform::MainLoop::runFor(std::chrono::milliseconds(0));
  std::lock_guard lock(delegate->mutex);
  ASSERT_EQ(delegate->failures.size(), 2u);
  EXPECT_EQ(delegate->failures[0].errorCode, 684);
  EXPECT_EQ(delegate->failures[1].errorCode, 13);
  EXPECT_EQ(delegate->failures[1].thread, std::this_thread::get_id());
  EXPECT_TRUE(delegate->routes.empty());
}

TEST_F(RoutingServiceRequestsTest, APedestrianRouteIsDrawnAsSuchBeforeTheDelegateHearsOfIt) {
  std::string logWhenTold;
  // The hook snapshots the engine log at the moment the delegate hears of the route, so the
  // pedestrian call must already be in it then.
  delegate->onRoute = [&] { logWhenTold = apiLog(); };
  auto settings = demoRoute();
  settings->setRouteMode(TSRouteModePedestrian);
  const auto route = computeRoute(*settings);
  ASSERT_NE(route, nullptr);
  EXPECT_NE(logWhenTold.find("\tVX_PedestrianRouteByUniqueId " + std::to_string(route->routeID()) +
                             " 1\n"),
            std::string::npos);
  EXPECT_NE(logWhenTold.find("Pedestrian"), std::string::npos);
}

TEST_F(RoutingServiceRequestsTest, ARequestFromInsideAFinishedReportIsServedToo) {
  int told = 0;
  delegate->onRoute = [&] {
    // Only the first report asks again; otherwise every new route would start another request.
    if (++told == 1) {
      service->calculateRoute(*demoRoute());
    }
  };
  service->calculateRoute(*demoRoute());
  EXPECT_TRUE(pumpUntil([&] { return routeCount() >= 2; }));
}

TEST_F(RoutingServiceRequestsTest, TheHangingQuestionPassesTheDelegatesAnswerToTheEngine) {
  struct Row {
    const char* name;
    std::vector<Method> missing;
    bool retry;
    const char* told;
  };
  // The third row keeps retry set but hides the delegate method, so the engine is told 0 and no
  // hanging time is recorded.
  const Row rows[] = {
      {"retry", {}, true, "VX_InformAboutInternetStatus 1\n"},
      {"give up", {}, false, "VX_InformAboutInternetStatus 0\n"},
      {"no such report",
       {Method::ShouldRetryCalculatingRouteWithRouteHangingTime},
       true,
       "VX_InformAboutInternetStatus 0\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    delegate->missing = row.missing;
    delegate->retry = row.retry;
    // This read is discarded before the invoke, so the check below only looks at lines logged
    // after it.
    newApiLines();
    // Asked on the calling thread, which waits for the answer.
    VXCallbackRegistry::instance().invoke<VXRouteComputationHangingCallback>(
        kOnlineRouteComputationHangingSlot, 7);
    EXPECT_NE(newApiLines().find(std::string("\t") + row.told), std::string::npos);
  }
  std::lock_guard lock(delegate->mutex);
  // Only the two rows whose delegate has the method record the hanging time 7.
  EXPECT_EQ(delegate->hangingTimes, (std::vector<int32_t>{7, 7}));
}

TEST_F(RoutingServiceRequestsTest, AServerLikeRequestIsAnsweredWithItsJson) {
  char request[160];
  std::snprintf(request, sizeof request,
                "calcroute?start=%.6f,%.6f&dest=%.6f,%.6f&profile=carFastest", kStart.latitude,
                kStart.longitude, kDestination.latitude, kDestination.longitude);
  service->calculateRouteWithRequest(request);
  // The JSON answer arrives asynchronously, so the test polls under the delegate's mutex until one
  // is present.
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(delegate->mutex);
    return !delegate->answers.empty();
  }));
  std::lock_guard lock(delegate->mutex);
  EXPECT_NE(delegate->answers.front().find("\"apiCode\""), std::string::npos);
  EXPECT_NE(delegate->answers.front().find("\"route\""), std::string::npos);
}

}  // namespace
