// Requests in the route server's form answered on the device through the flat interface, over
// an engine started on a copy of the compiled Monaco version: the answer told through the
// server-like slot and read back, a shown route that stays changeable, and a reroute refused
// while such a request waits. The routing map is one per process: this executable's is
// Monaco's.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <json/json.h>

#include "app/demo/RouteDemo.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/formats/SegmentForMatching.h"
#include "shared/vxcc/interface/navigation/VXRouteQueryInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteRequestInterface.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"
#include "tests/shared/vxcc/router/manager/RouteReports.h"
#include "tests/support/ParsedJson.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 120s;
constexpr int kOnBoard = 1;
constexpr int kPoints = 1;
constexpr uint32_t kRouteExposed = 0x80;
constexpr uint32_t kServerLikePosted = 0x8000;
constexpr int kServerLikeKind = 2;

// A place as requests write it: latitude, then longitude.
std::string requestPlace(double latitude, double longitude) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f,%.6f", latitude, longitude);
  return text;
}

const std::string kDemoTrip =
    "start=" + requestPlace(kDemoRouteStart.latitude, kDemoRouteStart.longitude) +
    "&dest=" + requestPlace(kDemoRouteDestination.latitude, kDemoRouteDestination.longitude);

// What the server-like slot was told: the answer's text and id, in order.
struct ToldAnswers {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<VXJsonAnswer> answers;
};

ToldAnswers& told() {
  static ToldAnswers instance;
  return instance;
}

void onServerLikeAnswer(const char* text, int id) {
  ToldAnswers& t = told();
  std::lock_guard guard(t.mutex);
  t.answers.push_back({id, text != nullptr ? text : ""});
  t.changed.notify_all();
}

class ServerLikeMonacoInterfaceTest : public ScratchEngineTest {
 protected:
  void SetUp() override {
    ScratchEngineTest::SetUp();
    ASSERT_TRUE(monaco.available()) << "run the monaco_maps target first";
    parameters.dataPaths[0] = monaco.parameters.dataPaths[0];
    parameters.preinstalledMapsPath = monaco.parameters.preinstalledMapsPath;
    parameters.router.routingConfigPath = YPK_BUILT_ROUTING;
    parameters.advisor.visualAdvicePath = scratch / "routes";
    EngineLog& log = EngineLog::instance();
    log.setOutputBits(EngineLog::kAppendToFile);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Router), true);
    ASSERT_TRUE(log.setLogFolder(logs.path(), 0));
    {
      std::lock_guard guard(told().mutex);
      told().answers.clear();
    }
    VXCallbackRegistry::instance().set(kServerLikeComputationCompleteSlot, &onServerLikeAnswer);
    reports = &route_reports::listen();
    start();
  }
  void TearDown() override {
    ScratchEngineTest::TearDown();
    VXCallbackRegistry::instance().set(kServerLikeComputationCompleteSlot,
                                       VXServerLikeComputationCompleteCallback{});
  }

  static RouteManager& manager() { return *VXEngineState::instance().routeManager; }
  std::string routerLog() const { return readWholeFile(logs / "Router.appLog"); }

  // Whether `count` answers were told within the time; the last one told.
  static bool waitForAnswers(std::size_t count, VXJsonAnswer& last) {
    ToldAnswers& t = told();
    std::unique_lock guard(t.mutex);
    if (!t.changed.wait_for(guard, kPatience, [&] { return t.answers.size() >= count; })) {
      return false;
    }
    last = t.answers.back();
    return true;
  }
  static std::size_t answersTold() {
    std::lock_guard guard(told().mutex);
    return told().answers.size();
  }

  // Posts the request and waits for its answer through the slot.
  static VXJsonAnswer ask(const std::string& request) {
    const std::size_t before = answersTold();
    VX_SetRouteByOnboardRequest(request);
    VXJsonAnswer answer;
    EXPECT_TRUE(waitForAnswers(before + 1, answer)) << request;
    return answer;
  }

  MonacoMapCopy monaco;
  ScratchFolder logs;
  route_reports::Recorder* reports = nullptr;
};

