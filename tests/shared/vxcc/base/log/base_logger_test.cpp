/*
 * Tests the file handling that BaseLogger gives every logger, using a small subclass that writes
 * one text line per position. Each test drives open, close, the mode passed at construction and
 * the destructor inside a scratch folder. Together they check that a second open keeps the first
 * file and that close succeeds only on an open file. They also check that the three modes
 * truncate, append or read, that other modes touch nothing, and that the optional operations have
 * harmless defaults.
 */
#include "shared/vxcc/base/log/BaseLogger.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/shared/vxcc/base/ScratchFolder.h"

// Stand-ins for the records the flat interface defines; the base only passes them on.
struct GpsPosition {
  int unused = 0;
};
struct VXLogWaypoint {
  int unused = 0;
};

namespace {

// The smallest logger: one text line per written position.
class LineLogger : public BaseLogger {
 public:
  using BaseLogger::BaseLogger;
  bool writePosition(const GpsPosition&) override {
    // Fails when no file is open; fputs gives a negative value on error, so any non-negative
    // result counts as written.
    return file() != nullptr && fputs("position\n", file()) >= 0;
  }
  bool readPosition(GpsPosition&) override { return false; }
};

const GpsPosition& anyPosition() {
  // A function-local static, so the returned reference stays valid after the call returns.
  static const GpsPosition position;
  return position;
}

TEST(BaseLoggerTest, OpenTwiceKeepsTheFirstFile) {
  ScratchFolder scratch;
  LineLogger logger(scratch / "log.txt", BaseLogger::Write);
  EXPECT_EQ(logger.mode(), 1);
  EXPECT_EQ(logger.path(), scratch / "log.txt");
  EXPECT_EQ(logger.file(), nullptr);
  ASSERT_TRUE(logger.open());
  FILE* first = logger.file();
  // The second open succeeds without reopening, and the same FILE pointer comes back.
  ASSERT_TRUE(logger.open());
  EXPECT_EQ(logger.file(), first);
  EXPECT_TRUE(logger.close());
  // Only the first close succeeds; the second finds no file and fails.
  EXPECT_FALSE(logger.close());
  EXPECT_EQ(logger.file(), nullptr);
}

TEST(BaseLoggerTest, CloseWithoutOpenFails) {
  ScratchFolder scratch;
  LineLogger logger(scratch / "never", BaseLogger::Write);
  EXPECT_FALSE(logger.close());
  // A close with no open never creates the file.
  EXPECT_FALSE(std::filesystem::exists(scratch / "never"));
}

TEST(BaseLoggerTest, ModesTruncateAppendAndRead) {
  ScratchFolder scratch;
  const std::string path = scratch / "log.txt";
  writeWholeFile(path, "old\n");
  {
    LineLogger appender(path, BaseLogger::Append);
    ASSERT_TRUE(appender.open());
    EXPECT_TRUE(appender.writePosition(anyPosition()));
  }
  // Append mode keeps the earlier "old" line and writes after it.
  EXPECT_EQ(readWholeFile(path), "old\nposition\n");
  {
    LineLogger writer(path, BaseLogger::Write);
    ASSERT_TRUE(writer.open());
    EXPECT_TRUE(writer.writePosition(anyPosition()));
    // Destroyed with the file open: the destructor closes (and so flushes) it.
  }
  EXPECT_EQ(readWholeFile(path), "position\n");

  LineLogger reader(path, BaseLogger::Read);
  EXPECT_TRUE(reader.open());
  LineLogger missing(scratch / "missing", BaseLogger::Read);
  // Read mode does not create a missing file, so open fails.
  EXPECT_FALSE(missing.open());
}

TEST(BaseLoggerTest, ModesOutsideTheThreeNeverTouchTheFileSystem) {
  ScratchFolder scratch;
  for (int32_t mode : {-1, 3, 100}) {
    LineLogger logger(scratch / "log.txt", mode);
    EXPECT_FALSE(logger.open()) << mode;
    // A refused mode also leaves no FILE behind.
    EXPECT_EQ(logger.file(), nullptr);
  }
  EXPECT_FALSE(std::filesystem::exists(scratch / "log.txt"));
}

TEST(BaseLoggerTest, DefaultsOfTheOptionalOperations) {
  ScratchFolder scratch;
  LineLogger logger(scratch / "log.txt", BaseLogger::Write);
  EXPECT_TRUE(logger.addWaypoint(VXLogWaypoint()));
  logger.newSegment();
  EXPECT_EQ(logger.readElements("trk"), 0);
  EXPECT_EQ(logger.readAll(), 0);
  EXPECT_EQ(logger.selectPointList("trkpt"), 0);
}

}  // namespace
