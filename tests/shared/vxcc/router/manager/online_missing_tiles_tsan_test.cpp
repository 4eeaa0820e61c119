// The route server when the device misses tiles, over the street grid whose tiles the map
// data stand-in serves: a hybrid route that failed on board for missing tiles falls back to
// the server (online only), one that succeeded asks it by the routing rules and takes its
// route only when more than a minute faster, a page of the server's route missing on the
// device is fetched first and waited for, a hybrid area missing tiles takes the server's only
// when it answers 600, and routes that wait for their corridors are reported one by one as
// their pages arrive (without the wait, at once, their corridors asked for all the same).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <iomanip>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/server/RequestResult.h"
#include "shared/vxcc/router/server/RouteAnswerFlags.h"
#include "shared/vxcc/router/server/RouteAnswerText.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"
#include "tests/shared/vxcc/router/manager/AreaReports.h"
#include "tests/shared/vxcc/router/manager/ManagerRequests.h"
#include "tests/shared/vxcc/router/manager/RouteReports.h"
#include "tests/shared/vxcc/router/manager/ServedStreetGrid.h"
#include "tests/support/Eventually.h"
#include "tools/routeserver_service/RouteServerService.h"

namespace {

using namespace std::chrono_literals;
using Service = standin::RouteServerService::Service;
using route_reports::Report;
using served_grid::gridService;
using served_grid::roadKey;

constexpr std::chrono::milliseconds kPatience{30000};
constexpr const char* kRouteAnswer =
    R"({"status":{"apiCode":600},"route":{"routelength":1234.9,"duration":99.6}})";

// The middle of the block east of junction (row, column).
MercatorPosition blockMiddle(int row, int column) {
  const street_grid::Place west = street_grid::junction(row, column);
  const street_grid::Place east = street_grid::junction(row, column + 1);
  return street_grid::Place{0, west.latitude, (west.longitude + east.longitude) / 2}.mercator();
}

class OnlineMissingTilesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gridService().grid.compiled) << gridService().grid.compileLog();
  }
  void SetUp() override {
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    server_.start();
    manager_.reset(RouteManager::createInstance(gridService().access.get(), "", "en", "",
                                                gridService().grid.router));
    manager_->setServerTexts(server_.baseUrl(), "", "1.0");
    area_reports::listen(*manager_);
  }
  void TearDown() override {
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    manager_->shutdown();
    area_reports::stopListening();
    EXPECT_TRUE(gridService().restoreEveryTile());
    manager_.reset();
    server_.stop();
  }

  // Every tile (but the one holding `kept`) leaves the device, held by the map data
  // stand-in when asked for.
  static void takeAwayEveryTile(std::optional<MercatorPosition> kept = std::nullopt) {
    std::vector<uint32_t> keptTiles;
    if (kept) {
      gridService().access->getRoadsTree(0).query({kept->x, kept->y, kept->x, kept->y}, 1, 5,
                                                  keptTiles);
    }
    for (const int32_t tile : gridService().tiles) {
      if (std::find(keptTiles.begin(), keptTiles.end(), static_cast<uint32_t>(tile)) ==
          keptTiles.end()) {
        gridService().takeAway(tile, true);
      }
    }
  }

  static SRouteManagerInput route(int32_t mode, int32_t computeFlags) {
    const MercatorPosition from = blockMiddle(1, 0);
    const MercatorPosition to = blockMiddle(3, 2);
    return manager_requests::carRoute(mode, computeFlags, {from.x, from.y}, {to.x, to.y});
  }

  static SRouteManagerInput area(int32_t mode) {
    const MercatorPosition start = blockMiddle(3, 1);
    return manager_requests::carArea(mode, {start.x, start.y}, 600);
  }

  // The route reports of one computation, up to its all-routes-completed call.
  std::vector<Report> compute(const SRouteManagerInput& input) {
    return route_reports::computeAll(*manager_, input, kPatience);
  }

  std::shared_ptr<CDriveHull> firstReportedArea(const SRouteManagerInput& input) {
    manager_->startDriveHullComputation(input);
    const std::optional<area_reports::Report> first =
        area_reports::recorder().waitFor(0, kPatience);
    EXPECT_TRUE(first.has_value());
    return first ? first->area : nullptr;
  }

  // Three routes of 1, 2 and 3 km whose corridors are one grid tile each, taken off the
  // device and held by the map data stand-in.
  static std::string threeRoutesWithACorridorPageEach() {
    const std::vector<int32_t>& tiles = gridService().tiles;
    std::string body = R"({"status":{"apiCode":600})";
    const char* names[] = {"route", "alternate1", "alternate2"};
    for (std::size_t i = 0; i < 3 && i < tiles.size(); ++i) {
      gridService().takeAway(tiles[i], true);
      body += std::string(",\"") + names[i] +
              "\":{\"routelength\":" + std::to_string(1000 * (i + 1)) +
              ",\"duration\":100,\"corridorPages\":[" + std::to_string(roadKey(tiles[i])) + "]}";
    }
    return body + "}";
  }

  standin::RouteServerService server_;
  std::unique_ptr<RouteManager> manager_;
};

