// The fix filter: new positions against repeats, the filtered speed, the speed clock and the
// accuracy level.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/positioning/filter/GpsFixFilter.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"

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

TEST(GpsFixFilterTest, CoursesComeIntoAFullTurnAndFixesOfOneInstantKeepAFiniteSpeed) {
  const struct {
    double course;
    double speed;
    int second;  // of the second fix, 20 m on from a first at second 0 with 10 m/s
    double keptCourse;
    double filtered;
  } cases[] = {
      {720, 10, 1, 0, 10},
      {-720, 10, 1, 0, 10},
      {450, 10, 1, 90, 10},
      // One instant: no speed from the movement, and a jump of speed is refused.
      {90, -1, 0, 90, (91 * 0 + 5 * 10) / 96.0},
      {90, 20, 0, 90, 10},
      {90, 10, 0, 90, 10},
  };
  for (const auto& c : cases) {
    GpsFixFilter filter;
    filter.processFix(fixAt(0, 0, 10), false);
    filter.processFix(fixAt(20, c.second, c.speed, c.course), false);
    EXPECT_FALSE(filter.samePosition) << c.course << " " << c.second;
    const GpsPosition newest = filter.copyNewestFix();
    EXPECT_EQ(newest.course, c.keptCourse) << c.course;
    EXPECT_TRUE(std::isfinite(newest.speed)) << c.speed;
    EXPECT_NEAR(filter.filteredSpeed, c.filtered, 1e-9) << c.speed << " " << c.second;
  }
  EXPECT_TRUE(isEmptyPosition(GpsFixFilter().copyNewestFix())) << "no fix accepted yet";
}

TEST(GpsFixFilterTest, TheCompassHeadingMovesMostOfTheWayInWholeDegrees) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const struct {
    double stored;
    double reported;
    double kept;
  } cases[] = {
      {-1, 123.4, 123.4},  // the first heading is kept as given
      {-1, 1e30, 1e30},
      {-1, -1, -1},
      {100, 101, 100},  // 100.95, truncated
      {100, 99, 99},    // 99.05
      {350, 10, 9},     // 369 across north
      {10, 350, 351},   // -9 across north
      {200, 20, 29},    // half a turn goes the short way back
      {90, -1, 3},      // -1 counts as 359, as in every angle difference
      {1e30, 90, 127},  // the whole degrees saturate: INT_MAX modulo 360
      // Not a number or infinite: refused, whatever was kept stays.
      {-1, kNaN, -1},
      {90, kNaN, 90},
      {90, kInfinity, 90},
      {90, -kInfinity, 90},
  };
  for (const auto& c : cases) {
    GpsFixFilter filter;
    filter.setCompassHeading(c.stored);
    filter.setCompassHeading(c.reported);
    std::lock_guard lock(filter.mutex());
    EXPECT_EQ(filter.compassHeading, c.kept) << c.stored << " " << c.reported;
  }
  for (const double reported : {1e30, -1e30, 1e300, -720.5}) {
    GpsFixFilter filter;
    filter.setCompassHeading(90);
    filter.setCompassHeading(reported);
    std::lock_guard lock(filter.mutex());
    EXPECT_GE(filter.compassHeading, 0) << reported;
    EXPECT_LT(filter.compassHeading, 360) << reported;
    EXPECT_EQ(filter.compassHeading, std::trunc(filter.compassHeading)) << reported;
  }
}

}  // namespace
