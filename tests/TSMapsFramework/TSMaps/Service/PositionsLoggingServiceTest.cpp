// The kit's logging service over a scratch engine: the engine calls each operation makes, in
// order, the files they give, and the waypoint the engine receives.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Service/TSPositionsLoggingService.h"
#include "shared/vxcc/interface/navigation/VXPositionLoggingInterface.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"

namespace {

// Every test here runs with the engine started; the before-start cases further down use the base
// fixture directly instead.
class PositionsLoggingServiceTest : public ApiLoggedEngineTest {
 protected:
  void SetUp() override {
    // The base set-up runs first so the scratch folder and API log it provides exist before
    // start() runs the engine.
    ApiLoggedEngineTest::SetUp();
    start();
  }
  // The service is the shared instance, so a log started in one call is the one later pause,
  // resume, waypoint and stop calls act on.
  static TSPositionsLoggingService& service() { return TSPositionsLoggingService::sharedInstance(); }
  // The calls the API log names after its first `from` characters, without their prefix.
  std::vector<std::string> apiCallsFrom(std::size_t from) const {
    std::vector<std::string> calls;
    // Only the bytes appended after the `from` offset are split, so calls made before the
    // operation under test are ignored.
    std::istringstream added(apiLog().substr(from));
    for (std::string line; std::getline(added, line);) {
      // Keeps what follows the last tab, for example "VX_StopLoggingPositions 0" from a line whose
      // earlier tab-separated fields precede it; a line with no tab gives npos, and npos + 1 wraps
      // to 0, keeping the whole line.
      calls.push_back(line.substr(line.rfind('\t') + 1));
    }
    return calls;
  }
};

// The companion ".logsim" log on argument 2 is stopped and started before the ".log" on argument
// 0; each start is preceded by a stop on the same argument.
TEST_F(PositionsLoggingServiceTest, ATextLogWithSimulationRestartsItsCompanionFirst) {
  const std::string track = scratch / "track";
  // Remembers the log's length so only the calls this start makes are compared.
  const std::size_t before = apiLog().size();
  EXPECT_TRUE(service().startLoggingPositionsToFileAtPath(
      track, TSPositionsLoggingService::kLoggingTypeTextWithSimulation));
  EXPECT_EQ(apiCallsFrom(before), (std::vector<std::string>{
                                      "VX_StopLoggingPositions 2",
                                      "VX_StartLoggingPositions " + track + ".logsim 2",
                                      "VX_StopLoggingPositions 0",
                                      "VX_StartLoggingPositions " + track + ".log 0",
                                  }));
  // Both files exist on disk, so each engine start created its file.
  EXPECT_TRUE(std::filesystem::is_regular_file(track + ".log"));
  EXPECT_TRUE(std::filesystem::is_regular_file(track + ".logsim"));
}

TEST_F(PositionsLoggingServiceTest, OtherTypesLogIntoOneFileOfTheirExtension) {
  const struct {
    int type;
    const char* extension;
  } cases[] = {{TSPositionsLoggingService::kLoggingTypeGpx, ".gpx"}, {2, ".log"}, {-1, ".log"}};
  for (const auto& c : cases) {
    // Labels any failure inside the loop with the case's type.
    SCOPED_TRACE(c.type);
    // Each case gets its own file name, so a file check cannot pass on a file an earlier case left
    // behind.
    const std::string track = scratch / ("track" + std::to_string(c.type));
    const std::size_t before = apiLog().size();
    EXPECT_TRUE(service().startLoggingPositionsToFileAtPath(track, c.type));
    EXPECT_EQ(apiCallsFrom(before), (std::vector<std::string>{
                                        "VX_StopLoggingPositions 0",
                                        "VX_StartLoggingPositions " + track + c.extension + " 0",
                                    }));
    EXPECT_TRUE(std::filesystem::is_regular_file(track + c.extension));
  }
  const std::size_t before = apiLog().size();
  // A missing path is refused before the engine is called, so the log gains no calls at all.
  EXPECT_FALSE(service().startLoggingPositionsToFileAtPath(std::nullopt, 1));
  EXPECT_EQ(apiCallsFrom(before), std::vector<std::string>{});
}

TEST_F(PositionsLoggingServiceTest, AWaypointCarriesTheCoordinateButNotItsTime) {
  const std::string track = scratch / "marked";
  ASSERT_TRUE(
      service().startLoggingPositionsToFileAtPath(track, TSPositionsLoggingService::kLoggingTypeGpx));
  TSCoordinate coordinate;
  coordinate.setLatitude(43.7351);
  coordinate.setLongitude(7.4212);
  coordinate.setAltitude(55.5);
  coordinate.setName("Quay");
  coordinate.setDescription("the harbour's east quay");
  // 24 × 365 × 31 = 271560 hours is 11315 days after 1970-01-01; the 8 leap days before 2001 put
  // this at 2000-12-24, the year the check below looks for.
  coordinate.setTime(std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 31)));
  const std::size_t before = apiLog().size();
  EXPECT_TRUE(service().addWaypointToCurrentLoggingFile(coordinate));
  // The waypoint is one engine call on the same argument 0 as the main log.
  EXPECT_EQ(apiCallsFrom(before), std::vector<std::string>{"VX_AddPOILoggingPositions 0"});
  // The log is stopped before the file is read, so the checks run on the finished GPX file.
  ASSERT_TRUE(service().stopLoggingPositions());

  const std::string gpx = readWholeFile(track + ".gpx");
  // The engine prints coordinates and elevation with six decimals, and puts name and description
  // in CDATA, so the apostrophe appears unescaped.
  for (const char* part : {"<wpt lat=\"43.735100\" lon=\"7.421200\">", "<ele>55.500000</ele>",
                           "<name><![CDATA[Quay]]></name>",
                           "<desc><![CDATA[the harbour's east quay]]></desc>"}) {
    EXPECT_NE(gpx.find(part), std::string::npos) << part << "\n" << gpx;
  }
  // The engine stamps the waypoint when it is written, not with the coordinate's year 2000.
  EXPECT_EQ(gpx.find("<time>2000-"), std::string::npos) << gpx;
  // With the log stopped, adding a waypoint fails even though the coordinate is the same.
  EXPECT_FALSE(service().addWaypointToCurrentLoggingFile(coordinate)) << "no log runs";
}

