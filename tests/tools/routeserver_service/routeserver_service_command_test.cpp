// The stand-in's program on the compiled Monaco version: an engine of its own answers the
// route server's requests over loopback, and the program prints each request.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <json/json.h>

#include "tests/support/ParsedJson.h"
#include "tests/tools/standin/http_fetch.h"
#include "tests/tools/standin/program_process.h"

namespace {

using namespace std::chrono_literals;
using standin::testing::ProgramProcess;

// An ASan build computes a route across Monaco in a few seconds.
constexpr std::chrono::milliseconds kPatience = 120s;

std::string monacoVersion() {
  const char* data = std::getenv("YPK_DATA_DIR");
  return (std::filesystem::path(data != nullptr ? data : "") / "maps/v1/20150413").string();
}

class RouteServerServiceCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::is_directory(monacoVersion())) << "run the monaco_maps target";
    // The program reads the routing files of the built kit bundle.
    setenv("YPK_BUNDLE_DIR", YPK_BUILT_BUNDLE, 1);
  }
};

TEST_F(RouteServerServiceCommand, AnswersARouteAndAnAreaAcrossMonacoFromItsOwnEngine) {
  ProgramProcess process(ROUTESERVER_SERVICE_EXECUTABLE, {"--map", monacoVersion()});
  const std::string listening = process.readLine();
  std::smatch match;
  ASSERT_TRUE(
      std::regex_match(listening, match, std::regex(R"(routes (http://127\.0\.0\.1:\d+/)\n)")))
      << listening;
  const std::string base = match[1];

  struct Row {
    std::string pathAndQuery;
    // The member the answer holds besides its status.
    const char* member;
  };
  const Row rows[] = {
      // The demo route, from the Stade Louis II to Larvotto beach.
      {"calcroute/json/1.0/en/?start=43.727400,7.417400&dest=43.746900,7.433900&profile=carFastest",
       "route"},
      // The area a car reaches from the harbour in 600 s.
      {"DriveHull/json/1.0/en/?start=43.735000,7.423500&transport=car&units=sec&range=600",
       "driveHull"},
  };
  standin::testing::FetchOptions options;
  options.timeout = kPatience;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pathAndQuery);
    const standin::testing::Fetched fetched =
        standin::testing::fetch(base + row.pathAndQuery, options);
    ASSERT_EQ(fetched.result, CURLE_OK);
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.header("Content-Type"), "application/json");
    const Json::Value answer = parsedJson(fetched.body);
    EXPECT_EQ(answer["status"]["apiCode"].asInt(), 600);
    EXPECT_TRUE(answer.isMember(row.member));
    EXPECT_EQ(process.readLine(), "/" + row.pathAndQuery + "\n");
  }
  const Json::Value route =
      parsedJson(standin::testing::fetch(base + rows[0].pathAndQuery, options).body);
  EXPECT_GT(route["route"]["routelength"].asDouble(), 2000.0);
  EXPECT_GT(route["route"]["duration"].asDouble(), 0.0);
  EXPECT_EQ(process.stopWith(SIGTERM), 0);
}

TEST_F(RouteServerServiceCommand, AnswersWithTheHttpStatusTheStatusObjectNames) {
  ProgramProcess process(ROUTESERVER_SERVICE_EXECUTABLE, {"--map", monacoVersion()});
  std::smatch match;
  const std::string listening = process.readLine();
  ASSERT_TRUE(
      std::regex_match(listening, match, std::regex(R"(routes (http://127\.0\.0\.1:\d+/)\n)")))
      << listening;
  const std::string base = match[1];
  struct Row {
    const char* pathAndQuery;
    long httpStatus;
    int apiCode;
  };
  const Row rows[] = {
      {"echo/json/1.0/en/?message=monaco", 200, 600},
      {"tor/x/calcroute/json/1.0/en/?apiMode=foo&start=43.7274,7.4174", 400, 611},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pathAndQuery);
    const standin::testing::Fetched fetched = standin::testing::fetch(base + row.pathAndQuery);
    EXPECT_EQ(fetched.status, row.httpStatus);
    EXPECT_EQ(parsedJson(fetched.body)["status"]["apiCode"].asInt(), row.apiCode);
  }
  // Paths of no service of the route server are not handed to the engine.
  EXPECT_EQ(standin::testing::fetch(base + "nothing/json/?start=1,2").status, 404);
  EXPECT_EQ(process.stopWith(SIGTERM), 0);
}

TEST_F(RouteServerServiceCommand, RefusesMissingOrUnknownArgumentsAndAMissingMap) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--map"},
        std::vector<std::string>{"--port", "1"},
        std::vector<std::string>{"--map", monacoVersion(), "--port", "x"},
        std::vector<std::string>{"--map", monacoVersion(), "--root", "/"}}) {
    ProgramProcess process(ROUTESERVER_SERVICE_EXECUTABLE, arguments);
    EXPECT_EQ(process.exitStatus(), 2);
  }
  ProgramProcess missing(ROUTESERVER_SERVICE_EXECUTABLE, {"--map", "/nonexistent/folder"});
  EXPECT_EQ(missing.exitStatus(), 1);
}

}  // namespace