TEST_F(OnlineMissingTilesTest, AHybridRouteFailedForMissingTilesFallsBackToTheServer) {
  server_.answer(Service::kRoute, kRouteAnswer, 1);
  takeAwayEveryTile();
  const std::vector<Report> got = compute(route(2, 0));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (Report{kApiCodeSuccess, got[0].routeId, 1234, 99, 1}));
  std::shared_ptr<CRoute> reported;
  ASSERT_EQ(manager_->findRoute(got[0].routeId, reported), RouteManager::kAnswerDone);
  EXPECT_EQ(reported->source, CRouterOutput::kSourceServer);
  EXPECT_EQ(server_.requests(Service::kRoute).size(), 1u);
}

TEST_F(OnlineMissingTilesTest, TheRoutingRulesTakeTheServersRouteOnlyWhenMoreThanAMinuteFaster) {
  // Along the one-way row, westwards: the route goes round a block, well beyond twice the
  // air distance, and the motorway's tile, missing, lies within reach of its ends.
  takeAwayEveryTile(blockMiddle(2, 3));
  SRouteManagerInput input = route(2, 0);
  const street_grid::Place west = street_grid::junction(2, 3);
  const MercatorPosition from =
      street_grid::Place{0, west.latitude, west.longitude + 0.9 * street_grid::kStep}.mercator();
  const MercatorPosition to = blockMiddle(2, 2);
  input.startMercator = {from.x, from.y};
  input.destinationMercator = {to.x, to.y};
  input.startGeo = inputGeoOf(input.startMercator);
  input.destinationGeo = inputGeoOf(input.destinationMercator);
  const auto answerWithDuration = [](double seconds) {
    std::ostringstream body;
    body << std::setprecision(17) << R"({"status":{"apiCode":600},"route":{"routelength":900.0,)"
         << R"("duration":)" << seconds << "}}";
    return body.str();
  };
  const auto computeAnswered = [&](double seconds) {
    server_.answer(Service::kRoute, answerWithDuration(seconds), 1);
    const std::vector<Report> got = compute(input);
    std::shared_ptr<CRoute> reported;
    if (got.size() == 1) {
      manager_->findRoute(got[0].routeId, reported);
    }
    return reported;
  };

  const std::shared_ptr<CRoute> onboard = computeAnswered(100000.0);
  ASSERT_NE(onboard, nullptr);
  EXPECT_EQ(onboard->source, CRouterOutput::kSourceOnboard);
  EXPECT_EQ(server_.requests(Service::kRoute).size(), 1u);
  const double seconds = onboard->duration;

  const std::shared_ptr<CRoute> minuteFaster = computeAnswered(seconds - 60.0);
  ASSERT_NE(minuteFaster, nullptr);
  EXPECT_EQ(minuteFaster->source, CRouterOutput::kSourceOnboard);
  EXPECT_EQ(server_.requests(Service::kRoute).size(), 2u);

  const std::shared_ptr<CRoute> fasterStill = computeAnswered(seconds - 61.0);
  ASSERT_NE(fasterStill, nullptr);
  EXPECT_EQ(fasterStill->source, CRouterOutput::kSourceServer);
  EXPECT_FLOAT_EQ(fasterStill->routeLength, 900.0f);
  EXPECT_EQ(server_.requests(Service::kRoute).size(), 3u);
}

TEST_F(OnlineMissingTilesTest, OfflineAHybridRouteFailedForMissingTilesIsReportedAsItFailed) {
  takeAwayEveryTile();
  tessara::HTTP::HttpManager::getInstance().setOnline(false);
  const std::vector<Report> got = compute(route(2, 0));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].code, kApiCodeSuccess);
  EXPECT_NE(got[0].code, kApiCodeAppOffline);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(OnlineMissingTilesTest, APageMissingOnTheDeviceIsFetchedFirstAndTheRouteWaitsForIt) {
  // The device's own route with its pages, written as the route server writes it.
  const std::vector<Report> computed = compute(route(1, 0x1 | 0x8));
  ASSERT_EQ(computed.size(), 1u);
  std::shared_ptr<CRoute> original;
  ASSERT_EQ(manager_->findRoute(computed[0].routeId, original), RouteManager::kAnswerDone);
  ASSERT_FALSE(original->pages.empty());
  Json::Value answer;
  RequestResult result;
  result.setFromStatus(eSUCCESS);
  CRouteAsJson().writeStatus(result, answer);
  CRouteAsJson().writeRoute(*original, answer, 0,
                            RouteAnswerFlags::kFullTiles | RouteAnswerFlags::kPageSegments);
  server_.answer(Service::kRoute, routeAnswerText(answer), 1);
  // The routing map lets go of its tiles, and the first page leaves the device.
  ASSERT_TRUE(manager_->requestFreeMemory(1));
  const int32_t page = original->pages.front().page;
  gridService().takeAway(page, true);

  auto& reports = route_reports::listen();
  manager_->startNewComputation(route(0, 0x1 | 0x2));
  ASSERT_TRUE(gridService().service.waitForHeld(1, kPatience));
  EXPECT_EQ(gridService().askedPriority(roadKey(page)), 500);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(reports.snapshot().empty());
  gridService().service.releaseHeld();
  ASSERT_TRUE(reports.waitFor(2, kPatience));
  const Report got = reports.snapshot()[0];
  EXPECT_EQ(got.code, kApiCodeSuccess);
  std::shared_ptr<CRoute> rebuilt;
  ASSERT_EQ(manager_->findRoute(got.routeId, rebuilt), RouteManager::kAnswerDone);
  EXPECT_EQ(rebuilt->source, CRouterOutput::kSourceServer);
  EXPECT_EQ(rebuilt->elements.size(), original->elements.size());
  EXPECT_TRUE(gridService().onDevice(page));
}

