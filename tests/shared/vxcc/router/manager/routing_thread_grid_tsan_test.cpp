/*
 * Drives a RouteManager's routing thread over the shared street grid and checks what reaches the
 * host through route_reports: a route report followed by the all-completed entry, silence after a
 * clear, and how many reroutings are signalled. Several tests arm the computation latch so the
 * thread stops right after taking a command, post a second command while the first is held, and
 * then release the latch to see which result survives. The pending slot empties when the thread
 * takes a command, and waitForTake polls for that. A RecordingRouteReceiver set as matcher
 * collects the traffic updates and signals that bypass the host's reports.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/router/vocabulary/VXViaPoint.h"
#include "tests/shared/vxcc/router/manager/GridManager.h"
#include "tests/shared/vxcc/router/manager/RouteReports.h"
#include "tests/shared/vxcc/router/support/RecordingRouteReceiver.h"

namespace {

using std::chrono::milliseconds;

// Upper bound for every report and latch wait, so a thread that hangs fails an assertion instead
// of blocking the test.
constexpr milliseconds kPatience{10000};

// Whether the thread took what was posted: a computation held it until then.
bool waitForTake(RouteManager& manager) {
  // Polls up to 1000 times at 10 ms, about ten seconds in all, and gives up with false if the slot
  // is still occupied.
  for (int wait = 0; wait < 1000; ++wait) {
    // kNone means nothing is waiting in the slot, so the thread has taken the last posted command.
    if (manager.pendingKind() == CommandKind::kNone) {
      return true;
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
  return false;
}

TEST(RoutingThreadGridTest, ANewRouteIsReportedThenAllRoutesCompleted) {
  auto& reports = route_reports::listen();
  auto manager = grid_manager::managerWithRoute(kRouteModeCarFastest);
  // Two reports: the route itself, then the all-completed entry.
  ASSERT_TRUE(reports.waitFor(2, kPatience));
  const auto got = reports.snapshot();
  EXPECT_EQ(got[0].code, 600);
  EXPECT_GT(got[0].distance, 0);
  EXPECT_EQ(got[0].finalNotification, 1);
  EXPECT_EQ(got[1], route_reports::kAllCompleted);
  std::shared_ptr<CRoute> route;
  // The reported id must already resolve through findRoute, so the route is stored by the time it
  // is reported.
  ASSERT_EQ(manager->findRoute(got[0].routeId, route), RouteManager::kAnswerDone);
  EXPECT_EQ(route->source, CRouterOutput::kSourceOnboard);
  EXPECT_EQ(reports.reroutings(), 0);
}

TEST(RoutingThreadGridTest, AClearOfAllRoutesDuringAComputationReportsNothing) {
  auto& reports = route_reports::listen();
  auto manager = std::unique_ptr<RouteManager>(RouteManager::createInstance(
      grid_solver::grid().access.get(), "", "en", "", grid_solver::grid().router));
  // Arming before the start makes the thread stop just after taking the command, so the cancel
  // below lands while that computation is held.
  manager->armComputationLatch();
  manager->startNewComputation(grid_manager::routeInput(kRouteModeCarFastest));
  ASSERT_TRUE(manager->waitAtComputationLatch(kPatience));
  manager->cancelComputation(0);
  manager->releaseComputationLatch();
  // The computation stops and the clear's own pass follows; nothing reaches the host.
  ASSERT_TRUE(waitForTake(*manager));
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_TRUE(reports.snapshot().empty());
  EXPECT_EQ(manager->routeState(), RouteManager::kRouteStateCancelled);
}

TEST(RoutingThreadGridTest, ANewComputationPostedAfterTheTakeStopsTheTakenOne) {
  auto& reports = route_reports::listen();
  auto manager = std::unique_ptr<RouteManager>(RouteManager::createInstance(
      grid_solver::grid().access.get(), "", "en", "", grid_solver::grid().router));
  manager->armComputationLatch();
  manager->startNewComputation(grid_manager::routeInput(kRouteModeCarFastest));
  ASSERT_TRUE(manager->waitAtComputationLatch(kPatience));
  // A second request whose destination is the grid's row-middle place (1, 2), nearer than the
  // first one's.
  SRouteManagerInput shorter = grid_manager::routeInput(kRouteModeCarFastest);
  const MercatorPosition to = grid_manager::rowMiddle(1, 2).mercator();
  shorter.destinationMercator = {to.x, to.y};
  // The geographic destination is derived from the Mercator one so both forms name the same place.
  shorter.destinationGeo = inputGeoOf(shorter.destinationMercator);
  manager->startNewComputation(shorter);
  // Posting the new computation already clears keepsRunning while the taken one is still held at
  // the latch.
  EXPECT_FALSE(manager->keepsRunning());
  manager->releaseComputationLatch();

  ASSERT_TRUE(reports.waitFor(2, kPatience));
  std::this_thread::sleep_for(milliseconds(200));
  const auto got = reports.snapshot();
  // Exactly two: the stopped computation adds no report of its own, and the route found is the
  // second request's.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].code, 600);
  EXPECT_EQ(got[1], route_reports::kAllCompleted);
  std::shared_ptr<CRoute> route;
  ASSERT_EQ(manager->findRoute(got[0].routeId, route), RouteManager::kAnswerDone);
  EXPECT_EQ(route->input.destinationMercator, shorter.destinationMercator);
}

TEST(RoutingThreadGridTest, TwoViaPointChangesWhileTheFirstIsInterruptedTellTheHostOnce) {
  auto& reports = route_reports::listen();
  auto manager = grid_manager::managerWithRoute(kRouteModeCarFastest);
  ASSERT_TRUE(reports.waitFor(2, kPatience));
  const street_grid::Place via = grid_manager::rowMiddle(2, 1);
  manager->armComputationLatch();
  manager->addViaPoint(0.0f, 0.0f, SegmentForMatching(),
                       {1, static_cast<float>(via.longitude), static_cast<float>(via.latitude)}, 0);
  ASSERT_TRUE(manager->waitAtComputationLatch(kPatience));
  manager->removeViaPoint(0.0f, 0.0f, SegmentForMatching(), 1);
  manager->releaseComputationLatch();
  // Only the second change's route is reported.
  ASSERT_TRUE(reports.waitFor(4, kPatience));
  std::this_thread::sleep_for(milliseconds(200));
  // Four reports: the first route's two plus the route and all-completed entry of the second
  // change, with one rerouting signalled for both changes.
  EXPECT_EQ(reports.snapshot().size(), 4u);
  EXPECT_EQ(reports.reroutings(), 1);
}

TEST(RoutingThreadGridTest, AModifiedRouteTellsTheHostThatAReroutingStarts) {
  auto& reports = route_reports::listen();
  auto manager = grid_manager::managerWithRoute(kRouteModeCarFastest);
  ASSERT_TRUE(reports.waitFor(2, kPatience));
  // Unblocking roads modifies the route, so the host is told once that a rerouting starts, and two
  // more reports follow.
  manager->unblockAllRoads(0.0f, 0.0f, SegmentForMatching());
  ASSERT_TRUE(reports.waitFor(4, kPatience));
  EXPECT_EQ(reports.reroutings(), 1);
  // A new computation modifies nothing.
  manager->startNewComputation(grid_manager::routeInput(kRouteModeCarFastest));
  ASSERT_TRUE(reports.waitFor(6, kPatience));
  EXPECT_EQ(reports.reroutings(), 1);
}

TEST(RoutingThreadGridTest, ATrafficReroutingOfARetimedRouteOnlyTellsTheMatcher) {
  auto& reports = route_reports::listen();
  RecordingRouteReceiver matcher;
  auto manager = grid_manager::managerWithRoute(kRouteModeCarFastest);
  manager->setMatcher(&matcher);
  ASSERT_TRUE(reports.waitFor(2, kPatience));
  std::shared_ptr<CRoute> followed;
  ASSERT_EQ(manager->findRoute(reports.snapshot()[0].routeId, followed), RouteManager::kAnswerDone);

  const street_grid::Place at = grid_manager::rowMiddle(1, 0);
  manager->requestRerouting(static_cast<float>(at.longitude), static_cast<float>(at.latitude),
                            SegmentForMatching(), nullptr, 1, &matcher);
  // The request is made at row-middle (1, 0) with the matcher as receiver, so its result arrives
  // as a traffic update rather than a report.
  ASSERT_TRUE(matcher.waitForTrafficUpdates(1, kPatience));
  // Without a known item at the position the whole re-timed duration is what remains.
  const auto updates = matcher.trafficUpdates();
  EXPECT_EQ(updates[0].first, followed->duration);
  EXPECT_GT(updates[0].second, 0.0f);
  std::this_thread::sleep_for(milliseconds(200));
  // No new report, rerouting or matcher signal follows the traffic update.
  EXPECT_EQ(reports.snapshot().size(), 2u);
  EXPECT_EQ(reports.reroutings(), 0);
  EXPECT_EQ(matcher.signalCount(), 0);
  std::shared_ptr<CRoute> current;
  ASSERT_TRUE(manager->tryReadCurrentRoute(current));
  // Pointer equality: the current route is still the same object that was followed.
  EXPECT_EQ(current, followed);
}

TEST(RoutingThreadGridTest, ARouteWithItsOwnFolderSetsTheAdvisorsDestinationRule) {
  auto& reports = route_reports::listen();
  auto manager = std::unique_ptr<RouteManager>(RouteManager::createInstance(
      grid_solver::grid().access.get(), "", "en", "", grid_solver::grid().router));
  const std::shared_ptr<TsAdvisor> advisor = currentAdvisor();
  // before is the advisor flag stored ahead of each computation and after the value expected once
  // its reports arrive.
  const struct {
    int32_t computeFlags;
    bool simplified;
    bool before;
    bool after;
  } cases[] = {{grid_manager::kPointsAndItems, false, true, false},
               {grid_manager::kPointsAndItems, true, false, true},
               // Without a folder the rule is left as it was.
               {0x2, false, true, true}};
  // Each computation adds a route report and the all-completed entry, so the cumulative target
  // grows 2, 4, 6.
  std::size_t expected = 0;
  for (const auto& c : cases) {
    advisor->simplifiedDestination.store(c.before);
    SRouteManagerInput input = grid_manager::routeInput(kRouteModeCarFastest);
    input.computeFlags = c.computeFlags;
    // Switch 2 carries the value the rule takes when the route has a folder.
    input.requestSwitches[2] = c.simplified;
    manager->startNewComputation(input);
    expected += 2;
    ASSERT_TRUE(reports.waitFor(expected, kPatience));
    // Streaming the flags and the switch shows which case failed.
    EXPECT_EQ(advisor->simplifiedDestination.load(), c.after) << c.computeFlags << c.simplified;
  }
}

}  // namespace
