/*
 * Tests the text position log. Each position is one line: latitude and longitude, then course,
 * speed, accuracy, time in microseconds and time text, separated by commas. Reading parses a line
 * back into a GpsPosition and rebuilds its Mercator point and time text. A bad line is skipped
 * with a false result, and the end of the file closes the log, after which every read answers
 * false.
 */
#include "shared/vxcc/positioning/records/PositionLogger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/records/VXLogWaypoint.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

// ASSERT_NE in a void helper returns only from the helper; the calling test carries on.
void writeText(const std::string& path, const std::string& text) {
  FILE* file = fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  fputs(text.c_str(), file);
  fclose(file);
}

TEST(PositionLoggerTest, WrittenLinesReadBackWithTheirValuesAndTime) {
  ScratchFolder scratch;
  const std::string path = scratch / "trip.log";
  const GpsPosition first(43.7384, 7.4246, 90.5, 12.25, 5.0, 1433161800123456LL);
  const GpsPosition unknown(43.7390, 7.4250, -1.0, -1.0, -1.0, 0);
  {
    PositionLogger writer(path, BaseLogger::Write);
    ASSERT_TRUE(writer.open());
    EXPECT_TRUE(writer.writePosition(first));
    // The reads below find only the two positions, so the waypoint adds no line that reads as a
    // position.
    EXPECT_TRUE(writer.addWaypoint(VXLogWaypoint{}));
    EXPECT_TRUE(writer.writePosition(unknown));
  }
  const std::string text = readWholeFile(path);
  // Each number has six decimals and the time is an integer, in the order lat lon, course, speed,
  // accuracy, time.
  EXPECT_EQ(text.rfind("43.738400 7.424600, 90.500000, 12.250000, 5.000000, 1433161800123456, ", 0),
            0u)
      << text;
  EXPECT_NE(text.find("7.425000, -1.000000, -1.000000, -1.000000, 0, "), std::string::npos);

  PositionLogger reader(path, BaseLogger::Read);
  ASSERT_TRUE(reader.open());
  // A log opened for reading refuses to write.
  EXPECT_FALSE(reader.writePosition(first));
  GpsPosition read;
  ASSERT_TRUE(reader.readPosition(read));
  EXPECT_NEAR(read.latitude, first.latitude, 1e-6);
  EXPECT_NEAR(read.longitude, first.longitude, 1e-6);
  EXPECT_NEAR(read.course, 90.5, 1e-6);
  EXPECT_NEAR(read.speed, 12.25, 1e-6);
  EXPECT_NEAR(read.accuracy, 5.0, 1e-6);
  EXPECT_EQ(read.time, first.time);
  // x, y and timeText match the written position, so reading rebuilds them from the values.
  EXPECT_EQ(read.x, first.x);
  EXPECT_EQ(read.y, first.y);
  EXPECT_EQ(read.timeText, first.timeText);
  ASSERT_TRUE(reader.readPosition(read));
  EXPECT_EQ(read.time, 0);
  EXPECT_EQ(read.timeText, GpsPosition::timeTextOf(0));
  // The end closes the log; later reads answer false without a file.
  EXPECT_FALSE(reader.readPosition(read));
  EXPECT_EQ(reader.file(), nullptr);
  EXPECT_FALSE(reader.readPosition(read));
}

