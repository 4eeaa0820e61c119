/*
 * Tests ReplayPositioner by writing position logs into a scratch folder and replaying them on a
 * clock the test moves in 300 ms steps. Timed replays must emit entries at the logged gaps scaled
 * by the rate, and untimed ones one entry per step. The file name chooses GPX or log reading, and
 * malformed logs and special files must give only their good entries without blocking. Rates are
 * checked for clamping and refusal, and a source must be marked active before it starts, steps or
 * takes a rate.
 */
#include "shared/vxcc/positioning/sources/ReplayPositioner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "shared/vxcc/positioning/records/PositionLogger.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

constexpr int64_t kStepMicros = 300000;
constexpr int64_t kSecond = 1000000;

// Writes raw bytes, so hostile cases can hold NULs; on a failed open ASSERT_NE returns from this
// void helper and nothing is written.
void writeText(const std::string& path, const std::string& text) {
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fwrite(text.data(), 1, text.size(), file);
  fclose(file);
}

// A position log of fixes going north, at the given logged times.
void writeLog(const std::string& path, const std::vector<int64_t>& times) {
  PositionLogger writer(path, BaseLogger::Write);
  ASSERT_TRUE(writer.open());
  // Each entry lies 0.0001 degree of latitude north of the one before, the step the untimed test
  // measures.
  for (size_t i = 0; i < times.size(); ++i) {
    ASSERT_TRUE(writer.writePosition(
        GpsPosition(43.73 + 0.0001 * static_cast<double>(i), 7.42, 0.0, 10.0, 5.0, times[i])));
  }
}

std::vector<int64_t> secondsApart(int count) {
  std::vector<int64_t> times;
  for (int i = 0; i < count; ++i) {
    times.push_back(1433161800000000LL + i * kSecond);
  }
  return times;
}

// A selected replay on a clock the test moves.
struct Replay {
  int64_t now = 5 * kSecond;
  // The source reads `now` through this lambda, so moving `now` moves the replay's clock; `now` is
  // declared first, so it is set before the source is built.
  ReplayPositioner source{[this] { return now; }};
  // Marks the source selected; an unselected one refuses start, step, stop and setRate, as the
  // last tests show.
  Replay() { source.active = true; }

  // The steps (1-based) after which the matcher found a new position, over `steps` steps
  // of 300 ms; the start's own position is taken first.
  std::vector<int> emittingSteps(int steps) {
    // Drops the position set by start, so only positions produced by steps are counted.
    takeSourcePosition(source);
    std::vector<int> emitting;
    for (int i = 1; i <= steps; ++i) {
      now += kStepMicros;
      source.step();
      if (!isEmptyPosition(takeSourcePosition(source))) {
        emitting.push_back(i);
      }
    }
    return emitting;
  }
};

TEST(ReplayPositionerTest, TimedReplayFollowsTheLoggedGapsAtItsRate) {
  ScratchFolder scratch;
  const std::string path = scratch / "drive.log";
  writeLog(path, secondsApart(30));
  struct Case {
    double rate;
    int shortestGap;
    int longestGap;
  };
  // 1 s at rate 1 is every third or fourth 300-ms step; at rate 2 each entry re-anchors
  // the timeline and the next falls due half a second later, in the first step after that.
  for (const Case& c : {Case{1.0, 3, 4}, Case{2.0, 2, 2}}) {
    SCOPED_TRACE(c.rate);
    Replay replay;
    // true makes the replay timed; 24 steps cover 7.2 s, room for at least five emissions at
    // either rate.
    ASSERT_TRUE(replay.source.start(path, true));
    ASSERT_TRUE(replay.source.setRate(c.rate));
    const std::vector<int> emitting = replay.emittingSteps(24);
    ASSERT_GE(emitting.size(), 5u);
    EXPECT_GE(emitting[0], c.shortestGap);
    EXPECT_LE(emitting[0], c.longestGap);
    for (size_t i = 1; i < emitting.size(); ++i) {
      EXPECT_GE(emitting[i] - emitting[i - 1], c.shortestGap) << i;
      EXPECT_LE(emitting[i] - emitting[i - 1], c.longestGap) << i;
    }
  }
}

TEST(ReplayPositionerTest, UntimedReplayMovesOneEntryPerStepThenAnswersFalse) {
  ScratchFolder scratch;
  const std::string path = scratch / "drive.log";
  writeLog(path, secondsApart(14));
  Replay replay;
  ASSERT_TRUE(replay.source.start(path, false));
  double previousLatitude = takeSourcePosition(replay.source).latitude;
  for (int i = 1; i < 14; ++i) {
    ASSERT_TRUE(replay.source.step()) << i;
    const GpsPosition taken = takeSourcePosition(replay.source);
    EXPECT_NEAR(taken.latitude - previousLatitude, 0.0001, 1e-6) << i;
    previousLatitude = taken.latitude;
  }
  // After the fourteenth entry a step has nothing left and answers false, yet the replay stays
  // running until stop, which answers true only once.
  EXPECT_FALSE(replay.source.step());
  EXPECT_TRUE(isEmptyPosition(takeSourcePosition(replay.source)));
  EXPECT_TRUE(replay.source.running);
  EXPECT_TRUE(replay.source.stop());
  EXPECT_FALSE(replay.source.stop());
}

