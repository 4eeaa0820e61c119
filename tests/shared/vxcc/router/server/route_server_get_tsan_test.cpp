/*
 * Tests the route server GET path against a local RouteServerService that SetUp starts and
 * TearDown stops. requestRouteFromServer writes a route input as a query, performs the GET and
 * returns the answer's api code along with the parsed routes and JSON root. performRouteServerGet
 * is also called directly, for the offline and internet-off checks and for the retry loop. A
 * SteppedClock replaces real time, so retry pauses only advance a counter, and a hook on it can
 * cancel, switch the internet flag off or go offline at a chosen moment. The hanging callback
 * appends to a global vector, and RouterLogFolder captures the log text that cases search.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <json/json.h>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/usage/UsageReporter.h"
#include "shared/vxcc/router/route/SRouteSolverInput.h"
#include "shared/vxcc/router/route/ServerRouteResult.h"
#include "shared/vxcc/router/server/RetryClock.h"
#include "shared/vxcc/router/server/RouteFromServer.h"
#include "shared/vxcc/router/server/RouteServerGet.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "tests/shared/vxcc/router/map/RouterLogFolder.h"
#include "tools/routeserver_service/RouteServerService.h"

namespace {

using namespace std::chrono_literals;
using standin::QueryPairs;
using standin::RouteServerService;
using Service = RouteServerService::Service;

// Seconds that pass only when the code under test pauses.
class SteppedClock final : public RetryClock {
 public:
  // The counter is the only time source and moves only inside pause, so a refused attempt takes no
  // time at all.
  double seconds() override { return now; }
  void pause(std::chrono::milliseconds length) override {
    // Converts the pause to fractional seconds, so 250 ms adds 0.25.
    now += std::chrono::duration<double>(length).count();
    if (afterPause) {
      // Runs after the clock has moved, so the hook sees the time at which the paused code
      // resumes.
      afterPause(now);
    }
  }

  // Cases measure elapsed time as now minus its value at construction, so only differences matter.
  double now = 1000.0;
  std::function<void(double)> afterPause;
};

// A free function and a global are used because the registry slot takes &onHanging as a plain
// function; SetUp and each retry case clear it.
std::vector<int> hangingNotices;

void onHanging(int seconds) {
  hangingNotices.push_back(seconds);
}

// How often a text occurs in the log.
std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  // The search resumes one character past each match, so overlapping matches all count, for
  // example "aa" occurs twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

class RouteServerGetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // HttpManager is a singleton and one retry case switches it offline, so every test starts
    // online again.
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    hangingNotices.clear();
    VXCallbackRegistry::instance().set(kOnlineRouteComputationHangingSlot, &onHanging);
    service_.start();
  }
  void TearDown() override {
    // Empties the slot so that later tests do not append to hangingNotices.
    VXCallbackRegistry::instance().set(kOnlineRouteComputationHangingSlot,
                                       VXRouteComputationHangingCallback{});
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    service_.stop();
    // The answered-route test starts the usage reporter, which outlives the test unless it is
    // stopped here.
    stopUsageReporter();
  }

  // The query is written by hand here, since performRouteServerGet sends the URL as given.
  std::string routeUrl() const { return service_.baseUrl() + "calcroute/json/1.0/en/?start=1,2"; }

  RouteServerService service_;
};

// Across Monaco, from the harbour to the palace; the answer alone finishes the route.
SRouteSolverInput monacoRoute() {
  SRouteSolverInput input;
  input.startGeo = {7.4246f, 43.7384f};
  input.destinationGeo = {7.4198f, 43.7311f};
  // Mercator coordinates are derived from the geo pair, so start and destination always agree.
  input.startMercator = inputMercatorOf(input.startGeo[0], input.startGeo[1]);
  input.destinationMercator = inputMercatorOf(input.destinationGeo[0], input.destinationGeo[1]);
  input.routeProfile.fromRouteMode(kRouteModeCarFastest);
  return input;
}

const std::string kAnsweredRoute =
    R"({"status":{"apiCode":600,"httpCode":200},"route":{"routelength":1234.9,"duration":99.6}})";

TEST_F(RouteServerGetTest, ReadsTheAnsweredRouteFromOneGet) {
  service_.answer(Service::kRoute, kAnsweredRoute);
  std::vector<ServerRouteResult> routes;
  Json::Value root;
  const std::atomic<bool> keepRunning{true};
  const std::atomic<bool> internet{true};
  // The return is the answer's apiCode, here 600 from kAnsweredRoute's status object.
  EXPECT_EQ(requestRouteFromServer(service_.baseUrl(), "", "1.0", monacoRoute(), routes, false,
                                   &keepRunning, &internet, root),
            600);
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_FLOAT_EQ(routes[0].routeLength, 1234.9f);
  EXPECT_FLOAT_EQ(routes[0].duration, 99.6f);
  EXPECT_EQ(root["route"]["routelength"].asDouble(), 1234.9);

  const std::vector<RouteServerService::Request> requests = service_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/calcroute/json/1.0/en/");
  ASSERT_GE(requests[0].pairs.size(), 2u);
  // Coordinates are written latitude first, so startGeo {7.4246, 43.7384} becomes
  // "43.7384,7.4246".
  EXPECT_EQ(requests[0].pairs[0], (QueryPairs::value_type{"start", "43.7384,7.4246"}));
  EXPECT_EQ(requests[0].pairs[1], (QueryPairs::value_type{"dest", "43.7311,7.4198"}));
  // An answered request is counted for the usage reports.
  EXPECT_TRUE(UsageReporter::instance().isRunning());
}

struct AnswerCase {
  const char* what;
  std::string body;
  int httpStatus;
  int32_t apiCode;
  // A line the Router log then holds, unless empty.
  std::string logged;
};

TEST_F(RouteServerGetTest, GivesTheAnswersApiCodeOr690ForAnUnreadableAnswer) {
  // Valid JSON that ends past the cap on a body kept in memory.
  std::string oversized = kAnsweredRoute;
  // Spaces go in before the final brace, so the JSON stays valid while the body exceeds
  // DecodeLimits::kMemoryBodyBytes.
  oversized.insert(oversized.size() - 1, DecodeLimits::kMemoryBodyBytes, ' ');
  const std::vector<AnswerCase> cases = {
      {"the answer's own api code", RouteServerService::statusBody(683, 200), 200, 683, ""},
      {"a status object under another HTTP status is read all the same",
       RouteServerService::statusBody(611, 400), 400, 611, ""},
      {"not JSON", "garbage", 200, 690, "response json parse failed"},
      {"a root that is no object", "[600]", 200, 690, "response json parse failed"},
      {"a body over the memory cap", oversized, 200, 690, "Not ok. Return code 10"},
  };
  for (const AnswerCase& c : cases) {
    const RouterLogFolder log;
    service_.answer(Service::kRoute, c.body, 1, c.httpStatus);
    std::vector<ServerRouteResult> routes;
    Json::Value root;
    EXPECT_EQ(requestRouteFromServer(service_.baseUrl(), "", "1.0", monacoRoute(), routes, false,
                                     nullptr, nullptr, root),
              c.apiCode)
        << c.what;
    if (!c.logged.empty()) {
      EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.what << "\n" << log.text();
    }
  }
  // Every case reaches the server exactly once, so unreadable answers are not retried.
  EXPECT_EQ(service_.requests(Service::kRoute).size(), cases.size());
}

TEST_F(RouteServerGetTest, SendsNothingOfflineOrWithTheInternetTurnedOff) {
  service_.answer(Service::kRoute, kAnsweredRoute);
  std::vector<ServerRouteResult> routes;
  Json::Value root;
  // A false internet flag ends the call with 910 before anything is sent, and an offline
  // HttpManager ends it with 909.
  const std::atomic<bool> internetOff{false};
  EXPECT_EQ(requestRouteFromServer(service_.baseUrl(), "", "1.0", monacoRoute(), routes, false,
                                   nullptr, &internetOff, root),
            910);
  EXPECT_EQ(performRouteServerGet(routeUrl(), false, nullptr, &internetOff, root), 910);
  tessara::HTTP::HttpManager::getInstance().setOnline(false);
  EXPECT_EQ(requestRouteFromServer(service_.baseUrl(), "", "1.0", monacoRoute(), routes, false,
                                   nullptr, nullptr, root),
            909);
  EXPECT_EQ(performRouteServerGet(routeUrl(), false, nullptr, nullptr, root), 909);
  // None of the four calls reached the server.
  EXPECT_TRUE(service_.requests().empty());
}

// What ends the retries against a server that refuses the connection, and when.
enum class Ending { kCancel, kInternetOff, kOffline };

struct RetryCase {
  const char* what;
  bool singleAttempt;
  Ending ending;
  // Seconds of the clock after which the ending happens.
  double endAfter;
  int32_t apiCode;
  std::size_t attempts;
  std::vector<int> notices;
};

TEST_F(RouteServerGetTest, RetriesARefusedConnectionWithGrowingPausesUntilStopped) {
  // With the service stopped every connection is refused, and each attempt logs "Return code 2".
  service_.stop();
  // Attempts start at 0, 0.25, 0.75, 1.75, 3.75, 7.75, 11.75, 15.75 ... s: the pause doubles
  // up to 4 s. Notices come once more than 10, 27, 61 ... s have passed.
  const std::vector<RetryCase> cases = {
      {"one attempt only", true, Ending::kCancel, 100.0, 690, 1, {}},
      {"cancelled in the third pause", false, Ending::kCancel, 1.0, 901, 3, {}},
      {"internet off after the first notice", false, Ending::kInternetOff, 12.0, 910, 7, {10}},
      {"offline after the second notice", false, Ending::kOffline, 30.0, 909, 11, {10, 27}},
  };
  for (const RetryCase& c : cases) {
    const RouterLogFolder log;
    hangingNotices.clear();
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    std::atomic<bool> keepRunning{true};
    std::atomic<bool> internet{true};
    SteppedClock clock;
    const double start = clock.now;
    // Runs after every pause step and applies the ending once endAfter seconds have passed. With
    // endAfter 12, attempts at 0 through 11.75 make seven, the notice at 10 has already fired, and
    // the internet flag goes off during the seventh pause, giving 910.
    clock.afterPause = [&](double now) {
      if (now - start < c.endAfter) {
        return;
      }
      switch (c.ending) {
        case Ending::kCancel:
          keepRunning = false;
          break;
        case Ending::kInternetOff:
          internet = false;
          break;
        case Ending::kOffline:
          // The singleton stays offline until the next case's setOnline(true) or TearDown.
          tessara::HTTP::HttpManager::getInstance().setOnline(false);
          break;
      }
    };
    Json::Value root;
    EXPECT_EQ(
        performRouteServerGet(routeUrl(), c.singleAttempt, &keepRunning, &internet, root, clock),
        c.apiCode)
        << c.what;
    const std::string text = log.text();
    EXPECT_EQ(occurrences(text, "Performing GET"), c.attempts) << c.what;
    EXPECT_EQ(occurrences(text, "Not ok. Return code 2"), c.attempts) << c.what;
    EXPECT_EQ(hangingNotices, c.notices) << c.what;
    // The ending is seen within one step of the pause.
    if (!c.singleAttempt) {
      // The 0.05 s bound holds only if pauses arrive in slices of at most that length; 1e-9
      // absorbs rounding from summing those slices.
      EXPECT_LE(clock.now - start, c.endAfter + 0.05 + 1e-9) << c.what;
    }
  }
}

}  // namespace
