// Position logs through the flat interface, over an engine started on a copy of Monaco: the
// real source's and the simulation's text and GPX logs, pauses, waypoints and stops, refused
// paths and sources, texts that would break a GPX file, and a text log replayed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/navigation/VXPositionLoggingInterface.h"
#include "shared/vxcc/interface/navigation/VXPositionReportInterface.h"
#include "shared/vxcc/interface/navigation/VXPositioningInterface.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/positioning/sources/ReplayPositioner.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"
#include "tests/support/PositionLogFiles.h"

namespace {

using namespace position_log_files;

// Source numbers passed to VX_SelectPositioner and the logging calls; of these, only the real
// source and the simulation keep a log.
constexpr int kRealSource = 0;
constexpr int kReplaySource = 1;
constexpr int kSimulationSource = 2;
// What "%f" keeps.
constexpr double kSixDecimals = 5e-7;

struct Fix {
  double latitude;
  double longitude;
  double course;
  double speed;
  double accuracy;
};

// Fixes going north-east along the harbour, about 10 m apart.
Fix fixAt(int index) {
  // Index 2 gives 43.73518, 7.42106 with accuracy 6; accuracy grows by 1 per index, so logged
  // lines can be told apart.
  return {43.735 + 0.00009 * index, 7.421 + 0.00003 * index, 12.5, 8.25, 4.0 + index};
}

void report(const Fix& fix) {
  // Longitude comes before latitude in this call; the last two values are the same for every fix.
  VX_ReportNewPosition(fix.longitude, fix.latitude, fix.course, fix.speed, fix.accuracy, 3.0,
                       20.0);
}

// Wall-clock microseconds since the epoch, the scale on which the text log's times are compared.
int64_t microsecondsNow() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A fixed point near the first fixes; only the name and description vary between tests.
VXLogWaypoint waypointNamed(std::string name, std::string description) {
  VXLogWaypoint waypoint;
  waypoint.latitude = 43.7352;
  waypoint.longitude = 7.4213;
  waypoint.name = std::move(name);
  waypoint.description = std::move(description);
  return waypoint;
}

class PositionLoggingInterfaceTest : public ScratchEngineTest {
 protected:
  void SetUp() override {
    ScratchEngineTest::SetUp();
    // The copied Monaco maps come from a separate build target; without them every test stops
    // here.
    ASSERT_TRUE(monaco.available()) << "run the monaco_maps target first";
    parameters.dataPaths[0] = monaco.parameters.dataPaths[0];
    parameters.preinstalledMapsPath = monaco.parameters.preinstalledMapsPath;
    start();
    // Every test starts with the real source selected, before any logging begins.
    ASSERT_TRUE(VX_SelectPositioner(kRealSource));
  }

  static MapMatcher& matcher() { return *VXEngineState::instance().matcher; }

  // Selects the simulation on a 2 km street northwards, started at its first point.
  static void startSimulation() {
    // Two points at longitude 7.420, from latitude 43.730 to 43.748, are projected, truncated to
    // int32 and passed flat as x0, y0, x1, y1.
    ASSERT_TRUE(VX_SelectPositioner(kSimulationSource));
    std::vector<int32_t> points;
    for (const double latitude : {43.730, 43.748}) {
      const vec2<double> point = gpsToMercator(7.420, latitude);
      points.push_back(static_cast<int32_t>(point.x));
      points.push_back(static_cast<int32_t>(point.y));
    }
    matcher().routePositioner().setPoints(points);
    ASSERT_TRUE(matcher().routePositioner().start());
  }

