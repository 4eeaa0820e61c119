// The route server over a copy of the compiled Monaco whose road tiles the map data stand-in
// serves, with the device's own answers to route-server requests scripted into the stand-in
// route server: an online route rebuilt from the device's answer follows the route computed
// on board, and waits for a page missing on the device, fetched first; a hybrid route stays
// on board with every tile present and falls back to the server, online only, when it failed
// for missing tiles; an online area is the server's, and a hybrid area missing tiles takes
// the server's only when it answers 600.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <json/json.h>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/route/ComputeFlags.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"
#include "shared/vxcc/router/vocabulary/VXJsonAnswer.h"
#include "tests/shared/vxcc/router/manager/AreaReports.h"
#include "tests/shared/vxcc/router/manager/ManagerRequests.h"
#include "tests/shared/vxcc/router/manager/RouteReports.h"
#include "tests/shared/vxcc/router/manager/ServedMonaco.h"
#include "tests/shared/vxcc/router/map/RouterLogFolder.h"
#include "tests/shared/vxcc/router/solver/MonacoSolver.h"
#include "tests/support/Eventually.h"
#include "tests/support/ParsedJson.h"
#include "tools/routeserver_service/RouteServerService.h"

namespace {

using Service = standin::RouteServerService::Service;
using monaco_solver::kHarbour;
using monaco_solver::kLaTurbie;
using route_reports::Report;
using served_map::roadKey;
using served_monaco::servedMonaco;

constexpr std::chrono::milliseconds kPatience{60000};
// Road pages kept with the route, and its points.
constexpr int32_t kPointsAndPages = kComputeTiles | 0x8;

std::string mercatorText(const std::array<int32_t, 2>& at) {
  return std::to_string(at[0]) + "," + std::to_string(at[1]);
}

// From the harbour up to La Turbie, in the route server's own form, with the road pages the
// device rebuilds the route from.
const std::string kTripWithPages =
    "calcroute/json/1.0/en/?startMercator=" + mercatorText(kHarbour.mercator()) +
    "&destMercator=" + mercatorText(kLaTurbie.mercator()) +
    "&profile=carFastest&response_type=tiles&segTiles=yes";
// A 600 s car area from the harbour, in the route server's own form.
const std::string kHarbourArea =
    "DriveHull/json/1.0/en/?startMercator=" + mercatorText(kHarbour.mercator()) +
    "&transport=car&units=sec&range=600&response_type=mercators";

std::vector<int32_t> segmentsOf(const CRoute& route) {
  std::vector<int32_t> segments;
  for (const RouteElement& element : route.elements) {
    segments.push_back(element.globalSegmentId());
  }
  return segments;
}

class OnlineMonacoTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(servedMonaco().copy.available()) << "run the monaco_maps target first";
    ASSERT_FALSE(servedMonaco().tiles.empty());
  }
  void SetUp() override {
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    server_.start();
    startManager();
  }
  void TearDown() override {
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    manager_->shutdown();
    area_reports::stopListening();
    EXPECT_TRUE(servedMonaco().restoreEveryTile());
    manager_.reset();
    server_.stop();
  }

  // A new manager, which knows no earlier area.
  void startManager() {
    if (manager_ != nullptr) {
      manager_->shutdown();
    }
    manager_.reset(RouteManager::createInstance(servedMonaco().access.get(), "", "en", "",
                                                servedMonaco().router));
    manager_->setServerTexts(server_.baseUrl(), "", "1.0");
    area_reports::listen(*manager_);
  }

  // The routing map lets go of its tiles, and the road tiles of the levels leave the device,
  // held by the map data stand-in when asked for.
  void takeAwayTiles(int32_t firstLevel, int32_t lastLevel) {
    ASSERT_TRUE(manager_->requestFreeMemory(1));
    std::vector<uint32_t> ids;
    servedMonaco().access->getRoadsTree(0).query({0, 0, 1 << 25, 1 << 25}, firstLevel, lastLevel,
                                                 ids);
    ASSERT_FALSE(ids.empty());
    for (const uint32_t id : ids) {
      servedMonaco().takeAway(static_cast<int32_t>(id), true);
    }
  }

  static SRouteManagerInput trip(int32_t mode, int32_t computeFlags) {
    return manager_requests::carRoute(mode, computeFlags, kHarbour.mercator(),
                                      kLaTurbie.mercator());
  }

  static SRouteManagerInput harbourArea(int32_t mode) {
    return manager_requests::carArea(mode, kHarbour.mercator(), 600);
  }

  // The device's answer to a request in the route server's form.
  std::string answerOnDevice(const std::string& request) {
    VXJsonAnswer before;
    manager_->copyLastJsonAnswer(before);
    manager_->startServerRequest(request);
    VXJsonAnswer answer;
    EXPECT_TRUE(eventually(
        [&] { return manager_->copyLastJsonAnswer(answer) && answer.id != before.id; }, kPatience));
    EXPECT_EQ(parsedJson(answer.text)["status"]["apiCode"].asInt(), kApiCodeSuccess) << request;
    return answer.text;
  }

  // The route reports of one computation, up to its all-routes-completed call.
  std::vector<Report> compute(const SRouteManagerInput& input) {
    return route_reports::computeAll(*manager_, input, kPatience);
  }

  std::shared_ptr<CRoute> onlyRouteOf(const std::vector<Report>& reports) {
    std::shared_ptr<CRoute> route;
    if (reports.size() == 1) {
      EXPECT_EQ(manager_->findRoute(reports[0].routeId, route), RouteManager::kAnswerDone);
    }
    return route;
  }

  // The area exposed when the request's report came.
  std::shared_ptr<CDriveHull> computeArea(const SRouteManagerInput& input) {
    const std::optional<area_reports::Report> report =
        area_reports::computeArea(*manager_, input, kPatience);
    EXPECT_TRUE(report.has_value());
    return report ? report->area : nullptr;
  }

  standin::RouteServerService server_;
  std::unique_ptr<RouteManager> manager_;
};

