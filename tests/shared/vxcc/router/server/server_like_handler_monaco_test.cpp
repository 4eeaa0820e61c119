// Server-like requests answered by the handler on a solver over the compiled Monaco: the
// answer's status and parts by request, live traffic switched for one request only, and the
// routes of a request kept from the solver's owner.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include <json/json.h>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/CRouteClient.h"
#include "shared/vxcc/router/server/ServerLikeRequestHandler.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "tests/shared/vxcc/router/map/RouterLogFolder.h"
#include "tests/shared/vxcc/router/solver/MonacoSolver.h"
#include "tests/support/ParsedJson.h"

namespace {

using monaco_solver::kHarbour;
using monaco_solver::kLaTurbie;
using monaco_solver::monaco;

// A place as requests write it: latitude, then longitude.
std::string requestPlace(const monaco_solver::Place& place) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f,%.6f", place.latitude, place.longitude);
  return text;
}

const std::string kTrip = "start=" + requestPlace(kHarbour) + "&dest=" + requestPlace(kLaTurbie);

// Counts what the solver reports to its owner.
class RecordingOwner : public CRouteClient {
 public:
  void onRouteComputed(const std::shared_ptr<CRoute>&) override { ++reports; }
  void signalRoute(const std::shared_ptr<CRoute>&) override { ++reports; }
  int reports = 0;
};

class ServerLikeHandlerMonacoTest : public testing::Test {
 protected:
  // A solver as the route manager makes it: live traffic may be switched on.
  ServerLikeHandlerMonacoTest()
      : solver_(monaco().access.get(), &owner_, 0, true, monaco().router, true),
        handler_(solver_) {}

  // The request's answer, parsed; its api code is the one handleRequest answered.
  Json::Value answer(const std::string& request) {
    std::string text;
    const int32_t api = handler_.handleRequest(request, text);
    Json::Value root = parsedJson(text);
    EXPECT_EQ(root["status"]["apiCode"].asInt(), api) << request;
    return root;
  }

  RecordingOwner owner_;
  RouteSolver solver_;
  ServerLikeRequestHandler handler_;
};

TEST_F(ServerLikeHandlerMonacoTest, EachRequestIsAnsweredWithItsStatusAndTheMemberItAsksFor) {
  struct Row {
    std::string request;
    int apiCode;
    int httpCode;
    // The member the answer holds besides its status, or none.
    std::string member;
  };
  const Row rows[] = {
      {"calcroute?" + kTrip + "&profile=carFastest&response_type=mercators", 600, 200, "route"},
      {"tor/x/calcroute/json/1.0/en/?" + kTrip + "&profileCode=1", 600, 200, "route"},
      // Without a path the text is a route request's query.
      {kTrip + "&profile=carFastest", 600, 200, "route"},
      {"echo/json/1.0/en/?message=hello", 600, 200, "echo"},
      {"DriveHull/json/1.0/en/?start=" + requestPlace(kHarbour) +
           "&transport=car&units=sec&range=300&response_type=mercators",
       600, 200, "driveHull"},
      {"nothing/json/?" + kTrip, 621, 404, ""},
      {"calcroute?apiMode=foo&" + kTrip + "&profile=carFastest", 611, 400, ""},
      {"calcroute?start=" + requestPlace(kHarbour) + "&profile=carFastest", 610, 400, ""},
      {"calcroute?" + kTrip + "&profile=carFastest&debug=maybe", 611, 400, ""},
      {"calcroute?" + kTrip + "&profile=carFastest&timeout=%zz", 611, 400, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.request);
    const Json::Value root = answer(row.request);
    EXPECT_EQ(root["status"]["apiCode"].asInt(), row.apiCode);
    EXPECT_EQ(root["status"]["httpCode"].asInt(), row.httpCode);
    EXPECT_EQ(root.size(), row.member.empty() ? 1u : 2u);
    if (!row.member.empty()) {
      EXPECT_TRUE(root.isMember(row.member));
    }
  }
}

TEST_F(ServerLikeHandlerMonacoTest, ARouteInMercatorsHoldsItsPointsAcrossTheTrip) {
  const Json::Value root =
      answer("calcroute?" + kTrip + "&profile=carFastest&response_type=mercators");
  const Json::Value& points = root["route"]["routeMercatorPoints"];
  ASSERT_TRUE(points.isArray());
  ASSERT_GE(points.size(), 4u);
  EXPECT_EQ(points.size() % 2, 0u);
  EXPECT_GT(root["route"]["routelength"].asDouble(), 0.0);
  EXPECT_FALSE(root["route"].isMember("routePoints"));
}

TEST_F(ServerLikeHandlerMonacoTest, AReferenceRouteOfTheRequestIsAvoidedAndAnUnknownOneFailsIt) {
  const std::string trip = "calcroute?" + kTrip + "&profile=carFastest&response_type=segments";
  const Json::Value plain = answer(trip)["route"]["routeSegments"];
  ASSERT_TRUE(plain.isArray());
  ASSERT_FALSE(plain.empty());

  // The plain route named from its first segment on, one way, made a thousand times dearer.
  const std::string reference = "&ctx0S=" + std::to_string(plain[0].asInt()) + "&ctx0DT=1";
  const Json::Value avoiding = answer(trip + reference + "&ctx0F=1000");
  EXPECT_EQ(avoiding["status"]["apiCode"].asInt(), 600);
  EXPECT_NE(avoiding["route"]["routeSegments"], plain);

  // A segment of a tile the map does not have: the reference, and with it the request, fails.
  const Json::Value unknown = answer(trip + "&ctx0S=2147483646&ctx0DT=1&ctx0F=2");
  EXPECT_NE(unknown["status"]["apiCode"].asInt(), 600);
  EXPECT_FALSE(unknown.isMember("route"));
}

TEST_F(ServerLikeHandlerMonacoTest,
       LiveTrafficServesTheRequestOnlyAndTheSolverGoesBackToItsSwitch) {
  const std::string withTraffic = "calcroute?" + kTrip + "&profile=carFastest&liveTraffic=yes";
  {
    RouterLogFolder log;
    EXPECT_EQ(answer(withTraffic)["status"]["apiCode"].asInt(), 600);
    EXPECT_NE(log.text().find("useLiveTraffic() start"), std::string::npos);
  }
  EXPECT_FALSE(solver_.trafficEnabled.load());

  // A host that had traffic on in the other mode finds it so again.
  solver_.useLiveTraffic(1);
  EXPECT_EQ(answer(withTraffic + "&incidentsOnlyRouting=yes")["status"]["apiCode"].asInt(), 600);
  EXPECT_TRUE(solver_.trafficEnabled.load());
  EXPECT_EQ(solver_.trafficMode.load(), 1);
  solver_.stopUsingLiveTraffic();
}

TEST_F(ServerLikeHandlerMonacoTest, AlternativesOfARequestGoToTheAnswerAndNotToTheSolversOwner) {
  const Json::Value root = answer("calcroute?" + kTrip + "&profile=carFastest&alternates=default");
  EXPECT_EQ(root["status"]["apiCode"].asInt(), 600);
  EXPECT_TRUE(root.isMember("route"));
  EXPECT_EQ(owner_.reports, 0);
  EXPECT_EQ(solver_.owner, &owner_);
}

}  // namespace