TEST_F(PositionsLoggingServiceTest, PauseResumeAndStopLeaveTheCompanionRunning) {
  ASSERT_TRUE(service().startLoggingPositionsToFileAtPath(
      scratch / "track", TSPositionsLoggingService::kLoggingTypeTextWithSimulation));
  const std::size_t before = apiLog().size();
  EXPECT_TRUE(service().pauseLoggingPositions());
  EXPECT_TRUE(service().resumeLoggingPositions());
  EXPECT_TRUE(service().stopLoggingPositions());
  // A second stop still reaches the engine, as the fourth logged call shows, but it answers false.
  EXPECT_FALSE(service().stopLoggingPositions());
  // No call names argument 2, so pause, resume and stop only touch the main log.
  EXPECT_EQ(apiCallsFrom(before), (std::vector<std::string>{
                                      "VX_PauseLoggingPositions 0",
                                      "VX_ResumeLoggingPositions 0",
                                      "VX_StopLoggingPositions 0",
                                      "VX_StopLoggingPositions 0",
                                  }));
  // The direct stop on argument 2 succeeds, which needs the companion log to still be running.
  EXPECT_TRUE(VX_StopLoggingPositions(2)) << "the companion ran on";
}

// Before the engine has started there is no matcher: each operation answers false.
using PositionsLoggingServiceBeforeStartTest = ApiLoggedEngineTest;

// The base fixture never calls start(), so the engine is not running here.
TEST_F(PositionsLoggingServiceBeforeStartTest, EveryOperationAnswersFalseAndWritesNoFile) {
  TSPositionsLoggingService& service = TSPositionsLoggingService::sharedInstance();
  EXPECT_FALSE(service.startLoggingPositionsToFileAtPath(
      scratch / "track", TSPositionsLoggingService::kLoggingTypeTextWithSimulation));
  EXPECT_FALSE(service.addWaypointToCurrentLoggingFile(TSCoordinate()));
  EXPECT_FALSE(service.pauseLoggingPositions());
  EXPECT_FALSE(service.resumeLoggingPositions());
  EXPECT_FALSE(service.stopLoggingPositions());
  // Neither file of the text-with-simulation type was created by the refused start.
  EXPECT_FALSE(std::filesystem::exists(scratch / "track.log"));
  EXPECT_FALSE(std::filesystem::exists(scratch / "track.logsim"));
}

}  // namespace