TEST_F(OnlineMonacoTest, AnOnlineRouteRebuiltFromTheDevicesOwnAnswerFollowsTheRouteOnBoard) {
  const std::shared_ptr<CRoute> onboard = onlyRouteOf(compute(trip(1, kPointsAndPages)));
  ASSERT_NE(onboard, nullptr);
  ASSERT_EQ(onboard->status, eSUCCESS);
  server_.answer(Service::kRoute, answerOnDevice(kTripWithPages), 1);

  const std::vector<Report> got = compute(trip(0, kPointsAndPages));
  const std::shared_ptr<CRoute> rebuilt = onlyRouteOf(got);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(got[0].code, kApiCodeSuccess);
  EXPECT_EQ(rebuilt->source, CRouterOutput::kSourceServer);
  EXPECT_EQ(rebuilt->status, eSUCCESS);
  ASSERT_FALSE(onboard->elements.empty());
  EXPECT_EQ(segmentsOf(*rebuilt), segmentsOf(*onboard));
  EXPECT_EQ(rebuilt->pages.size(), onboard->pages.size());
  EXPECT_EQ(server_.requests(Service::kRoute).size(), 1u);
}

TEST_F(OnlineMonacoTest, APageMissingOnTheDeviceIsFetchedFirstAndTheRouteCompletesOnceItArrives) {
  const std::shared_ptr<CRoute> onboard = onlyRouteOf(compute(trip(1, kPointsAndPages)));
  ASSERT_NE(onboard, nullptr);
  ASSERT_FALSE(onboard->pages.empty());
  server_.answer(Service::kRoute, answerOnDevice(kTripWithPages), 1);
  // The routing map lets go of its tiles, and a page along the way leaves the device.
  ASSERT_TRUE(manager_->requestFreeMemory(1));
  const int32_t page = onboard->pages[onboard->pages.size() / 2].page;
  servedMonaco().takeAway(page, true);

  RouterLogFolder log;
  auto& reports = route_reports::listen();
  manager_->startNewComputation(trip(0, kPointsAndPages));
  ASSERT_TRUE(servedMonaco().service.waitForHeld(1, kPatience));
  EXPECT_EQ(servedMonaco().askedPriority(roadKey(page)), 500);
  ASSERT_TRUE(eventually(
      [&] { return log.text().find("Waiting for route page") != std::string::npos; }, kPatience));
  EXPECT_TRUE(reports.snapshot().empty());

  servedMonaco().service.releaseHeld();
  std::vector<Report> got;
  ASSERT_TRUE(reports.waitForAllCompleted(kPatience, got));
  const std::shared_ptr<CRoute> rebuilt = onlyRouteOf(got);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(got[0].code, kApiCodeSuccess);
  EXPECT_EQ(rebuilt->source, CRouterOutput::kSourceServer);
  EXPECT_EQ(segmentsOf(*rebuilt), segmentsOf(*onboard));
  EXPECT_TRUE(servedMonaco().onDevice(page));
}

