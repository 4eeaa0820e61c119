#include "tools/routeserver_service/RouteServerService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/standin/http_fetch.h"

namespace {

using namespace std::chrono_literals;
using standin::QueryPairs;
using standin::RouteServerService;
using standin::testing::fetch;
using Service = RouteServerService::Service;

TEST(RouteServerService, AnswersReportsAsScriptedAndRecordsTheirQueries) {
  RouteServerService service;
  // Given before start: used first, in order, then the default answer.
  service.answerStatus(500, 200, 1);
  service.answer("[1,2]", 1);
  // The body goes out as it stands, not checked as JSON, with HTTP status 503.
  service.answer("garbage", 1, 503);
  service.start();
  const std::string report = service.baseUrl() + "tor/internal/mapSession/json/1.1/en/";
  // The base URL ends in a slash, so the service paths below are appended without a leading one.
  EXPECT_EQ(service.baseUrl(), "http://127.0.0.1:" + std::to_string(service.port()) + "/");

  struct Expected {
    long status;
    std::string body;
  };
  // Three scripted answers are used once each. Requests 3 and 4 both get the default status object
  // (apiCode 600), so the default is not used up.
  const std::vector<Expected> expected = {
      {200, R"({"status":{"apiCode":500,"httpCode":200}})"},
      {200, "[1,2]"},
      {503, "garbage"},
      {200, R"({"status":{"apiCode":600,"httpCode":200}})"},
      {200, R"({"status":{"apiCode":600,"httpCode":200}})"},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // A distinct reason per request lets the recorded queries be checked in order below.
    const auto got = fetch(report + "?appName=Demo&reason=" + std::to_string(i));
    EXPECT_EQ(got.status, expected[i].status) << i;
    EXPECT_EQ(got.body, expected[i].body) << i;
  }
  // With no count given, this answer is the one the next report gets. Its body equals what
  // statusBody builds for the same pair.
  service.answerStatus(601, 404);
  EXPECT_EQ(fetch(report).body, RouteServerService::statusBody(601, 404));
  EXPECT_EQ(fetch(service.baseUrl() + "tor/other").status, 404);

  // Six reports: five from the loop and one bare report. The tor/other request got 404 and is not
  // counted as a report.
  ASSERT_TRUE(service.waitForUsageReports(6, 10s));
  const std::vector<std::string> queries = service.usageQueries();
  ASSERT_EQ(queries.size(), 6u);
  EXPECT_EQ(queries[0], "appName=Demo&reason=0");
  EXPECT_EQ(queries[4], "appName=Demo&reason=4");
  // The report sent without a query string is recorded with an empty query.
  EXPECT_EQ(queries[5], "");
  // Only six reports arrived, so waiting for a seventh returns false once 20 ms have passed.
  EXPECT_FALSE(service.waitForUsageReports(7, 20ms));
  service.stop();
  // Records survive stop.
  EXPECT_EQ(service.usageQueries().size(), 6u);
  // A stopped service cannot be started again.
  EXPECT_THROW(service.start(), std::runtime_error);
}

TEST(RouteServerService, ListensOnTheGivenPort) {
  RouteServerService first;
  // Started without options, the service picks a free port and returns it.
  const std::uint16_t port = first.start();
  RouteServerService second;
  standin::Options taken;
  taken.port = port;
  // The port is still held by the first service, so starting here throws.
  EXPECT_THROW(second.start(taken), std::runtime_error);
  first.stop();
  // Once the first service stops, the same port can be taken and is returned.
  EXPECT_EQ(second.start(taken), port);
}

TEST(RouteServerService, AnswersEachServiceUnderAnyBaseAndRecordsEveryRequest) {
  RouteServerService service;
  service.answer(Service::kRoute, "route one", 1);
  // kKept in place of a count keeps this answer for every later route request once the single
  // "route one" is used. The HTTP status 400 matches the httpCode inside the body.
  service.answer(Service::kRoute, R"({"status":{"apiCode":611,"httpCode":400}})",
                 RouteServerService::kKept, 400);
  service.answer(Service::kReachableArea, "area");
  // Computed answers come from a handler.
  service.answer(Service::kEcho, [](const standin::RecordedRequest& request) {
    return standin::Rule::text("echo " + request.query);
  });
  service.start();
  const std::string base = service.baseUrl();

  struct Case {
    std::string path;
    long status;
    std::string body;
  };
  // Services are found by their path ending, so the prefixes base/tor/x/ and tor/name/ still
  // match. Matching is case-sensitive ("drivehull" fails), and a route path with xml instead of
  // json is not the route service.
  const std::vector<Case> cases = {
      {"calcroute/json/1.0/en/?start=1,2&dest=3,4", 200, "route one"},
      {"base/tor/x/calcroute/json/1.0/en/?start=5,6", 400,
       R"({"status":{"apiCode":611,"httpCode":400}})"},
      {"DriveHull/json/1.0/en/?range=600", 200, "area"},
      {"tor/name/echo/json/1.0/en/?m=1", 200, "echo m=1"},
      {"calcroute/xml/1.0/en/", 404, ""},
      {"drivehull/json/1.0/en/", 404, ""},
  };
  for (const Case& c : cases) {
    const auto got = fetch(base + c.path);
    EXPECT_EQ(got.status, c.status) << c.path;
    // Bodies of the 404 answers are not compared.
    if (c.status == 200 || c.status == 400) {
      EXPECT_EQ(got.body, c.body) << c.path;
    }
  }

  // Only two route hits arrive, because the xml path never counted as one.
  ASSERT_TRUE(service.waitForHits(Service::kRoute, 2, 10s));
  EXPECT_FALSE(service.waitForHits(Service::kRoute, 3, 20ms));
  const std::vector<RouteServerService::Request> routes = service.requests(Service::kRoute);
  ASSERT_EQ(routes.size(), 2u);
  EXPECT_EQ(routes[0].path, "/calcroute/json/1.0/en/");
  EXPECT_EQ(routes[0].query, "start=1,2&dest=3,4");
  // Pairs keep their order from the query.
  EXPECT_EQ(routes[0].pairs, (QueryPairs{{"start", "1,2"}, {"dest", "3,4"}}));
  EXPECT_EQ(routes[1].path, "/base/tor/x/calcroute/json/1.0/en/");
  EXPECT_EQ(service.requests(Service::kReachableArea).size(), 1u);
  EXPECT_EQ(service.requests(Service::kEcho).size(), 1u);
  // Without a service, every request is listed, the two 404s included.
  EXPECT_EQ(service.requests().size(), cases.size());

  // A stopped service refuses the connection.
  service.stop();
  EXPECT_EQ(fetch(base + cases[0].path).result, CURLE_COULDNT_CONNECT);
}

TEST(RouteServerService, TakesAnyRuleOfTheKitForAService) {
  RouteServerService service;
  standin::Rule dropped = standin::Rule::text(std::string(1000, 'x'));
  // The text is 1000 bytes; the connection is cut after 10, so the fetch below fails.
  dropped.dropAfter = 10;
  service.answer(Service::kRoute, dropped, 1);
  standin::Rule held = standin::Rule::text("held");
  held.hold = true;
  service.answer(Service::kRoute, held, 1);
  service.start();
  const std::string url = service.baseUrl() + "calcroute/json/1.0/en/?start=1,2";

  EXPECT_NE(fetch(url).result, CURLE_OK);
  // A held answer is not sent until releaseHeld. The fetch below blocks until this thread sees one
  // request held and releases it.
  std::thread releaser([&service] {
    if (service.server()->waitForHeld(1, 10s)) {
      service.server()->releaseHeld();
    }
  });
  const auto released = fetch(url);
  releaser.join();
  EXPECT_EQ(released.body, "held");
}

TEST(QueryPairs, DecodesTheQueryInOrderByItsOwnRules) {
  struct Case {
    std::string query;
    QueryPairs pairs;
  };
  // Duplicate keys stay in order; a key without '=' gets an empty value; empty segments are
  // skipped; only the first '=' splits; percent escapes with either hex case are decoded in keys
  // and values; '+' stays a plus; malformed escapes stay literal.
  const std::vector<Case> cases = {
      {"", {}},
      {"a=1&b=2&a=3", {{"a", "1"}, {"b", "2"}, {"a", "3"}}},
      {"flag&&x=", {{"flag", ""}, {"x", ""}}},
      {"k=a=b", {{"k", "a=b"}}},
      {"n%61me=1%2C2%2c3", {{"name", "1,2,3"}}},
      {"w=1e+06&p=%zz&q=%4", {{"w", "1e+06"}, {"p", "%zz"}, {"q", "%4"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(standin::decodeQueryPairs(c.query), c.pairs) << c.query;
  }
}

}  // namespace