TEST_F(ServerLikeMonacoInterfaceTest, EachRequestIsToldThroughTheSlotAndReadBackWithItsStatus) {
  struct Row {
    std::string request;
    int apiCode;
    int httpCode;
    // The member the answer holds besides its status, or none.
    std::string member;
  };
  const Row rows[] = {
      {"calcroute?" + kDemoTrip + "&profile=carFastest&response_type=mercators", 600, 200, "route"},
      {"calcroute?" + kDemoTrip + "&profile=carFastest&liveTraffic=yes", 600, 200, "route"},
      {"echo/json/1.0/en/?message=monaco", 600, 200, "echo"},
      {"DriveHull/json/1.0/en/?start=" +
           requestPlace(kDemoRouteStart.latitude, kDemoRouteStart.longitude) +
           "&transport=car&units=sec&range=300",
       600, 200, "driveHull"},
      {"nothing/json/?" + kDemoTrip, 621, 404, ""},
      {"calcroute?apiMode=foo&" + kDemoTrip + "&profile=carFastest", 611, 400, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.request);
    const VXJsonAnswer told = ask(row.request);
    const Json::Value root = parsedJson(told.text);
    EXPECT_EQ(root["status"]["apiCode"].asInt(), row.apiCode);
    EXPECT_EQ(root["status"]["httpCode"].asInt(), row.httpCode);
    EXPECT_EQ(root.size(), row.member.empty() ? 1u : 2u);
    if (!row.member.empty()) {
      EXPECT_TRUE(root.isMember(row.member));
    }
    VXJsonAnswer read;
    ASSERT_EQ(VX_GetOnboardJsonAnswer(read), 0);
    EXPECT_EQ(read.id, told.id);
    EXPECT_EQ(read.text, told.text);
  }

  const Json::Value first = parsedJson(
      ask("calcroute?" + kDemoTrip + "&profile=carFastest&response_type=mercators").text);
  EXPECT_GE(first["route"]["routeMercatorPoints"].size(), 4u);
  // The host is told of its own routes only.
  EXPECT_TRUE(reports->snapshot().empty());
}

TEST_F(ServerLikeMonacoInterfaceTest,
       AShownRouteStaysChangeableAndAWaitingRequestOutranksAReroute) {
  VX_SetRouteLongLat(kDemoRouteStart.longitude, kDemoRouteStart.latitude,
                     kDemoRouteDestination.longitude, kDemoRouteDestination.latitude, kOnBoard,
                     kRouteModeCarFastest, kPoints, false, VXRouteRequestOptions{});
  ASSERT_TRUE(reports->waitFor(2, kPatience));
  const route_reports::Report shown = reports->snapshot().front();
  ASSERT_EQ(shown.code, 600);
  std::vector<double> coordinates;
  ASSERT_EQ(VX_GetRouteByUniqueIdAsGPSPoints(shown.routeId, coordinates), 0);
  ASSERT_GE(coordinates.size(), 6u);

  // The first request is taken and held; the second waits and a reroute cannot replace it.
  manager().armComputationLatch();
  VX_SetRouteByOnboardRequest("echo?message=first");
  ASSERT_TRUE(manager().waitAtComputationLatch(kPatience));
  VX_SetRouteByOnboardRequest("echo?message=second");
  manager().requestRerouting(static_cast<float>(kDemoRouteStart.longitude),
                             static_cast<float>(kDemoRouteStart.latitude), SegmentForMatching{},
                             nullptr, 0, nullptr);
  EXPECT_EQ(manager().pendingKind(), kServerLikeKind);
  EXPECT_EQ(manager().pendingFlags(), kServerLikePosted);
  EXPECT_NE(routerLog().find("Rerouting not accepted"), std::string::npos);
  manager().releaseComputationLatch();
  VXJsonAnswer last;
  ASSERT_TRUE(waitForAnswers(2, last));
  EXPECT_EQ(parsedJson(last.text)["echo"]["message"].asString(), "second");

  // The route is still shown, so a via point on it computes the route again.
  EXPECT_NE(manager().runningFlags() & kRouteExposed, 0u);
  const std::size_t middle = coordinates.size() / 4 * 2;
  VXViaPoint via;
  via.identifier = 7;
  via.longitude = static_cast<float>(coordinates[middle]);
  via.latitude = static_cast<float>(coordinates[middle + 1]);
  const std::size_t before = reports->snapshot().size();
  VX_AddViaPoint(via, -1);
  ASSERT_TRUE(reports->waitFor(before + 1, kPatience));
  EXPECT_EQ(reports->snapshot()[before].code, 600);
  EXPECT_EQ(routerLog().find("No valid route or too low priority"), std::string::npos);
}

}  // namespace