TEST(PositionLoggerTest, BadLinesAreSkippedAndLongLinesSplit) {
  ScratchFolder scratch;
  const std::string path = scratch / "damaged.log";
  // The 25 characters of numbers plus 275 x make 300 characters before the newline, and the x's
  // follow the time 6 directly.
  const std::string longLine = "1.0 2.0, 3.0, 4.0, 5.0, 6" + std::string(275, 'x') + "\n";
  writeText(path,
            "no comma here\n"
            "1.0 2.0, 3.0\n"
            "48.1 11.5, 0.0, 0.0, 0.0, 7\n" +
                longLine);
  PositionLogger reader(path, BaseLogger::Read);
  ASSERT_TRUE(reader.open());
  GpsPosition read;
  EXPECT_FALSE(reader.readPosition(read));  // no comma
  EXPECT_FALSE(reader.readPosition(read));  // three numbers only
  ASSERT_TRUE(reader.readPosition(read));   // six numbers without a time text
  EXPECT_DOUBLE_EQ(read.latitude, 48.1);
  EXPECT_EQ(read.time, 7);
  // 300 characters arrive as 255 and then the rest, which holds no comma.
  ASSERT_TRUE(reader.readPosition(read));
  EXPECT_EQ(read.time, 6);
  // The rest of the long line, 45 x, holds no comma and is skipped while the file stays open.
  EXPECT_FALSE(reader.readPosition(read));
  EXPECT_NE(reader.file(), nullptr);
  // Only this read meets the end, so only now does the log close.
  EXPECT_FALSE(reader.readPosition(read));
  EXPECT_EQ(reader.file(), nullptr);
}

TEST(PositionLoggerTest, NoFileNoLines) {
  ScratchFolder scratch;
  PositionLogger missing(scratch / "absent/trip.log", BaseLogger::Write);
  EXPECT_FALSE(missing.open());
  // A log that failed to open neither writes nor reads.
  EXPECT_FALSE(missing.writePosition(GpsPosition()));
  GpsPosition read;
  EXPECT_FALSE(missing.readPosition(read));
}

// A line whose coordinates are no numbers or lie off the globe is bad and skipped; a course,
// speed or accuracy that is no number reads as none.
TEST(PositionLoggerTest, CoordinatesOffTheGlobeAreSkippedAndValuesThatAreNoNumbersReadAsNone) {
  struct Case {
    const char* line;
    bool read;
    double course = 0;
    double speed = 0;
    double accuracy = 0;
  };
  // The bounds are inclusive: 90 180 and -90 -180 read, while -90.000001 and 180.5 do not. 1e300
  // is finite, so it is kept as a course or an accuracy.
  const Case cases[] = {
      {"nan 7.4, 90, 3, 8, 1", false},
      {"43.7 inf, 90, 3, 8, 1", false},
      {"-inf 7.4, 90, 3, 8, 1", false},
      {"1e300 7.4, 90, 3, 8, 1", false},
      {"43.7 -1e300, 90, 3, 8, 1", false},
      {"91 7.4, 90, 3, 8, 1", false},
      {"-90.000001 7.4, 90, 3, 8, 1", false},
      {"43.7 180.5, 90, 3, 8, 1", false},
      {"43.7 -181, 90, 3, 8, 1", false},
      {"90 180, 90, 3, 8, 1", true, 90, 3, 8},
      {"-90 -180, 90, 3, 8, 1", true, 90, 3, 8},
      {"43.7 7.4, nan, inf, -inf, 1", true, -1, -1, -1},
      {"43.7 7.4, 1e300, -nan, 1e300, 1", true, 1e300, -1, 1e300},
  };
  ScratchFolder scratch;
  const std::string path = scratch / "hostile.log";
  std::string text;
  for (const Case& c : cases) {
    text += std::string(c.line) + "\n";
  }
  writeText(path, text);
  PositionLogger reader(path, BaseLogger::Read);
  ASSERT_TRUE(reader.open());
  for (const Case& c : cases) {
    // Every field is set first, so a skipped line can be seen to leave the position as it was.
    GpsPosition read(1, 2, 3, 4, 5, 6);
    ASSERT_EQ(reader.readPosition(read), c.read) << c.line;
    if (!c.read) {
      EXPECT_EQ(read.latitude, 1) << c.line << ": the position is left as it was";
      continue;
    }
    EXPECT_EQ(read.course, c.course) << c.line;
    EXPECT_EQ(read.speed, c.speed) << c.line;
    EXPECT_EQ(read.accuracy, c.accuracy) << c.line;
  }
  GpsPosition read;
  // All 13 lines have been read, so the next read meets the end and closes the log.
  EXPECT_FALSE(reader.readPosition(read));
  EXPECT_EQ(reader.file(), nullptr);
}

}  // namespace
