/*
 * Checks how a RouteManager tells listeners about finished routes. It covers which status maps to
 * which api code and whether the host is told, the early announcement of a route for starting
 * navigation, traffic reroutes passed to the matcher instead of the host, and the single notice to
 * a rerouting requester. Routes are either handed in through handRoute or computed by the routing
 * thread without maps, in which case they fail. route_reports records each report in order, as api
 * code, route id, whole metres, whole seconds and a final-notification flag.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/router/manager/RouteReports.h"
#include "tests/shared/vxcc/router/map/RouterLogFolder.h"
#include "tests/shared/vxcc/router/support/RecordingRouteReceiver.h"

namespace {

using route_reports::kAllCompleted;
using route_reports::Report;
using std::chrono::milliseconds;

// The longest the tests wait for the routing thread's reports.
constexpr milliseconds kPatience{10000};

std::unique_ptr<RouteManager> newManager(const std::string& routeFolder = "") {
  return std::unique_ptr<RouteManager>(RouteManager::createInstance(
      nullptr, "http://routes.example/", "en", routeFolder, VxRouterInitParameters{}));
}

// A route as a computation leaves it, with the status's api code unless given.
std::shared_ptr<CRoute> handRoute(int32_t id, RouteStatus status, float metres, float seconds) {
  auto route = std::make_shared<CRoute>(id, std::string());
  route->setStatus(status);
  route->routeLength = metres;
  route->duration = seconds;
  route->source = CRouterOutput::kSourceOnboard;
  return route;
}

bool contains(const std::string& text, const std::string& line) {
  return text.find(line) != std::string::npos;
}

TEST(RouteSignallingTest, AFinishedRouteIsReportedOnceInWholeUnitsThenAllRoutesCompleted) {
  RouterLogFolder log;
  auto& reports = route_reports::listen();
  auto manager = newManager();
  const auto route = handRoute(4711, eSUCCESS, 1234.9f, 99.99f);
  // publishComputation signals the route itself. It gives one report, with 1234.9 m and 99.99 s
  // cut to 1234 and 99 and final flag 1, then the all-completed marker, and it marks the route as
  // already signalled.
  manager->publishComputation(route, SRouteManagerInput(), false, false);
  EXPECT_EQ(reports.snapshot(),
            (std::vector<Report>{{kApiCodeSuccess, 4711, 1234, 99, 1}, kAllCompleted}));
  EXPECT_TRUE(route->signalSuppressed);

  // A second signal is refused and logged, so the count stays at two.
  manager->signalRoute(route);
  EXPECT_EQ(reports.snapshot().size(), 2u);
  EXPECT_TRUE(contains(log.text(), "This route, 4711, was already signaled"));
}

TEST(RouteSignallingTest, TheStatusDecidesTheApiCodeAndWhetherTheHostHears) {
  const struct {
    RouteStatus status;
    int32_t apiCode;
    bool reported;
  } cases[] = {
      {eCOMPUTATION_CANCELED, kApiCodeCanceled, false},
      {eIDENTICAL_WITH_REFERENCE, kApiCodeIdentical, true},
      {eTOO_SIMILAR_ALTERNATIVE, kApiCodeIdentical, true},
      {eAPP_IS_OFFLINE, kApiCodeAppOffline, true},
      {eINTERNET_IS_TURNED_OFF, kApiCodeInternetOff, true},
  };
  auto manager = newManager();
  for (const auto& c : cases) {
    RouterLogFolder log;
    auto& reports = route_reports::listen();
    // Adding the status to 900 gives each case its own id.
    const auto route = handRoute(900 + c.status, c.status, 10.0f, 2.0f);
    manager->signalRoute(route);
    EXPECT_EQ(route->apiCode, c.apiCode) << c.status;
    if (c.reported) {
      // The report carries 10 m and 2 s as whole numbers, and a bare signalRoute adds no
      // all-completed marker.
      EXPECT_EQ(reports.snapshot(), (std::vector<Report>{{c.apiCode, route->uniqueId, 10, 2, 1}}));
    } else {
      EXPECT_TRUE(reports.snapshot().empty());
      // A cancelled route still gets its api code, but the host is not told, and the log says so.
      EXPECT_TRUE(contains(log.text(), "Route finished: clients NOT NOTIFIED!"));
    }
  }
}

TEST(RouteSignallingTest, AFailedAlternativeAndATrafficReroutingAreNotReported) {
  auto& reports = route_reports::listen();
  auto manager = newManager();
  // Successful traffic reroutes and a failed alternative are each signalled, yet none of them
  // yields a report.
  for (const int32_t word : {ContinueWord::kTrafficRerouting, ContinueWord::kTrafficRecomputed}) {
    const auto route = handRoute(800 + word, eSUCCESS, 10.0f, 2.0f);
    route->input.continueWord = word;
    manager->signalRoute(route);
  }
  const auto alternative = handRoute(801, eCOMPUTATION_ERROR, 0.0f, 0.0f);
  alternative->input.continueWord = ContinueWord::kAlternative;
  manager->signalRoute(alternative);
  EXPECT_TRUE(reports.snapshot().empty());
}

TEST(RouteSignallingTest, AnEarlyRouteIsAnnouncedOnceForStartingNavigation) {
  RouterLogFolder log;
  auto& reports = route_reports::listen();
  auto manager = newManager();
  const auto route = handRoute(4712, eSUCCESS, 5000.4f, 300.7f);
  // Called twice, onRouteComputed announces the route only once, with final flag 0 and the values
  // cut to 5000 and 300.
  manager->onRouteComputed(route);
  manager->onRouteComputed(route);
  EXPECT_EQ(reports.snapshot(), (std::vector<Report>{{kApiCodeSuccess, 4712, 5000, 300, 0}}));
  EXPECT_TRUE(route->earlySignalled);
  EXPECT_TRUE(contains(log.text(), "Already signaled for start navigation: 4712"));
  // The final report still comes.
  manager->signalRoute(route);
  EXPECT_EQ(reports.snapshot().size(), 2u);
}

TEST(RouteSignallingTest, ARetimedTrafficReroutingTellsTheMatcherInsteadOfTheHost) {
  auto& reports = route_reports::listen();
  RecordingRouteReceiver matcher;
  auto manager = newManager();
  manager->setMatcher(&matcher);
  SRouteManagerInput input;
  input.continueWord = ContinueWord::kTrafficRerouting;
  // Without items the remaining time at the position is the whole old duration.
  input.referenceRoute = handRoute(4713, eSUCCESS, 9000.0f, 800.0f);
  const auto route = handRoute(4714, eSUCCESS, 9100.0f, 650.5f);
  // The reference route's 800 s and the new route's 650.5 s go to the matcher as one traffic
  // update, and the host hears nothing.
  manager->publishComputation(route, input, true, false);
  EXPECT_TRUE(route->signalSuppressed);
  EXPECT_TRUE(reports.snapshot().empty());
  EXPECT_EQ(matcher.trafficUpdates(), (std::vector<std::pair<float, float>>{{800.0f, 650.5f}}));
}

TEST(RouteSignallingTest, AnOnlineRouteWithTheServerOutOfReachReportsTheOfflineCode) {
  RouterLogFolder log;
  auto& reports = route_reports::listen();
  auto manager = newManager();
  SRouteManagerInput input;
  input.connectionMode = 0;
  // connectionMode 0 sends the request online; with the server out of reach it fails with the
  // offline code, zero distance and time, and a fresh non-zero id.
  manager->startNewComputation(input);
  // Two reports are expected: the route's failure and the all-completed marker.
  ASSERT_TRUE(reports.waitFor(2, kPatience));
  const std::vector<Report> got = reports.snapshot();
  EXPECT_EQ(got[0].code, kApiCodeAppOffline);
  EXPECT_NE(got[0].routeId, 0);
  EXPECT_EQ(got[0].distance, 0);
  EXPECT_EQ(got[0].time, 0);
  EXPECT_EQ(got[0].finalNotification, 1);
  EXPECT_EQ(got[1], kAllCompleted);
  EXPECT_EQ(manager->routeState(), RouteManager::kRouteStateFailed);
  // The request is logged for the calculation and again for the online computation, each in
  // its own words.
  const std::string text = log.text();
  for (const char* line : {"logCalculationInfo: Calculate 1 route(s)\n",
                           "logCalculationInfo: reroute: no\n",
                           "Online Computation: Calculate 1 route(s).\n",
                           "Online Computation:  Use toll roads.\n"}) {
    EXPECT_TRUE(contains(text, line)) << line;
  }
}

TEST(RouteSignallingTest, TheReroutingRequesterIsToldOnceAcrossThreads) {
  auto& reports = route_reports::listen();
  RecordingRouteReceiver requester;
  auto manager = newManager();
  auto from = handRoute(4715, eSUCCESS, 700.0f, 60.0f);
  from->input.connectionMode = 0;
  // The latch holds the routing thread at the start of the reroute, so another route can be
  // signalled while the requester is still registered.
  manager->armComputationLatch();
  manager->requestRerouting(7.42f, 43.73f, SegmentForMatching(), from, 0, &requester);
  ASSERT_TRUE(manager->waitAtComputationLatch(kPatience));
  // Another route reaches the host meanwhile: it takes the requester with it.
  manager->signalRoute(handRoute(4716, eSUCCESS, 10.0f, 1.0f));
  // The requester has been told exactly once, through the unrelated route.
  EXPECT_EQ(requester.signalCount(), 1);
  manager->releaseComputationLatch();
  // The rerouted route's own report finds no requester left.
  ASSERT_TRUE(reports.waitFor(3, kPatience));
  EXPECT_EQ(requester.signalCount(), 1);
}

TEST(RouteSignallingTest, AnUnknownCachedRouteReportsItsFailureAndLeavesALiveFolderAlone) {
  ScratchFolder scratch;
  const std::string root = scratch / "visualAdvices";
  auto& reports = route_reports::listen();
  auto manager = newManager(root);
  const std::string liveFolder = root + "/4717";
  ASSERT_TRUE(makeDirRecursive(liveFolder));

  manager->loadCachedRoute(4717);
  ASSERT_TRUE(reports.waitFor(2, kPatience));
  // An id with no cached route reports code 683 with zero distance and time, then the
  // all-completed marker.
  EXPECT_EQ(reports.snapshot(), (std::vector<Report>{{683, 4717, 0, 0, 1}, kAllCompleted}));
  // The next load drops the placeholder of the first.
  manager->loadCachedRoute(4718);
  ASSERT_TRUE(reports.waitFor(4, kPatience));
  manager->shutdown();
  // The folder for 4717 was made by the test, and it survives both loads and the shutdown.
  EXPECT_TRUE(std::filesystem::exists(liveFolder));
}

// A route published while the routing thread computes a reroute becomes the current route and
// is signalled; the computation goes on in a route of its own and leaves the published one
// whole.
TEST(RouteSignallingTest, ARoutePublishedDuringAComputationIsNotTheOneComputed) {
  auto manager = newManager();
  const auto reference = handRoute(4801, eSUCCESS, 900.0f, 90.0f);
  // The reference is published first, so the reroute has a current route to start from.
  manager->publishRoute(reference, SRouteManagerInput());
  manager->armComputationLatch();
  manager->requestRerouting(7.42f, 43.73f, SegmentForMatching(), reference, 0, nullptr);
  ASSERT_TRUE(manager->waitAtComputationLatch(milliseconds(5000)));

  auto& reports = route_reports::listen();
  const auto published = handRoute(4802, eSUCCESS, 1200.0f, 120.0f);
  manager->publishRoute(published, SRouteManagerInput());
  // Publishing while the thread is held replaces the drawn route at once and reports it with final
  // flag 1.
  EXPECT_EQ(manager->drawnCurrentRoute(), published);
  ASSERT_FALSE(reports.snapshot().empty());
  EXPECT_EQ(reports.snapshot().front(), (Report{kApiCodeSuccess, 4802, 1200, 120, 1}));

  manager->releaseComputationLatch();
  // Without maps the reroute fails.
  for (int wait = 0; wait < 500 && manager->routeState() != RouteManager::kRouteStateFailed;
       ++wait) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_EQ(manager->routeState(), RouteManager::kRouteStateFailed);
  // The failed computation left the published route's id, status, length and source unchanged.
  EXPECT_EQ(published->uniqueId, 4802);
  EXPECT_EQ(published->status, eSUCCESS);
  EXPECT_EQ(published->routeLength, 1200.0f);
  EXPECT_EQ(published->source, CRouterOutput::kSourceOnboard);
  manager->shutdown();
}

}  // namespace
