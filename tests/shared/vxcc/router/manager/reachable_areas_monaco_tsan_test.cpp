/*
 * Exercises reachable-area (drive hull) computation on the Monaco map with the HTTP layer switched
 * offline, so every area must come from the onboard solver. SetUp builds a fresh manager and
 * routes its area reports to area_reports. Each test posts a request through compute and then
 * reads back the hull the manager exposes. TearDown shuts the manager down before the listener
 * stops. The tests compare the reported box with the hull, check that an identical request is
 * reused, and check that a change of unit, unreachable-part flag or toll profile computes a new
 * hull.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "tests/shared/vxcc/router/manager/AreaReports.h"
#include "tests/shared/vxcc/router/map/RouterLogFolder.h"
#include "tests/shared/vxcc/router/solver/MonacoSolver.h"

namespace {

using monaco_solver::kHarbour;
using monaco_solver::monaco;
using std::chrono::milliseconds;

// How long compute waits for an area report before it counts the request as unanswered.
constexpr milliseconds kPatience{60000};

class ReachableAreasMonacoTest : public testing::Test {
 protected:
  void SetUp() override {
    // Set before the manager exists, so no request in these tests can reach a server and the
    // hybrid case must fall back to onboard.
    tessara::HTTP::HttpManager::getInstance().setOnline(false);
    manager_.reset(
        RouteManager::createInstance(monaco().access.get(), "", "en", "", monaco().router));
    area_reports::listen(*manager_);
  }
  void TearDown() override {
    manager_->shutdown();
    area_reports::stopListening();
  }

  // A car-fastest area of range 600 around the harbour, with unit 0. The plain onboard tests pass
  // connectionMode 1 and the hybrid test passes 2.
  static SRouteManagerInput carArea(int32_t connectionMode) {
    SRouteManagerInput input;
    input.routeProfile.fromRouteMode(kRouteModeCarFastest);
    input.reachRequest = true;
    input.unit = 0;
    input.range = 600;
    input.connectionMode = connectionMode;
    input.startMercator = kHarbour.mercator();
    input.startGeo = {static_cast<float>(kHarbour.longitude),
                      static_cast<float>(kHarbour.latitude)};
    return input;
  }

  // Posts the request and waits for its report; the box it reported.
  std::array<int, 4> compute(const SRouteManagerInput& input) {
    const std::optional<area_reports::Report> report =
        area_reports::computeArea(*manager_, input, kPatience);
    EXPECT_TRUE(report.has_value());
    // A missed report has already failed the test; the all-zero box lets the caller go on without
    // reading an empty optional.
    return report ? report->box : std::array<int, 4>{};
  }

  std::unique_ptr<RouteManager> manager_;
};

TEST_F(ReachableAreasMonacoTest, AHarbourCarAreaIsComputedExposedAndReportedByItsBox) {
  const std::array<int, 4> box = compute(carArea(1));
  const std::shared_ptr<CDriveHull> area = manager_->exposedDriveHull();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->status, eSUCCESS);
  EXPECT_EQ(area->source, CRouterOutput::kSourceOnboard);
  EXPECT_EQ(manager_->getStatusOfLastRouteComputation(), 0);
  std::array<int32_t, 4> expected{};
  ASSERT_TRUE(area->getBoundingBox(expected));
  // The reported box must equal the exposed hull's own bounding box, element by element.
  EXPECT_EQ(box, (std::array<int, 4>{expected[0], expected[1], expected[2], expected[3]}));
  const auto harbour = kHarbour.mercator();
  // Elements 0 and 1 are lower bounds and 2 and 3 are upper bounds in mercator units, so the
  // harbour must lie strictly inside the box.
  EXPECT_LT(box[0], harbour[0]);
  EXPECT_GT(box[2], harbour[0]);
  EXPECT_LT(box[1], harbour[1]);
  EXPECT_GT(box[3], harbour[1]);
}

TEST_F(ReachableAreasMonacoTest, ARepeatedRequestReusesTheAreaAndAnyDifferenceComputesAnew) {
  compute(carArea(1));
  const std::shared_ptr<CDriveHull> first = manager_->exposedDriveHull();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->status, eSUCCESS);
  {
    RouterLogFolder log;
    compute(carArea(1));
    // The input is the same as the first request, so the manager keeps the exposed pointer instead
    // of computing again, and it logs that it did.
    EXPECT_EQ(manager_->exposedDriveHull(), first);
    EXPECT_NE(log.text().find("Requested DriveHull already calculated and exposed!"),
              std::string::npos);
  }

  // 600 metres is not 600 seconds; an area with its unreachable part is another area.
  SRouteManagerInput byDistance = carArea(1);
  byDistance.unit = 1;
  SRouteManagerInput withHoles = carArea(1);
  withHoles.nonReachable = true;
  SRouteManagerInput avoidingTolls = carArea(1);
  avoidingTolls.routeProfile.avoidTollRoads = true;
  // Each variant differs from the hull exposed just before it, so each must replace it; the new
  // hull's stored input shows which request it answers.
  for (const SRouteManagerInput& input : {byDistance, withHoles, avoidingTolls}) {
    const std::shared_ptr<CDriveHull> before = manager_->exposedDriveHull();
    compute(input);
    const std::shared_ptr<CDriveHull> after = manager_->exposedDriveHull();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->input.unit, input.unit);
    EXPECT_EQ(after->input.nonReachable, input.nonReachable);
  }
}

// connectionMode 2 asks for the hybrid path; with the HTTP layer offline the result must still be
// a successful onboard hull.
TEST_F(ReachableAreasMonacoTest, AHybridAreaKeepsItsOnboardResultWhileTheServerIsOutOfReach) {
  compute(carArea(2));
  const std::shared_ptr<CDriveHull> area = manager_->exposedDriveHull();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->status, eSUCCESS);
  EXPECT_EQ(area->source, CRouterOutput::kSourceOnboard);
}

}  // namespace