TEST_F(OnlineMonacoTest, AHybridRouteWithEveryTileOnTheDeviceStaysOnBoardWithoutARequest) {
  RouterLogFolder log;
  const std::vector<Report> got = compute(trip(2, kPointsAndPages));
  const std::shared_ptr<CRoute> route = onlyRouteOf(got);
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(got[0].code, kApiCodeSuccess);
  EXPECT_EQ(route->source, CRouterOutput::kSourceOnboard);
  EXPECT_NE(log.text().find("Hybrid mode: do NOT go online."), std::string::npos);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(OnlineMonacoTest, AHybridRouteFailedForMissingTilesFallsBackToTheServerOnlyWhileOnline) {
  const std::vector<Report> onboardReports = compute(trip(1, 0));
  ASSERT_EQ(onboardReports.size(), 1u);
  const std::string answer = answerOnDevice(kTripWithPages);
  struct Row {
    bool online;
    bool fromServer;
  };
  for (const Row row : {Row{true, true}, Row{false, false}}) {
    SCOPED_TRACE(row.online ? "online" : "offline");
    server_.answer(Service::kRoute, answer, 1);
    takeAwayTiles(1, 5);
    tessara::HTTP::HttpManager::getInstance().setOnline(row.online);
    const std::size_t sentBefore = server_.requests(Service::kRoute).size();
    const std::vector<Report> got = compute(trip(2, 0));
    ASSERT_EQ(got.size(), 1u);
    if (row.fromServer) {
      // The server's totals: those of the device's own route.
      EXPECT_EQ(got[0], (Report{kApiCodeSuccess, got[0].routeId, onboardReports[0].distance,
                                onboardReports[0].time, 1}));
      const std::shared_ptr<CRoute> route = onlyRouteOf(got);
      ASSERT_NE(route, nullptr);
      EXPECT_EQ(route->source, CRouterOutput::kSourceServer);
      EXPECT_EQ(server_.requests(Service::kRoute).size(), sentBefore + 1);
    } else {
      EXPECT_NE(got[0].code, kApiCodeSuccess);
      EXPECT_NE(got[0].code, kApiCodeAppOffline);
      EXPECT_EQ(server_.requests(Service::kRoute).size(), sentBefore);
    }
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    ASSERT_TRUE(servedMonaco().restoreEveryTile());
  }
}

TEST_F(OnlineMonacoTest, AnOnlineAreaIsTheServersAreaFromOneRequest) {
  const std::string answer = answerOnDevice(kHarbourArea);
  server_.answer(Service::kReachableArea, answer, 1);
  const std::shared_ptr<CDriveHull> area = computeArea(harbourArea(0));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->status, eSUCCESS);
  EXPECT_EQ(area->source, CRouterOutput::kSourceServer);
  const Json::Value root = parsedJson(answer);
  std::vector<int32_t> expected;
  for (const Json::Value& value : root["driveHull"]["mercPoints"]) {
    expected.push_back(value.asInt());
  }
  std::vector<int32_t> points;
  for (const MercatorPosition& point : area->points) {
    points.push_back(point.x);
    points.push_back(point.y);
  }
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(points, expected);

  const auto sent = server_.requests(Service::kReachableArea);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].path.find("/DriveHull/json/1.0/en/"), std::string::npos) << sent[0].path;
  EXPECT_TRUE(server_.requests(Service::kRoute).empty());
}

TEST_F(OnlineMonacoTest, AHybridAreaMissingTilesTakesTheServersAreaOnlyOn600) {
  const std::string answer = answerOnDevice(kHarbourArea);
  struct Row {
    std::string body;
    int httpStatus;
    int32_t source;
  };
  const Row rows[] = {
      {answer, 200, CRouterOutput::kSourceServer},
      {standin::RouteServerService::statusBody(683, 400), 400, CRouterOutput::kSourceOnboard},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body.substr(0, 40));
    startManager();
    server_.answer(Service::kReachableArea, row.body, 1, row.httpStatus);
    const std::size_t sentBefore = server_.requests(Service::kReachableArea).size();
    // The area is computed on board all the same, but for the tiles of the last level.
    takeAwayTiles(5, 5);
    const std::shared_ptr<CDriveHull> area = computeArea(harbourArea(2));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->status, eSUCCESS);
    EXPECT_EQ(area->source, row.source);
    if (row.source == CRouterOutput::kSourceOnboard) {
      EXPECT_FALSE(area->missingTiles.empty());
    }
    EXPECT_EQ(server_.requests(Service::kReachableArea).size(), sentBefore + 1);
    manager_->shutdown();
    ASSERT_TRUE(servedMonaco().restoreEveryTile());
  }
}

}  // namespace