TEST_F(OnlineMissingTilesTest, AHybridAreaMissingTilesTakesTheServersAreaOn600) {
  server_.answer(Service::kReachableArea,
                 R"({"status":{"apiCode":600},"driveHull":{"contourSizes":[4,3],)"
                 R"("mercPoints":[0,0,33554431,0,33554431,33554431,0,33554431,)"
                 R"(100,200,300,200,200,400]}})",
                 1);
  takeAwayEveryTile(blockMiddle(3, 1));
  const std::shared_ptr<CDriveHull> reported = firstReportedArea(area(2));
  ASSERT_NE(reported, nullptr);
  EXPECT_EQ(reported->status, eSUCCESS);
  EXPECT_EQ(reported->source, CRouterOutput::kSourceServer);
  EXPECT_EQ(server_.requests(Service::kReachableArea).size(), 1u);
}

TEST_F(OnlineMissingTilesTest, AHybridAreaMissingTilesKeepsItsOwnWhenTheServerFails) {
  server_.answer(Service::kReachableArea, R"({"status":{"apiCode":683,"httpCode":400}})", 1, 400);
  takeAwayEveryTile(blockMiddle(3, 1));
  const std::shared_ptr<CDriveHull> reported = firstReportedArea(area(2));
  ASSERT_NE(reported, nullptr);
  EXPECT_EQ(reported->status, eSUCCESS);
  EXPECT_EQ(reported->source, CRouterOutput::kSourceOnboard);
  EXPECT_FALSE(reported->missingTiles.empty());
}

TEST_F(OnlineMissingTilesTest, OfflineAHybridAreaMissingTilesKeepsItsOwnWithoutARequest) {
  takeAwayEveryTile(blockMiddle(3, 1));
  tessara::HTTP::HttpManager::getInstance().setOnline(false);
  const std::shared_ptr<CDriveHull> reported = firstReportedArea(area(2));
  ASSERT_NE(reported, nullptr);
  EXPECT_EQ(reported->status, eSUCCESS);
  EXPECT_EQ(reported->source, CRouterOutput::kSourceOnboard);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(OnlineMissingTilesTest, RoutesWaitingForTheirCorridorsAreReportedAsEachArrives) {
  const std::vector<int32_t>& away = gridService().tiles;
  ASSERT_GE(away.size(), 3u);
  server_.answer(Service::kRoute, threeRoutesWithACorridorPageEach(), 1);
  SRouteManagerInput input = route(0, 0x20);
  input.requestSwitches[0] = true;
  input.requestSwitches[1] = true;
  auto& reports = route_reports::listen();
  manager_->startNewComputation(input);

  // Each route waits for its own page, held by the stand-in, and is reported once it came.
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(gridService().service.waitForHeld(1, kPatience));
    EXPECT_EQ(reports.snapshot().size(), i);
    gridService().service.releaseHeld();
    ASSERT_TRUE(reports.waitFor(i + 1, kPatience));
    EXPECT_EQ(reports.snapshot()[i].distance, 1000 * static_cast<int>(i + 1));
  }
  ASSERT_TRUE(reports.waitFor(4, kPatience));
  EXPECT_EQ(reports.snapshot()[3], route_reports::kAllCompleted);
}

TEST_F(OnlineMissingTilesTest, RoutesNotWaitingForTheirCorridorsAreReportedAtOnce) {
  ASSERT_GE(gridService().tiles.size(), 3u);
  server_.answer(Service::kRoute, threeRoutesWithACorridorPageEach(), 1);
  SRouteManagerInput input = route(0, 0x20);
  input.requestSwitches[0] = true;
  const std::vector<Report> got = compute(input);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].distance, 1000);
  EXPECT_EQ(got[1].distance, 2000);
  EXPECT_EQ(got[2].distance, 3000);
  // Every route's corridor is asked for all the same: released, each page arrives.
  EXPECT_TRUE(eventually(
      [&] {
        gridService().service.releaseHeld();
        for (std::size_t i = 0; i < 3; ++i) {
          if (!gridService().onDevice(gridService().tiles[i])) {
            return false;
          }
        }
        return true;
      },
      kPatience));
}

}  // namespace
