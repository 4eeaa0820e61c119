#include "tools/routeserver_service/RouteServerService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/tools/standin/http_fetch.h"

namespace {

using namespace std::chrono_literals;
using standin::RouteServerService;
using standin::testing::fetch;

TEST(RouteServerService, AnswersReportsAsScriptedAndRecordsTheirQueries) {
  RouteServerService service;
  // Given before start: used first, in order, then the default answer.
  service.answerStatus(500, 200, 1);
  service.answer("[1,2]", 1);
  service.answer("garbage", 1, 503);
  service.start();
  const std::string report = service.baseUrl() + "tor/internal/mapSession/json/1.1/en/";
  EXPECT_EQ(service.baseUrl(), "http://127.0.0.1:" + std::to_string(service.port()) + "/");

  struct Expected {
    long status;
    std::string body;
  };
  const std::vector<Expected> expected = {
      {200, R"({"status":{"apiCode":500,"httpCode":200}})"},
      {200, "[1,2]"},
      {503, "garbage"},
      {200, R"({"status":{"apiCode":600,"httpCode":200}})"},
      {200, R"({"status":{"apiCode":600,"httpCode":200}})"},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto got = fetch(report + "?appName=Demo&reason=" + std::to_string(i));
    EXPECT_EQ(got.status, expected[i].status) << i;
    EXPECT_EQ(got.body, expected[i].body) << i;
  }
  service.answerStatus(601, 404);
  EXPECT_EQ(fetch(report).body, RouteServerService::statusBody(601, 404));
  EXPECT_EQ(fetch(service.baseUrl() + "tor/other").status, 404);

  ASSERT_TRUE(service.waitForUsageReports(6, 10s));
  const std::vector<std::string> queries = service.usageQueries();
  ASSERT_EQ(queries.size(), 6u);
  EXPECT_EQ(queries[0], "appName=Demo&reason=0");
  EXPECT_EQ(queries[4], "appName=Demo&reason=4");
  EXPECT_EQ(queries[5], "");
  EXPECT_FALSE(service.waitForUsageReports(7, 20ms));
  service.stop();
  EXPECT_EQ(service.usageQueries().size(), 6u);
  EXPECT_THROW(service.start(), std::runtime_error);
}

}  // namespace
