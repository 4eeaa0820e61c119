// The fix filter: new positions against repeats, the filtered speed, the speed clock and the
// accuracy level.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/positioning/filter/GpsFixFilter.h"

namespace {

constexpr int64_t kSecond = 1000000;
constexpr double kLatitude = 43.7;
// About one metre east at that latitude, in degrees.
constexpr double kMetreEast = 1.0 / 80460.0;

// A fix `metres` east of a fixed point at second `second`, moving east.
GpsPosition fixAt(double metres, int second, double speed, double course = 90.0,
                  double accuracy = 10.0) {
  return GpsPosition(kLatitude, 7.4 + metres * kMetreEast, course, speed, accuracy,
                     1700000000 * kSecond + second * kSecond);
}

std::vector<int> levels;
void recordLevel(int level) {
  levels.push_back(level);
}

TEST(GpsFixFilterTest, TheFilteredSpeedWeighsTheNewestFourAndRefusesAJump) {
  const struct {
    std::vector<double> speeds;
    double filtered;
  } cases[] = {
      {{7}, 7},
      {{-1}, 0},
      {{10, 10, 10, 20}, 19.1},
      {{10, 30}, 10},  // 20 m/s² in one second: the previous speed stays
  };
  for (const auto& c : cases) {
    GpsFixFilter filter;
    for (std::size_t i = 0; i < c.speeds.size(); ++i) {
      filter.processFix(fixAt(20.0 * i, static_cast<int>(i), c.speeds[i]), false);
      EXPECT_FALSE(filter.samePosition);
    }
    EXPECT_NEAR(filter.filteredSpeed, c.filtered, 1e-9) << c.speeds.size();
  }
}

TEST(GpsFixFilterTest, RepeatsNullFixesAndTheBoundedHistory) {
  GpsFixFilter filter;
  filter.processFix(fixAt(0, 0, 5), false);
  filter.processFix(fixAt(0.5, 1, 5), false);
  EXPECT_TRUE(filter.samePosition) << "half a metre on is a repeat";
  filter.processFix(fixAt(0.5, 2, 5, 180), true);
  EXPECT_FALSE(filter.samePosition) << "with the strict course test a turn is new";

  const std::size_t held = filter.recentPositions.size();
  filter.processFix(GpsPosition(0.0000005, 0, 90, 5, 10), false);
  EXPECT_TRUE(filter.samePosition);
  EXPECT_EQ(filter.filteredSpeed, 0) << "a null fix stops the speed";
  EXPECT_EQ(filter.recentPositions.size(), held);

  GpsFixFilter longRun;
  for (int i = 0; i < 51; ++i) {
    longRun.processFix(fixAt(20.0 * i, i, 5), false);
  }
  EXPECT_EQ(longRun.recentPositions.size(), 26u);
}

TEST(GpsFixFilterTest, TheSpeedClockLowersAStandingSpeed) {
  const struct {
    double speed;
    int ticks;
    double lowered;
  } cases[] = {{5, 9, 2}, {10, 30, 4}};
  for (const auto& c : cases) {
    GpsFixFilter filter;
    filter.processFix(fixAt(0, 0, c.speed), false);
    for (int tick = 1; tick < c.ticks; ++tick) {
      EXPECT_FALSE(filter.tickSpeedClock(true));
    }
    EXPECT_TRUE(filter.tickSpeedClock(true));
    EXPECT_NEAR(filter.filteredSpeed, c.lowered, 1e-9);
  }
}

TEST(GpsFixFilterTest, TheAccuracyLevelFollowsTheSamplesAndIsReportedOnChange) {
  VXCallbackRegistry::instance().set(kGpsAccuracyChangedSlot, &recordLevel);
  levels.clear();
  GpsFixFilter filter;
  EXPECT_EQ(filter.getAccuracyLevel(), 0);
  for (const double accuracy : {25.0, 25.0, 50.0, 120.0, -1.0}) {
    filter.addAccuracySample(accuracy);
  }
  EXPECT_EQ(levels, (std::vector<int>{3, 2, 1}));
  // From the tenth sample on, the truncated average of the last five counts.
  for (const double accuracy : {10.0, 10.0, 10.0, 10.0}) {
    filter.addAccuracySample(accuracy);
  }
  EXPECT_EQ(filter.getAccuracyLevel(), 3);
  filter.addAccuracySample(160.0);
  EXPECT_EQ(filter.getAccuracyLevel(), 2) << "(10 * 4 + 160) / 5 = 40";
  filter.reportLocationUnknown();
  EXPECT_EQ(filter.getAccuracyLevel(), 1);
  EXPECT_EQ(levels.back(), 1);
  VXCallbackRegistry::instance().clearAll();
}

// Samples beyond the integers judge the accuracy poor, alone and in the average of the last
// five. (A sample that is no number reads as none where the fix enters the engine.)
TEST(GpsFixFilterTest, SamplesBeyondTheIntegersJudgeTheAccuracyPoor) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const double hostile : {1e300, -1e300, 3e9, -3e9, inf, -inf}) {
    GpsFixFilter alone;
    alone.addAccuracySample(hostile);
    EXPECT_EQ(alone.getAccuracyLevel(), 1) << hostile;
    GpsFixFilter averaged;
    for (int sample = 0; sample < 9; ++sample) {
      averaged.addAccuracySample(10.0);
    }
    ASSERT_EQ(averaged.getAccuracyLevel(), 3);
    averaged.addAccuracySample(hostile);
    EXPECT_EQ(averaged.getAccuracyLevel(), 1) << hostile;
  }
}

}  // namespace
