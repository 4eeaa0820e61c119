// The real source's log started, paused, resumed, marked and stopped through the flat
// interface while two threads report fixes: the source writes under the same lock the host's
// calls take, so no write meets a log being closed and every line is written whole.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/interface/navigation/VXPositionLoggingInterface.h"
#include "shared/vxcc/interface/navigation/VXPositionReportInterface.h"
#include "shared/vxcc/interface/navigation/VXPositioningInterface.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"
#include "tests/support/PositionLogFiles.h"
#include "tests/support/Eventually.h"

namespace {

using namespace position_log_files;

constexpr int kRealSource = 0;
constexpr int kCycles = 1000;

class PositionLoggingTsanTest : public ScratchEngineTest {};

TEST_F(PositionLoggingTsanTest, LogsControlledWhileFixesArriveHoldOnlyWholeLines) {
  start();
  ASSERT_TRUE(VX_SelectPositioner(kRealSource));
  std::atomic<bool> done{false};
  std::vector<std::thread> reporters;
  for (int thread = 0; thread < 2; ++thread) {
    reporters.emplace_back([&done, thread] {
      for (int i = 0; !done.load(); ++i) {
        VX_ReportNewPosition(7.42 + 0.0001 * (i % 100), 43.73 + thread * 0.001, 90.0, 10.0, 5.0,
                             3.0, 20.0);
      }
    });
  }
  VXLogWaypoint waypoint;
  waypoint.name = "mark";
  std::vector<std::string> paths;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    paths.push_back(scratch / ("cycle" + std::to_string(cycle) + (cycle % 2 ? ".gpx" : ".log")));
    ASSERT_TRUE(VX_StartLoggingPositions(paths.back().c_str(), kRealSource));
    VX_PauseLoggingPositions(kRealSource);
    VX_ResumeLoggingPositions(kRealSource);
    VX_AddPOILoggingPositions(waypoint, kRealSource);
    EXPECT_TRUE(VX_StopLoggingPositions(kRealSource));
  }
  // One log left open until the reporters have written to it.
  paths.push_back(scratch / "last.log");
  ASSERT_TRUE(VX_StartLoggingPositions(paths.back().c_str(), kRealSource));
  EXPECT_TRUE(eventually([&] { return std::filesystem::file_size(paths.back()) > 0; }));
  done = true;
  for (std::thread& reporter : reporters) {
    reporter.join();
  }
  EXPECT_TRUE(VX_StopLoggingPositions(kRealSource));

  std::vector<TextLine> lines;
  for (const std::string& path : paths) {
    GpxLog gpx;
    EXPECT_TRUE(path.ends_with(".gpx") ? readGpxLog(path, gpx) : readTextLog(path, lines))
        << path;
  }
}

}  // namespace
