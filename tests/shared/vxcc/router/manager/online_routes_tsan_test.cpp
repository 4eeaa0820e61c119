// Routes and reachable areas from the stand-in route server through the routing thread, over
// the street grid: the answer's api code reported, offline and internet-off ends, a clear
// before the request or during its retries, the internet flag re-armed by the next request,
// routes finished from the answer with their corridor pages, answers of another map version,
// several routes waiting for their corridors, a route rebuilt from its pages, the hybrid mode
// that stays on board, and online areas.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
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
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/router/vocabulary/RouteStatus.h"
#include "tests/shared/vxcc/router/manager/GridManager.h"
#include "tests/shared/vxcc/router/manager/RouteReports.h"
#include "tests/shared/vxcc/router/map/RouterLogFolder.h"
#include "tests/support/Eventually.h"
#include "tools/routeserver_service/RouteServerService.h"

namespace {

using namespace std::chrono_literals;
using Service = standin::RouteServerService::Service;
using route_reports::Report;

// Upper bound for every wait in this file, whether on a condition polled by eventually or on a
// number of route reports.
constexpr std::chrono::milliseconds kPatience{20000};
// A successful answer (api code 600) with totals 1234.9 and 99.6; the reports built from it carry
// 1234 and 99, so the report keeps the whole part of each total.
constexpr const char* kRouteAnswer =
    R"({"status":{"apiCode":600},"route":{"routelength":1234.9,"duration":99.6}})";

// Counts calls to onHanging. It is reset in SetUp and again just before the request whose notices
// a test checks.
std::atomic<int> hangingNotices{0};
// Holds -1 until the first notice after SetUp, so a 0 read later can only come from the callback.
std::atomic<int> lastHangingSeconds{-1};
// Registered in the hanging slot by SetUp. It keeps the last seconds value and counts each call.
void onHanging(int seconds) {
  lastHangingSeconds = seconds;
  ++hangingNotices;
}

std::string valueOf(const standin::RouteServerService::Request& request, const std::string& key) {
  for (const auto& [name, value] : request.pairs) {
    if (name == key) {
      return value;
    }
  }
  return "<none>";
}

class OnlineRoutesTest : public testing::Test {
 protected:
  // Turns the online flag on, registers the callback and resets the counters before the manager
  // exists, so nothing left by an earlier test is counted. The server starts before its baseUrl is
  // handed to the manager.
  void SetUp() override {
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    VXCallbackRegistry::instance().set(kOnlineRouteComputationHangingSlot, &onHanging);
    hangingNotices = 0;
    lastHangingSeconds = -1;
    server_.start();
    manager_.reset(RouteManager::createInstance(grid_solver::grid().access.get(), "", "en", "",
                                                grid_solver::grid().router));
    manager_->setServerTexts(server_.baseUrl(), "", "1.0");
  }
  // HttpManager and the callback registry are reached through getInstance and instance, so the
  // online flag and the hanging slot are restored here for the next test.
  void TearDown() override {
    manager_->shutdown();
    server_.stop();
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    VXCallbackRegistry::instance().set(kOnlineRouteComputationHangingSlot,
                                       VXRouteComputationHangingCallback{});
  }

  // The grid route asked in `mode` (0 online, 2 hybrid) with the compute flags.
  static SRouteManagerInput request(int32_t mode, int32_t computeFlags) {
    // Every route in this fixture is the grid's fastest car route; only its connection mode and
    // compute flags vary.
    SRouteManagerInput input = grid_manager::routeInput(kRouteModeCarFastest);
    input.connectionMode = mode;
    input.computeFlags = computeFlags;
    return input;
  }

  // Posts the request and answers its route reports up to the all-routes-completed call.
  std::vector<Report> compute(const SRouteManagerInput& input) {
    return route_reports::computeAll(*manager_, input, kPatience);
  }