  // Built with the fixture, before SetUp reads its paths.
  MonacoMapCopy monaco;
};

TEST_F(PositionLoggingInterfaceTest, TheRealSourceLogsItsFixesInTheFormatOfTheExtension) {
  for (const char* name : {"real.log", "real.gpx"}) {
    SCOPED_TRACE(name);
    const std::string path = scratch / name;
    // The file's extension picks the format: .log gives text lines, .gpx a GPX track.
    ASSERT_TRUE(VX_StartLoggingPositions(path.c_str(), kRealSource));
    const int64_t before = microsecondsNow();
    for (int i = 0; i < 3; ++i) {
      report(fixAt(i));
    }
    const int64_t after = microsecondsNow();
    // Stopping ends the log, so a second stop finds none and answers false.
    EXPECT_TRUE(VX_StopLoggingPositions(kRealSource));
    EXPECT_FALSE(VX_StopLoggingPositions(kRealSource));

    if (path.ends_with(".gpx")) {
      GpxLog log;
      ASSERT_TRUE(readGpxLog(path, log));
      // The three fixes form a single GPX segment.
      EXPECT_EQ(log.segmentSizes, std::vector<std::size_t>{3});
      continue;
    }
    std::vector<TextLine> lines;
    ASSERT_TRUE(readTextLog(path, lines));
    ASSERT_EQ(lines.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      const Fix fix = fixAt(i);
      EXPECT_NEAR(lines[i].latitude, fix.latitude, kSixDecimals);
      EXPECT_NEAR(lines[i].longitude, fix.longitude, kSixDecimals);
      EXPECT_NEAR(lines[i].course, fix.course, kSixDecimals);
      EXPECT_NEAR(lines[i].speed, fix.speed, kSixDecimals);
      EXPECT_NEAR(lines[i].accuracy, fix.accuracy, kSixDecimals);
      // Each logged time lies between the clock readings taken around the three reports.
      EXPECT_GE(lines[i].time, before);
      EXPECT_LE(lines[i].time, after);
    }
  }
}

TEST_F(PositionLoggingInterfaceTest, TheSimulationLogsThePositionsItProduces) {
  startSimulation();
  for (const char* name : {"simulated.log", "simulated.gpx"}) {
    SCOPED_TRACE(name);
    const std::string path = scratch / name;
    ASSERT_TRUE(VX_StartLoggingPositions(path.c_str(), kSimulationSource));
    // The matcher thread steps the simulation too: at least these steps are logged.
    for (int i = 0; i < 3; ++i) {
      // Steps driven from here add to those of the matcher thread, so the count is checked only as
      // a minimum.
      matcher().routePositioner().step();
    }
    EXPECT_TRUE(VX_StopLoggingPositions(kSimulationSource));

    std::size_t logged = 0;
    if (path.ends_with(".gpx")) {
      GpxLog log;
      ASSERT_TRUE(readGpxLog(path, log));
      ASSERT_EQ(log.segmentSizes.size(), 1u);
      logged = log.segmentSizes[0];
    } else {
      std::vector<TextLine> lines;
      ASSERT_TRUE(readTextLog(path, lines));
      for (const TextLine& line : lines) {
        // Every simulated point lies on the street at longitude 7.420, within 1e-4 degrees.
        EXPECT_NEAR(line.longitude, 7.420, 1e-4) << "on the simulated street";
      }
      logged = lines.size();
    }
    EXPECT_GE(logged, 3u);
  }
}

TEST_F(PositionLoggingInterfaceTest, RefusedStartsMakeNoFileAndLeaveLoggingOff) {
  std::filesystem::create_directory(scratch / "folder.log");
  // A FIFO that nothing reads.
  ASSERT_EQ(mkfifo((scratch / "lonely.log").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((scratch / "read.log").c_str(), 0600), 0);
  // A reader lets a FIFO open for writing without waiting: only its kind refuses it.
  const int reader = open((scratch / "read.log").c_str(), O_RDONLY | O_NONBLOCK);
  // The reader stays open until after the loop, so the second FIFO has a reader when its case
  // runs.
  ASSERT_GE(reader, 0);
  const struct {
    const char* what;
    std::optional<std::string> path;
    int source;
  } cases[] = {
      {"null path", std::nullopt, kRealSource},
      {"empty path", "", kSimulationSource},
      {"a folder", scratch / "folder.log", kRealSource},
      {"in a missing folder", scratch / "missing/a.log", kSimulationSource},
      {"5,000 characters", scratch / (std::string(5000, 'a') + ".log"), kRealSource},
      {"a FIFO without a reader", scratch / "lonely.log", kRealSource},
      {"a FIFO with a reader", scratch / "read.log", kSimulationSource},
      {"source -1", scratch / "minus.log", -1},
      {"the replay source", scratch / "replay.log", kReplaySource},
      {"source 3", scratch / "three.gpx", 3},
  };
  const std::string path = scratch / "running.log";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A refused start also ends the log that ran before.
    ASSERT_TRUE(VX_StartLoggingPositions(path.c_str(), kRealSource));
    // Both sources log to the same file before each case, so the stops below show which log the
    // refused start ended.
    ASSERT_TRUE(VX_StartLoggingPositions(path.c_str(), kSimulationSource));
    const bool validSource = c.source == kRealSource || c.source == kSimulationSource;
    EXPECT_FALSE(VX_StartLoggingPositions(c.path ? c.path->c_str() : nullptr, c.source));
    // A refused start with a valid source ends that source's log, so its stop answers false while
    // the other source's stop answers true; with an invalid source both stops answer true.
    EXPECT_EQ(VX_StopLoggingPositions(kRealSource), !validSource || c.source != kRealSource);
    EXPECT_EQ(VX_StopLoggingPositions(kSimulationSource),
              !validSource || c.source != kSimulationSource);
    // The file check runs for the invalid sources only; the valid-source cases include a folder
    // and FIFOs that exist beforehand.
    if (!validSource) {
      EXPECT_FALSE(std::filesystem::exists(*c.path));
    }
  }
  close(reader);
  // The refused starts leave the folder a folder and create no missing folder.
  EXPECT_TRUE(std::filesystem::is_directory(scratch / "folder.log"));
  EXPECT_FALSE(std::filesystem::exists(scratch / "missing"));
}

TEST_F(PositionLoggingInterfaceTest, WithoutALogOnlyPauseAndResumeAnswerTrue) {
  // Without a log, pause and resume answer true for sources 0 and 2 and false for 1 and 3, while
  // waypoints and stops answer false for all four.
  for (const int source : {kRealSource, kSimulationSource, kReplaySource, 3}) {
    SCOPED_TRACE(source);
    const bool logs = source == kRealSource || source == kSimulationSource;
    EXPECT_EQ(VX_PauseLoggingPositions(source), logs);
    EXPECT_EQ(VX_ResumeLoggingPositions(source), logs);
    EXPECT_FALSE(VX_AddPOILoggingPositions(waypointNamed("a", "b"), source));
    EXPECT_FALSE(VX_StopLoggingPositions(source));
  }
}

TEST_F(PositionLoggingInterfaceTest, PausedFixesAreLeftOutAndAResumeStartsANewSegment) {
  for (const char* name : {"paused.log", "paused.gpx"}) {
    SCOPED_TRACE(name);
    const std::string path = scratch / name;
    ASSERT_TRUE(VX_StartLoggingPositions(path.c_str(), kRealSource));
    report(fixAt(0));
    report(fixAt(1));
    EXPECT_TRUE(VX_PauseLoggingPositions(kRealSource));
    // Fix 2 arrives while paused and is left out; after the resume, fix 3 opens a second GPX
    // segment.
    report(fixAt(2));
    EXPECT_TRUE(VX_ResumeLoggingPositions(kRealSource));
    report(fixAt(3));
    // The waypoint is written to the GPX file with type "POI"; the text log still reads back as
    // three lines.
    EXPECT_TRUE(VX_AddPOILoggingPositions(waypointNamed("Camera", "on the quay"), kRealSource));
    EXPECT_TRUE(VX_StopLoggingPositions(kRealSource));

    if (path.ends_with(".gpx")) {
      GpxLog log;
      ASSERT_TRUE(readGpxLog(path, log));
      // Segments of 2 and 1: fixes 0 and 1 before the pause, fix 3 after the resume.
      EXPECT_EQ(log.segmentSizes, (std::vector<std::size_t>{2, 1}));
      ASSERT_EQ(log.waypoints.size(), 1u);
      EXPECT_EQ(log.waypoints[0].name, "Camera");
      EXPECT_EQ(log.waypoints[0].description, "on the quay");
      EXPECT_EQ(log.waypoints[0].type, "POI");
      continue;
    }
    std::vector<TextLine> lines;
    ASSERT_TRUE(readTextLog(path, lines));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NEAR(lines[2].latitude, fixAt(3).latitude, kSixDecimals);
  }
}

TEST_F(PositionLoggingInterfaceTest, WaypointTextsThatWouldEndTheirSectionStillParse) {
  const std::string path = scratch / "texts.gpx";
  const std::string mebibyte(1 << 20, 'x');
  // "]]>" ends a CDATA section in XML, so a name holding it must not end its section early; with a
  // mebibyte name and raw bytes, each must come back byte for byte.
  const std::vector<std::string> names = {"]]>", "a]]>b]]>", mebibyte, "\xff\xfe\xc3(\x80"};
  ASSERT_TRUE(VX_StartLoggingPositions(path.c_str(), kRealSource));
  for (const std::string& name : names) {
    EXPECT_TRUE(VX_AddPOILoggingPositions(waypointNamed(name, name), kRealSource));
  }
  EXPECT_TRUE(VX_StopLoggingPositions(kRealSource));

  GpxLog log;
  ASSERT_TRUE(readGpxLog(path, log));
  ASSERT_EQ(log.waypoints.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(log.waypoints[i].name, names[i]) << i;
    EXPECT_EQ(log.waypoints[i].description, names[i]) << i;
  }
}

TEST_F(PositionLoggingInterfaceTest, AHundredThousandFixesReachTheGpxLogOnClose) {
  const std::string path = scratch / "long.gpx";
  ASSERT_TRUE(VX_StartLoggingPositions(path.c_str(), kRealSource));
  // A hundred thousand fixes cycling through 100 positions, all reported without a pause, so they
  // form one segment.
  constexpr int kFixes = 100000;
  for (int i = 0; i < kFixes; ++i) {
    report(fixAt(i % 100));
  }
  // The count is read only after the stop, when the GPX file is complete.
  EXPECT_TRUE(VX_StopLoggingPositions(kRealSource));
  GpxLog log;
  ASSERT_TRUE(readGpxLog(path, log));
  EXPECT_EQ(log.segmentSizes, std::vector<std::size_t>{kFixes});
}

TEST_F(PositionLoggingInterfaceTest, TheReplaySourceGivesTheLoggedFixesAgain) {
  const std::string path = scratch / "replayed.log";
  ASSERT_TRUE(VX_StartLoggingPositions(path.c_str(), kRealSource));
  constexpr int kFixes = 5;
  for (int i = 0; i < kFixes; ++i) {
    report(fixAt(i));
  }
  ASSERT_TRUE(VX_StopLoggingPositions(kRealSource));

  // A positioner of its own, apart from the engine's, moved only by this test's step calls.
  ReplayPositioner replay;
  replay.active = true;
  // The first logged fix is available right after start(), so steps are needed only from the
  // second fix on.
  ASSERT_TRUE(replay.start(path, false));
  for (int i = 0; i < kFixes; ++i) {
    SCOPED_TRACE(i);
    if (i > 0) {
      ASSERT_TRUE(replay.step());
    }
    // Course and speed are compared as well as position; accuracy is not.
    const GpsPosition replayed = takeSourcePosition(replay);
    const Fix fix = fixAt(i);
    EXPECT_NEAR(replayed.latitude, fix.latitude, kSixDecimals);
    EXPECT_NEAR(replayed.longitude, fix.longitude, kSixDecimals);
    EXPECT_NEAR(replayed.course, fix.course, kSixDecimals);
    EXPECT_NEAR(replayed.speed, fix.speed, kSixDecimals);
  }
  // Five fixes were logged, so a further step answers false.
  EXPECT_FALSE(replay.step());
}

}  // namespace