TEST(ReplayPositionerTest, OnlyALowerCaseGpxExtensionMakesAGpxReplay) {
  ScratchFolder scratch;
  struct Case {
    const char* name;
    int gpxFile;
    bool starts;
  };
  // GPX track points are not read yet, so a GPX replay yields nothing.
  const Case cases[] = {
      {"trace.gpx", 1, false}, {"trace.txt", 0, true}, {"trace.GPX", 0, true}, {"trace", 0, true}};
  Replay replay;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeLog(scratch / c.name, secondsApart(2));
    // Only the exact lower-case ".gpx" suffix sets gpxFile, and such a start fails and leaves the
    // source not running.
    EXPECT_EQ(replay.source.start(scratch / c.name, false), c.starts);
    EXPECT_EQ(replay.source.gpxFile, c.gpxFile);
    EXPECT_EQ(replay.source.running, c.starts);
  }
}

TEST(ReplayPositionerTest, HostileLogsGiveOnlyTheirGoodEntriesAndNothingBlocks) {
  ScratchFolder scratch;
  const std::string line = "43.730000 7.420000, 0.0, 10.0, 5.0, ";
  const std::string fifo = scratch / "fifo";
  // A FIFO with no writer would block a plain open for reading; the case expects start to fail
  // instead of hanging.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string text;  // written to the scratch file `name`, unless a path is given
    std::string path;
    int positions;  // over the start and 20 timed steps
  };
  // As the expected counts show, lines without the comma or without a time give nothing, equal or
  // backward times still give both entries, and -1 followed by 2^62 gives only one.
  const std::vector<Case> cases = {
      {"no comma", "43.73 7.42 0.0 10.0 5.0 100 x\n", "", 0},
      {"five numbers", "43.73 7.42, 0.0, 10.0, 5.0\n", "", 0},
      {"times equal", line + "100 x\n" + line + "100 x\n", "", 2},
      {"times backwards", line + "200 x\n" + line + "100 x\n", "", 2},
      {"times -1 then 2^62", line + "-1 x\n" + line + "4611686018427387904 x\n", "", 1},
      {"times 2^62 then -1", line + "4611686018427387904 x\n" + line + "-1 x\n", "", 2},
      {"1 MiB line", std::string(1 << 20, '7'), "", 0},
      {"binary", std::string("\x00\xff\x01,\x80\n\x7f,,\x00", 10), "", 0},
      {"empty", "", "", 0},
      {"folder", "", std::string(scratch / ""), 0},
      {"fifo", "", fifo, 0},
      {"character device", "", "/dev/zero", 0},
      {"long path", "", std::string(5000, 'a'), 0},
      {"empty path", "", "-", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = c.path;
    // Cases without a path write their text to one scratch file; "-" stands for an empty path,
    // since an empty `path` field already means "use the text".
    if (path.empty()) {
      path = scratch / "hostile.log";
      writeText(path, c.text);
    } else if (path == "-") {
      path.clear();
    }
    Replay replay;
    const bool started = replay.source.start(path, true);
    EXPECT_EQ(started, c.positions > 0);
    // Counts the start's own position, if any, then the positions from 20 timed steps.
    int positions = started && !isEmptyPosition(replay.source.latest) ? 1 : 0;
    positions += static_cast<int>(replay.emittingSteps(20).size());
    EXPECT_EQ(positions, c.positions);
  }
}

TEST(ReplayPositionerTest, RatesAreClampedBelowAndRefusedWhenNotFinite) {
  struct Case {
    double rate;
    bool accepted;
    double stored;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {std::nan(""), false, 1.0}, {inf, false, 1.0},    {-inf, false, 1.0}, {0.1, true, 0.25},
      {-3.0, true, 0.25},         {1e300, true, 1e300}, {8.0, true, 8.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    Replay replay;
    EXPECT_EQ(replay.source.setRate(c.rate), c.accepted);
    EXPECT_EQ(replay.source.currentRate(), c.stored);
  }
  ReplayPositioner unselected;
  EXPECT_FALSE(unselected.setRate(2.0));
  EXPECT_EQ(unselected.currentRate(), 1.0);
}

TEST(ReplayPositionerTest, HugeRateReplaysWithoutOverflow) {
  ScratchFolder scratch;
  const std::string path = scratch / "drive.log";
  writeLog(path, secondsApart(30));
  Replay replay;
  ASSERT_TRUE(replay.source.start(path, true));
  // At rate 1e300 the logged one-second gaps shrink to far below a microsecond.
  ASSERT_TRUE(replay.source.setRate(1e300));
  // Every entry is due at once; a step emits those read ahead while more may follow.
  EXPECT_FALSE(replay.emittingSteps(20).empty());
}

TEST(ReplayPositionerTest, AnUnselectedSourceNeitherStartsNorSteps) {
  ScratchFolder scratch;
  const std::string path = scratch / "drive.log";
  writeLog(path, secondsApart(3));
  ReplayPositioner source;
  // active was never set, so start fails even on a valid log, and step and stop then answer false.
  EXPECT_FALSE(source.start(path, false));
  EXPECT_FALSE(source.running);
  EXPECT_FALSE(source.step());
  EXPECT_FALSE(source.stop());
}

}  // namespace