  standin::RouteServerService server_;
  std::unique_ptr<RouteManager> manager_;
};

TEST_F(OnlineRoutesTest, TheServersAnswerIsReportedWithItsApiCode) {
  struct Case {
    const char* body;
    int httpStatus;
    Report expected;  // its route id is the report's own
  };
  // The three bodies are a success, a 683 error sent with HTTP 400, and text that is not JSON. The
  // last one is reported as 690 with zero totals and writes the parse-failure line checked below.
  const Case cases[] = {
      {kRouteAnswer, 200, {600, 0, 1234, 99, 1}},
      {R"({"status":{"apiCode":683,"httpCode":400},"route":{"routelength":1.0}})", 400,
       {683, 0, 0, 0, 1}},
      {"garbage", 200, {690, 0, 0, 0, 1}},
  };
  RouterLogFolder log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    server_.answer(Service::kRoute, c.body, 1, c.httpStatus);
    const std::vector<Report> got = compute(request(0, 0));
    ASSERT_EQ(got.size(), 1u);
    // The route id is given by the manager, so it is copied from the report and only the other
    // fields are compared.
    Report expected = c.expected;
    expected.routeId = got[0].routeId;
    EXPECT_EQ(got[0], expected);
  }

  EXPECT_NE(log.text().find("response json parse failed"), std::string::npos);

  // One request is sent per case. The first is checked for the calcroute path, a start written as
  // "x,y", response_type none when no compute flag is set, and the presence of profileCode.
  const auto sent = server_.requests(Service::kRoute);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_NE(sent[0].path.find("/calcroute/json/1.0/en/"), std::string::npos) << sent[0].path;
  const SRouteManagerInput input = request(0, 0);
  EXPECT_EQ(valueOf(sent[0], "startMercator"), std::to_string(input.startMercator[0]) + "," +
                                                   std::to_string(input.startMercator[1]));
  EXPECT_EQ(valueOf(sent[0], "response_type"), "none");
  EXPECT_NE(valueOf(sent[0], "profileCode"), "<none>");
}

TEST_F(OnlineRoutesTest, TheFinishedRouteComesFromTheServerWithItsTotals) {
  server_.answer(Service::kRoute, kRouteAnswer, 1);
  const std::vector<Report> got = compute(request(0, 0));
  ASSERT_EQ(got.size(), 1u);
  std::shared_ptr<CRoute> route;
  ASSERT_EQ(manager_->findRoute(got[0].routeId, route), RouteManager::kAnswerDone);
  EXPECT_EQ(route->source, CRouterOutput::kSourceServer);
  EXPECT_EQ(route->status, eSUCCESS);
  EXPECT_FLOAT_EQ(route->routeLength, 1234.9f);
  EXPECT_FLOAT_EQ(route->duration, 99.6f);
}

TEST_F(OnlineRoutesTest, OfflineFailsWith909WithoutARequest) {
  tessara::HTTP::HttpManager::getInstance().setOnline(false);
  const std::vector<Report> got = compute(request(0, 0));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, kApiCodeAppOffline);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(OnlineRoutesTest, InternetTurnedOffDuringTheRetriesEndsThemWith910) {
  // With no server listening, the routing thread keeps retrying until the internet-off notice ends
  // the retries.
  server_.stop();  // every connection is refused from now on
  auto& reports = route_reports::listen();
  manager_->startNewComputation(request(0, 0));
  // Told until the retrying request hears it: a flag cleared before the request began is
  // re-armed by it.
  ASSERT_TRUE(eventually(
      [&] {
        // The loop stops at the first report of any kind.
        manager_->informAboutInternetStatus(false);
        return !reports.snapshot().empty();
      },
      kPatience));
  // Exactly two reports are expected: the 910 failure with zero totals, then the
  // all-routes-completed marker.
  ASSERT_TRUE(reports.waitFor(2, kPatience));
  const auto got = reports.snapshot();
  EXPECT_EQ(got[0], (Report{kApiCodeInternetOff, got[0].routeId, 0, 0, 1}));
  EXPECT_EQ(got[1], route_reports::kAllCompleted);

  // The next online request re-arms the flag and tells the host that nothing hangs.
  standin::RouteServerService again;
  again.start();
  again.answer(Service::kRoute, kRouteAnswer, 1);
  manager_->setServerTexts(again.baseUrl(), "", "1.0");
  // Reset here so that only notices from this request count. At least one must come, and the last
  // must say 0 seconds.
  hangingNotices = 0;
  const std::vector<Report> next = compute(request(0, 0));
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].code, kApiCodeSuccess);
  EXPECT_GE(hangingNotices.load(), 1);
  EXPECT_EQ(lastHangingSeconds.load(), 0);
  again.stop();
}

