/*
 * Checks startPositionLogger. On each call it replaces the source's logger with one chosen by the
 * path's extension, opens it for writing, and closes any log already running.
 */
#include "shared/vxcc/positioning/records/PositionLogStart.h"

#include <gtest/gtest.h>

#include "shared/vxcc/positioning/records/GPXLogger.h"
#include "shared/vxcc/positioning/records/PositionLogger.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

TEST(PositionLogStartTest, TheExtensionChoosesTheFormatOnEveryStart) {
  ScratchFolder scratch;
  Positioner source;
  const struct {
    std::string name;
    bool gpx;
  } cases[] = {
      {"a.gpx", true},   {"a.txt", false},    {"b.gpx", true},
      {"c.GPX", false},  {"d.log", false},    {"gpx", false},
      {"e.gpxx", false}, {"f.tar.gpx", true}, {"folder.gpx", true},
  };
  // The same source is reused, so each start replaces the logger left by the case before. Only a
  // lower-case .gpx ending picks GPX: c.GPX, gpx with no dot and e.gpxx all get the text log.
  for (const auto& c : cases) {
    ASSERT_TRUE(startPositionLogger(source, scratch / c.name)) << c.name;
    EXPECT_TRUE(source.loggingOn);
    EXPECT_EQ(dynamic_cast<GPXLogger*>(source.logger.get()) != nullptr, c.gpx) << c.name;
    EXPECT_EQ(dynamic_cast<PositionLogger*>(source.logger.get()) != nullptr, !c.gpx) << c.name;
    EXPECT_EQ(source.logger->mode(), BaseLogger::Write);
    EXPECT_NE(source.logger->file(), nullptr);
  }
}

TEST(PositionLogStartTest, ARestartClosesTheRunningLog) {
  ScratchFolder scratch;
  Positioner source;
  ASSERT_TRUE(startPositionLogger(source, scratch / "first.gpx"));
  source.logger->writePosition(GpsPosition(43.7, 7.4, 0.0, 1.0, 3.0));
  // The GPX log is written out when the next start closes it.
  ASSERT_TRUE(startPositionLogger(source, scratch / "second.log"));
  EXPECT_NE(readWholeFile(scratch / "first.gpx").find("<trkpt lat=\"43.700000\""),
            std::string::npos);

  // A start that cannot open its file turns logging off and drops the logger.
  EXPECT_FALSE(startPositionLogger(source, scratch / "missing/third.log"));
  EXPECT_FALSE(source.loggingOn);
  EXPECT_EQ(source.logger, nullptr);
}

}  // namespace