TEST_F(OnlineRoutesTest, AClearDuringTheRetriesEndsThemAndReportsNothing) {
  server_.stop();
  auto& reports = route_reports::listen();
  // The latch holds the routing thread at a fixed point of the computation. Here it is released
  // first, and the 300 ms sleep lets the retries against the stopped server begin before the clear
  // is posted.
  manager_->armComputationLatch();
  manager_->startNewComputation(request(0, 0));
  ASSERT_TRUE(manager_->waitAtComputationLatch(kPatience));
  manager_->releaseComputationLatch();
  std::this_thread::sleep_for(300ms);
  manager_->cancelComputation(0);
  ASSERT_TRUE(eventually(
      [&] { return manager_->routeState() == RouteManager::kRouteStateCancelled; }, kPatience));
  // The extra 200 ms gives a late report time to arrive before the test checks that none came.
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(reports.snapshot().empty());
}

TEST_F(OnlineRoutesTest, AClearPostedBeforeTheRequestIsSentStopsIt) {
  server_.answer(Service::kRoute, kRouteAnswer);
  auto& reports = route_reports::listen();
  manager_->armComputationLatch();
  manager_->startNewComputation(request(0, 0));
  ASSERT_TRUE(manager_->waitAtComputationLatch(kPatience));
  // The clear is posted while the computation is still held at the latch. After release, no
  // request reaches the server and no report is made.
  manager_->cancelComputation(0);
  manager_->releaseComputationLatch();
  ASSERT_TRUE(eventually(
      [&] { return manager_->routeState() == RouteManager::kRouteStateCancelled; }, kPatience));
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(reports.snapshot().empty());
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(OnlineRoutesTest, ACorridorOnlyRequestTakesTheCorridorPagesFromTheAnswer) {
  server_.answer(Service::kRoute,
                 R"({"status":{"apiCode":600},"route":{"routelength":1234.9,"duration":99.6,)"
                 R"("corridorPages":[9,13,17]}})",
                 1);
  // Compute flag 0x20 asks for the corridor only. The route takes pages 9, 13 and 17 from the
  // answer, has no elements, and its request carries corridorWidth.
  const std::vector<Report> got = compute(request(0, 0x20));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, kApiCodeSuccess);
  std::shared_ptr<CRoute> route;
  ASSERT_EQ(manager_->findRoute(got[0].routeId, route), RouteManager::kAnswerDone);
  EXPECT_EQ(route->corridorPages, (std::vector<int32_t>{9, 13, 17}));
  EXPECT_TRUE(route->elements.empty());
  EXPECT_NE(valueOf(server_.requests(Service::kRoute)[0], "corridorWidth"), "<none>");
}

TEST_F(OnlineRoutesTest, PagesOfAnotherMapVersionFailWith52) {
  server_.answer(Service::kRoute,
                 R"({"status":{"apiCode":600},"route":{"mapVersionNumber":20140321,)"
                 R"("routelength":1234.9,"duration":99.6,"start_point":0.0,"destination_point":1.0,)"
                 R"("pages":[{"page":1,"segDirs":[2],"segTimes":[10]}]}})",
                 1);
  // The answer's pages carry a mapVersionNumber the device does not have. The expected code is
  // derived from eINCOMPATIBLE_SERVER_MAPS through its result class.
  const std::vector<Report> got = compute(request(0, 0x2));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code,
            resultClassToApiCode(routeStatusToResultClass(eINCOMPATIBLE_SERVER_MAPS)));
}

TEST_F(OnlineRoutesTest, RoutesWaitingForTheirCorridorsAreReportedInOrder) {
  // The corridor pages are the grid's own tiles, all on the device: no wait.
  server_.answer(
      Service::kRoute,
      R"({"status":{"apiCode":600},)"
      R"("route":{"routelength":1000.0,"duration":100.0,"corridorPages":[5]},)"
      R"("alternate1":{"routelength":2000.0,"duration":200.0,"corridorPages":[5]},)"
      R"("alternate2":{"routelength":3000.0,"duration":300.0,"corridorPages":[5]}})",
      1);
  SRouteManagerInput input = request(0, 0x20);
  // Setting both switches asks for two alternates. The reports must follow the answer's order of
  // route, alternate1, alternate2, checked here by distances 1000, 2000 and 3000.
  input.requestSwitches[0] = true;
  input.requestSwitches[1] = true;
  const std::vector<Report> got = compute(input);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].distance, 1000);
  EXPECT_EQ(got[1].distance, 2000);
  EXPECT_EQ(got[2].distance, 3000);
}

TEST_F(OnlineRoutesTest, ARouteRebuiltFromTheAnswersPagesFollowsTheRouteComputedOnBoard) {
  // The device's own route with its pages, written as the route server writes it.
  SRouteManagerInput onboard = request(1, 0x1 | 0x8);
  const std::vector<Report> computed = compute(onboard);
  ASSERT_EQ(computed.size(), 1u);
  std::shared_ptr<CRoute> original;
  ASSERT_EQ(manager_->findRoute(computed[0].routeId, original), RouteManager::kAnswerDone);
  ASSERT_FALSE(original->pages.empty());
  Json::Value answer;
  RequestResult result;
  // The success status written into the JSON is what gives the answer its 600 api code.
  result.setFromStatus(eSUCCESS);
  CRouteAsJson().writeStatus(result, answer);
  // The route is written with full tiles and the segments of each page, so the manager can rebuild
  // the segment sequence from the pages alone.
  CRouteAsJson().writeRoute(*original, answer, 0,
                            RouteAnswerFlags::kFullTiles | RouteAnswerFlags::kPageSegments);
  server_.answer(Service::kRoute, routeAnswerText(answer), 1);

  // A long route computed before leaves its progress behind: the short rebuilt route is
  // reported once, complete, all the same.
  manager_->setSolverProgressForTesting(60000.0f);
  // Adding flag 0x2 makes the request ask for response_type tiles, which is checked at the end of
  // this test.
  const std::vector<Report> got = compute(request(0, 0x1 | 0x2 | 0x8));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, kApiCodeSuccess);
  EXPECT_EQ(got[0].finalNotification, 1);
  std::shared_ptr<CRoute> rebuilt;
  ASSERT_EQ(manager_->findRoute(got[0].routeId, rebuilt), RouteManager::kAnswerDone);
  EXPECT_EQ(rebuilt->source, CRouterOutput::kSourceServer);
  EXPECT_EQ(rebuilt->status, eSUCCESS);
  // The rebuilt route must visit the same global segment ids in the same order as the route
  // computed on board.
  std::vector<int32_t> expected;
  std::vector<int32_t> actual;
  for (const RouteElement& element : original->elements) {
    expected.push_back(element.globalSegmentId());
  }
  for (const RouteElement& element : rebuilt->elements) {
    actual.push_back(element.globalSegmentId());
  }
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(actual, expected);
  // Asked for, the rebuilt route keeps its pages as the route on board did.
  EXPECT_EQ(rebuilt->pages.size(), original->pages.size());
  EXPECT_EQ(valueOf(server_.requests(Service::kRoute)[0], "response_type"), "tiles");
}

TEST_F(OnlineRoutesTest, AHybridRouteWithEveryTileOnTheDeviceStaysOnBoard) {
  RouterLogFolder log;
  // In hybrid mode with every grid tile present, the route is computed on board, the log says so,
  // and the server receives no request.
  const std::vector<Report> got = compute(request(2, grid_manager::kPointsAndItems));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, kApiCodeSuccess);
  std::shared_ptr<CRoute> route;
  ASSERT_EQ(manager_->findRoute(got[0].routeId, route), RouteManager::kAnswerDone);
  EXPECT_EQ(route->source, CRouterOutput::kSourceOnboard);
  EXPECT_NE(log.text().find("Hybrid mode: do NOT go online."), std::string::npos);
  EXPECT_TRUE(server_.requests().empty());
}

class OnlineAreasTest : public OnlineRoutesTest {
 protected:
  // Builds a 600-second car area (unit 0 is sent as units=sec) whose start is a fixed point on the
  // grid. startGeo is derived from startMercator so that both describe the same point.
  static SRouteManagerInput carArea(int32_t mode) {
    SRouteManagerInput input;
    input.routeProfile.fromRouteMode(kRouteModeCarFastest);
    input.reachRequest = true;
    input.unit = 0;
    input.range = 600;
    input.connectionMode = mode;
    const MercatorPosition start = grid_manager::rowMiddle(1, 0).mercator();
    input.startMercator = {start.x, start.y};
    input.startGeo = inputGeoOf(input.startMercator);
    return input;
  }

  std::shared_ptr<CDriveHull> computeArea(const SRouteManagerInput& input) {
    // The hull exposed before the request is kept so the wait can recognise a new one.
    const std::shared_ptr<CDriveHull> before = manager_->exposedDriveHull();
    manager_->startDriveHullComputation(input);
    EXPECT_TRUE(eventually(
        [&] {
          // The wait ends only when a new hull is exposed, no drive hull computation is running
          // and no command is pending. If the wait times out, the old hull is returned.
          return manager_->exposedDriveHull() != before &&
                 (manager_->runningFlags() & ManagerFlags::kDriveHull) == 0 &&
                 manager_->pendingKind() == CommandKind::kNone;
        },
        kPatience));
    return manager_->exposedDriveHull();
  }
};

TEST_F(OnlineAreasTest, AnOnlineAreaIsTheServersAnswer) {
  // contourSizes 4 and 3 split the eight points into two contours: a square spanning 0 to 33554431
  // on both axes, then the triangle (100,200), (300,200), (200,400).
  server_.answer(Service::kReachableArea,
                 R"({"status":{"apiCode":600},"driveHull":{"contourSizes":[4,3],)"
                 R"("mercPoints":[0,0,33554431,0,33554431,33554431,0,33554431,)"
                 R"(100,200,300,200,200,400]}})",
                 1);
  const std::shared_ptr<CDriveHull> area = computeArea(carArea(0));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->status, eSUCCESS);
  EXPECT_EQ(area->source, CRouterOutput::kSourceServer);
  std::array<int32_t, 4> box{};
  ASSERT_TRUE(area->getBoundingBox(box));
  // The expected box is that of the triangle alone: x from 100 to 300 and y from 200 to 400. The
  // square does not widen it.
  EXPECT_EQ(box, (std::array<int32_t, 4>{100, 200, 300, 400}));

  const auto sent = server_.requests(Service::kReachableArea);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].path.find("/DriveHull/json/1.0/en/"), std::string::npos) << sent[0].path;
  const SRouteManagerInput input = carArea(0);
  // The pairs are compared as a whole, so any extra, missing or changed parameter in the DriveHull
  // request fails the test.
  const standin::QueryPairs expected{
      {"startMercator",
       std::to_string(input.startMercator[0]) + "," + std::to_string(input.startMercator[1])},
      {"transport", "car"}, {"profile", "fast"},  {"range", "600"},
      {"units", "sec"},     {"toll", "yes"},      {"highways", "yes"},
      {"ferrylines", "yes"}, {"slopes", "no"},    {"nonReachable", "no"},
      {"response_type", "mercator"}, {"roundTrip", "no"}};
  EXPECT_EQ(sent[0].pairs, expected);
}

TEST_F(OnlineAreasTest, AnOfflineAreaFailsWith37WithoutARequest) {
  tessara::HTTP::HttpManager::getInstance().setOnline(false);
  const std::shared_ptr<CDriveHull> area = computeArea(carArea(0));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->status, eAPP_IS_OFFLINE);
  EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
