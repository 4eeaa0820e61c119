// The trip privacy filter: its measures, the distance test both ends share, the start
// release, the end cut and the privacy distances it draws.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "shared/vxcc/fcd/TripPrivacyFilter.h"
#include "tests/shared/vxcc/fcd/FcdPlacedPositions.h"

namespace {

// Non-finite values spoil a coordinate or a measure; the tests below expect them to come back as
// NaN or to be passed over, never counted.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Start and end distances of 150 m.
TripPrivacyFilter filterOf150Metres() {
  // Each privacy distance is 100 m plus a draw from the seams, start first, so draws of 50 and 50
  // give 150 m at both ends.
  return TripPrivacyFilter(false, drawingInTurn({50, 50}));
}

// The expectations are arc lengths on a sphere of radius 6372564 m: one degree of latitude is
// 6372564·π/180, about 111222 m, and half the equator is 180 of those. The measure must be
// symmetric, zero between a point and itself, and NaN as soon as a coordinate is NaN or infinite.
TEST(FcdMeasuresTest, GroundDistanceIsTheChordOnTheFilterSphere) {
  const double metresPerDegree = 6372564.0 * 3.14159265358979323846 / 180.0;
  EXPECT_NEAR(fcdGroundDistance(43.0, 7.0, 44.0, 7.0), metresPerDegree, 1e-6);
  EXPECT_NEAR(fcdGroundDistance(0.0, 0.0, 0.0, 180.0), 180.0 * metresPerDegree, 1e-6);
  EXPECT_DOUBLE_EQ(fcdGroundDistance(43.73, 7.42, 43.73, 7.42), 0.0);
  EXPECT_NEAR(fcdGroundDistance(43.73, 7.42, 43.74, 7.43),
              fcdGroundDistance(43.74, 7.43, 43.73, 7.42), 1e-9);
  // Latitude 95 lies over the pole: it is the point at 85 on the other side.
  EXPECT_NEAR(fcdGroundDistance(95.0, 7.42, 85.0, 187.42), 0.0, 1e-3);
  EXPECT_TRUE(std::isnan(fcdGroundDistance(kNaN, 7.42, 43.73, 7.42)));
  EXPECT_TRUE(std::isnan(fcdGroundDistance(43.73, kInfinity, 43.73, 7.42)));
}

TEST(FcdMeasuresTest, BearingIsAWholeCompassDegreeInEveryQuadrant) {
  struct Case {
    double north;
    double east;
    double bearing;
  };
  // side is about 57.7 m, so 100 m north and side east lies 30° from north. The last case, 1 m
  // east of 100 m north, is about 0.57° and must come out as 1, not 0, so the result is a whole
  // degree. The same point twice gives 0.
  const double side = 100.0 * std::tan(30.0 * 3.14159265358979323846 / 180.0);
  for (const Case& c : std::vector<Case>{{0.0, 0.0, 0.0},
                                         {100.0, 0.0, 0.0},
                                         {100.0, side, 30.0},
                                         {0.0, 100.0, 90.0},
                                         {-100.0, side, 150.0},
                                         {-100.0, 0.0, 180.0},
                                         {-100.0, -side, 210.0},
                                         {0.0, -100.0, 270.0},
                                         {100.0, -side, 330.0},
                                         {100.0, 1.0, 1.0}}) {
    SCOPED_TRACE(testing::Message() << c.north << " m north, " << c.east << " m east");
    EXPECT_EQ(fcdBearing(placedInMonaco(0, 0), placedInMonaco(c.north, c.east)), c.bearing);
  }
  VxFcd::Location nowhere = placedInMonaco(0, 0);
  nowhere.latitude = kNaN;
  EXPECT_TRUE(std::isnan(fcdBearing(placedInMonaco(0, 0), nowhere)));
  nowhere.latitude = kInfinity;
  EXPECT_TRUE(std::isnan(fcdBearing(placedInMonaco(0, 0), nowhere)));
}

// Each row gives the last accepted position, a candidate, the required path length and the path so
// far, then the expected outcome, the path after, and whether the candidate became the last
// accepted; the anchor is (0, 0). 301 m of air from the anchor releases at once and 299 m does
// not. Steps of 4 m, ahead or aside, are dropped. Otherwise the step joins the path, and release
// needs both the required length and enough air: for 150, 75 m passes and 69 m does not.
TEST(FcdDistanceTestTest, EachOutcomeChangesOnlyWhatItShould) {
  struct Case {
    const char* what;
    VxFcd::Location lastAccepted;
    VxFcd::Location candidate;
    int requiredLength;
    double travelledBefore;
    int result;
    double travelledAfter;
    bool candidateAccepted;
  };
  VxFcd::Location unknown = placedInMonaco(0, 0);
  unknown.longitude = kNaN;
  const std::vector<Case> cases = {
      {"301 m through the air releases whatever the path", placedInMonaco(290, 0),
       placedInMonaco(301, 0), 10000, 0.0, TripPrivacyFilter::kAchieved, 0.0, false},
      {"299 m through the air on a short path does not", placedInMonaco(290, 0),
       placedInMonaco(299, 0), 10000, 0.0, TripPrivacyFilter::kNotYet, 9.0, true},
      {"a step of 4 m ahead adds nothing", placedInMonaco(100, 0), placedInMonaco(104, 0), 150,
       100.0, TripPrivacyFilter::kNotYet, 100.0, false},
      {"a step of 4 m aside adds nothing", placedInMonaco(100, 0), placedInMonaco(100, 4), 150,
       100.0, TripPrivacyFilter::kNotYet, 100.0, false},
      {"a path too short", placedInMonaco(0, 0), placedInMonaco(50, 0), 150, 0.0,
       TripPrivacyFilter::kNotYet, 50.0, true},
      {"the path and 75 m of air", placedInMonaco(60, 0), placedInMonaco(75, 0), 150, 140.0,
       TripPrivacyFilter::kAchieved, 155.0, true},
      {"the path but 69 m of air", placedInMonaco(60, 0), placedInMonaco(20, 66), 150, 140.0,
       TripPrivacyFilter::kNotYet, 140.0 + std::hypot(40.0, 66.0), true},
      {"a heading 89 degrees off the mean", placedInMonaco(50, 0), placedInMonaco(2, 100), 150, 0.0,
       TripPrivacyFilter::kNotYet, std::hypot(48.0, 100.0), true},
      {"a heading 91 degrees off the mean is an aberration", placedInMonaco(50, 0),
       placedInMonaco(-2, 100), 150, 0.0, TripPrivacyFilter::kHeadingAberration, 0.0, false},
      {"a heading of 330 degrees is 30 off the mean", placedInMonaco(50, 0),
       placedInMonaco(100, -57.7), 150, 0.0, TripPrivacyFilter::kNotYet, std::hypot(50.0, 57.7),
       true},
      {"a position without a longitude", placedInMonaco(50, 0), unknown, 150, 50.0,
       TripPrivacyFilter::kNotYet, 50.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VxFcd::Location lastAccepted = c.lastAccepted;
    double travelled = c.travelledBefore;
    // Every row starts from one recorded heading of 0°, so a candidate's bearing from the anchor
    // is its deviation: (2, 100) lies about 89° off and passes, (-2, 100) about 91° off and is
    // refused, and (100, -57.7) at 330° is only 30° off across north.
    double meanDeviation = 0.0;
    int deviationCount = 1;
    EXPECT_EQ(TripPrivacyFilter::indexAchievedAtEndForLength(
                  placedInMonaco(0, 0), lastAccepted, c.candidate, c.requiredLength, travelled,
                  meanDeviation, deviationCount),
              c.result);
    // Positions carry float coordinates, so the path is checked to within a metre.
    EXPECT_NEAR(travelled, c.travelledAfter, 1.0);
    const VxFcd::Location& expectedLast = c.candidateAccepted ? c.candidate : c.lastAccepted;
    EXPECT_EQ(lastAccepted.latitude, expectedLast.latitude);
    EXPECT_EQ(lastAccepted.longitude, expectedLast.longitude);
    EXPECT_FALSE(std::isnan(meanDeviation));
  }
}

// The candidate at (-50, 0) bears 180° from the anchor, more than 90° off the mean of 0°, so it is
// refused and the path stays at 50 m. The running mean still takes it in: (0·1 + 180) / 2 = 90°,
// with a count of 2.
TEST(FcdDistanceTestTest, AnAberrationStillMovesTheMeanHeading) {
  VxFcd::Location lastAccepted = placedInMonaco(50, 0);
  double travelled = 50.0;
  double meanDeviation = 0.0;
  int deviationCount = 1;
  EXPECT_EQ(TripPrivacyFilter::indexAchievedAtEndForLength(placedInMonaco(0, 0), lastAccepted,
                                                           placedInMonaco(-50, 0), 150, travelled,
                                                           meanDeviation, deviationCount),
            TripPrivacyFilter::kHeadingAberration);
  EXPECT_EQ(deviationCount, 2);
  EXPECT_DOUBLE_EQ(meanDeviation, 90.0);
  EXPECT_EQ(travelled, 50.0);
}

TEST(FcdStartPrivacyTest, APathThatStaysWithin69MetresIsNotReleased) {
  FcdLogCapture log;
  TripPrivacyFilter filter = filterOf150Metres();
  std::vector<VxFcd::Location> path = {placedInMonaco(0, 0), placedInMonaco(23, 0),
                                       placedInMonaco(46, 0), placedInMonaco(69, 0)};
  // Round the anchor at 69 m: 108 m more of path, and never more air.
  for (int degrees = 10; degrees <= 90; degrees += 10) {
    const double angle = degrees * 3.14159265358979323846 / 180.0;
    path.push_back(placedInMonaco(69.0 * std::cos(angle), 69.0 * std::sin(angle)));
  }
  // The path totals about 69 + 108 = 177 m, past the 150 m required, yet no position is more than
  // 69 m from the anchor, so the filter logs the lack of air instead of releasing.
  for (const VxFcd::Location& position : path) {
    filter.acknowledgePosition(position);
    EXPECT_FALSE(filter.isStartPrivacyAchieved());
  }
  EXPECT_NE(log.text().find("\tInsufficient air distance "), std::string::npos);

  // (0, 72) is 3 m from the last accepted (0, 69) and is dropped; (0, 76) is 7 m on and 76 m from
  // the anchor, which is enough air.
  filter.acknowledgePosition(placedInMonaco(0, 72));
  EXPECT_FALSE(filter.isStartPrivacyAchieved()) << "3 m is too close to count";
  filter.acknowledgePosition(placedInMonaco(0, 76));
  EXPECT_TRUE(filter.isStartPrivacyAchieved());
  // Once released, the start distance reads 0 while the end distance keeps its drawn 150 m.
  EXPECT_EQ(filter.startDistance(), 0);
  EXPECT_EQ(filter.endDistance(), 150);
  EXPECT_NE(log.text().find("START PRIVACY ACHIEVED"), std::string::npos);
}

TEST(FcdStartPrivacyTest, APositionOfBadAccuracyIsIgnoredBeforeAnyTest) {
  // Accuracies outside 0 to 50 are passed over entirely. The bad first position does not anchor,
  // so (400, 0) becomes the anchor, and the bad (800, 0) is not counted until a good copy arrives
  // 400 m from that anchor.
  for (const int accuracy : {51, -1, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(accuracy);
    TripPrivacyFilter filter = filterOf150Metres();
    VxFcd::Location bad = placedInMonaco(0, 0);
    bad.horizontalAccuracy = accuracy;
    filter.acknowledgePosition(bad);
    filter.acknowledgePosition(placedInMonaco(400, 0));
    EXPECT_FALSE(filter.isStartPrivacyAchieved()) << "400 m on is the anchor, not a release";
    bad = placedInMonaco(800, 0);
    bad.horizontalAccuracy = accuracy;
    filter.acknowledgePosition(bad);
    EXPECT_FALSE(filter.isStartPrivacyAchieved());
    filter.acknowledgePosition(placedInMonaco(800, 0));
    EXPECT_TRUE(filter.isStartPrivacyAchieved());
  }
  // With an accuracy of 0 or 50 the first position anchors, and (400, 0) then has more than the
  // 301 m of air that releases at once.
  for (const int accuracy : {0, 50}) {
    SCOPED_TRACE(accuracy);
    TripPrivacyFilter filter = filterOf150Metres();
    VxFcd::Location good = placedInMonaco(0, 0);
    good.horizontalAccuracy = accuracy;
    filter.acknowledgePosition(good);
    filter.acknowledgePosition(placedInMonaco(400, 0));
    EXPECT_TRUE(filter.isStartPrivacyAchieved());
  }
}

TEST(FcdStartPrivacyTest, APositionWithoutFiniteCoordinatesNeitherAnchorsNorCounts) {
  struct Spoilt {
    float VxFcd::Location::*coordinate;
    float value;
  };
  // Each row spoils one coordinate of a position 30 m north. Placed first and again mid-path, it
  // must neither become the anchor nor add to the path, so release waits for 155 m of real path.
  for (const Spoilt& spoilt : std::vector<Spoilt>{{&VxFcd::Location::latitude, kNaN},
                                                  {&VxFcd::Location::longitude, kNaN},
                                                  {&VxFcd::Location::latitude, kInfinity},
                                                  {&VxFcd::Location::longitude, -kInfinity}}) {
    SCOPED_TRACE(spoilt.value);
    VxFcd::Location bad = placedInMonaco(30, 0);
    bad.*spoilt.coordinate = spoilt.value;
    TripPrivacyFilter filter = filterOf150Metres();
    filter.acknowledgePosition(bad);
    filter.acknowledgePosition(placedInMonaco(0, 0));
    filter.acknowledgePosition(bad);
    filter.acknowledgePosition(placedInMonaco(75, 0));
    EXPECT_FALSE(filter.isStartPrivacyAchieved()) << "75 m of path is not 150";
    filter.acknowledgePosition(placedInMonaco(155, 0));
    EXPECT_TRUE(filter.isStartPrivacyAchieved());
  }
}

// NaN, infinite or huge values of course, speed and altitude leave the 301 m release untouched.
TEST(FcdStartPrivacyTest, CourseSpeedAndAltitudeAreNotTheFiltersConcern) {
  TripPrivacyFilter filter = filterOf150Metres();
  VxFcd::Location anchor = placedInMonaco(0, 0);
  anchor.course = kNaN;
  anchor.speed = kInfinity;
  anchor.altitude = 1e30f;
  filter.acknowledgePosition(anchor);
  VxFcd::Location far = placedInMonaco(301, 0);
  far.course = -kInfinity;
  far.speed = kNaN;
  filter.acknowledgePosition(far);
  EXPECT_TRUE(filter.isStartPrivacyAchieved());
}

// Each row gives a batch, whether privacy is on, and how many trailing positions cutEnd should
// move out. A batch of one, or a filter without privacy, gives up nothing. With an end distance of
// 155 m, the tail within that distance of the last position is held back, together with any spoilt
// position among it. A batch whose last position has no latitude is held back whole, and so is one
// that never leaves the zone.
TEST(FcdEndCutTest, HoldsBackTheEndZoneOfABatch) {
  struct Case {
    const char* what;
    std::vector<VxFcd::Location> positions;
    bool withPrivacy;
    std::size_t heldBack;
  };
  std::vector<VxFcd::Location> spoiltEnd = straightWalk(51, -10);
  spoiltEnd.back().latitude = kNaN;
  std::vector<VxFcd::Location> spoiltTail = straightWalk(51, 10);
  VxFcd::Location unknown = placedInMonaco(445, 0);
  unknown.longitude = kNaN;
  spoiltTail.insert(spoiltTail.end() - 6, unknown);
  const std::vector<Case> cases = {
      {"a batch of one", straightWalk(1, 10), true, 0},
      {"a filter without privacy", straightWalk(51, 10), false, 0},
      {"the second-to-last beyond the end distance",
       {placedInMonaco(0, 0), placedInMonaco(-100, 0), placedInMonaco(-300, 0),
        placedInMonaco(-500, 0)},
       true,
       1},
      // 155 m: the position 160 m before the end is the first to leave the zone.
      {"a straight walk north", straightWalk(51, 10), true, 16},
      {"a straight walk south", straightWalk(51, -10), true, 16},
      {"a walk that never leaves the end zone", straightWalk(7, -10), true, 7},
      {"a last position without a latitude", spoiltEnd, true, 51},
      {"a position without a longitude in the end zone", spoiltTail, true, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Draws of 0 then 55 set the start at 100 m and the end at 155 m; passing true as the first
    // argument turns privacy off.
    const TripPrivacyFilter filter(!c.withPrivacy, drawingInTurn({0, 55}));
    std::vector<VxFcd::Location> positions = c.positions;
    // A position stamped with time -1 stands for what an earlier cut held back: cutEnd must append
    // after it, not replace it.
    std::vector<VxFcd::Location> heldBack = {placedInMonaco(-1000, 0, -1.0f)};
    filter.cutEnd(positions, heldBack);
    ASSERT_EQ(heldBack.size(), c.heldBack + 1);
    ASSERT_EQ(positions.size() + c.heldBack, c.positions.size());
    EXPECT_EQ(heldBack.front().time, -1.0f) << "what was held back before stays first";
    // Rejoining the kept and held-back positions must rebuild the batch by time, so the cut only
    // splits off a tail, without dropping or reordering.
    positions.insert(positions.end(), heldBack.begin() + 1, heldBack.end());
    for (std::size_t i = 0; i < positions.size(); ++i) {
      EXPECT_EQ(positions[i].time, c.positions[i].time) << "position " << i;
    }
  }
}

// The scripted draw answers 7 then 99 and records each range it is asked for. Distances are 100 +
// draw, start first, giving 107 and 199. A filter with privacy off draws nothing, reads 0 at both
// ends and counts its start as released; a default filter's end distance is 0 too.
TEST(FcdPrivacyDistancesTest, AreDrawnStartFirstFromTheSeams) {
  std::vector<std::pair<int, int>> asked;
  const FcdSeams seams{[] { return int64_t{0}; },
                       [&asked](int low, int high) {
                         asked.emplace_back(low, high);
                         return asked.size() == 1 ? 7 : 99;
                       }};
  const TripPrivacyFilter filter(false, seams);
  EXPECT_EQ(filter.startDistance(), 107);
  EXPECT_EQ(filter.endDistance(), 199);
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{0, 99}, {0, 99}}));

  const TripPrivacyFilter withoutPrivacy(true, seams);
  EXPECT_EQ(asked.size(), 2u) << "a filter without privacy draws nothing";
  EXPECT_EQ(withoutPrivacy.startDistance(), 0);
  EXPECT_EQ(withoutPrivacy.endDistance(), 0);
  EXPECT_TRUE(withoutPrivacy.isStartPrivacyAchieved());
  EXPECT_EQ(TripPrivacyFilter().endDistance(), 0);
}

TEST(FcdPrivacyDistancesTest, TheSystemSeamsDrawPrivatelyOverTheWholeRange) {
  // Recording three rand() values after a fixed seed, then reseeding, lets the final check show
  // that the system seams leave the C library generator's state alone.
  std::srand(20151012);
  const std::vector<int> expected = {std::rand(), std::rand(), std::rand()};
  std::srand(20151012);

  const FcdSeams seams = systemFcdSeams();
  for (int i = 0; i < 200; ++i) {
    const TripPrivacyFilter filter(false, seams);
    ASSERT_GE(filter.startDistance(), 100);
    ASSERT_LE(filter.startDistance(), 199);
    ASSERT_GE(filter.endDistance(), 100);
    ASSERT_LE(filter.endDistance(), 199);
  }
  int lowest = 99;
  int highest = 0;
  std::vector<int> first;
  std::vector<int> second;
  const FcdSeams other = systemFcdSeams();
  // 3000 draws over 0 to 99 should reach both ends, and the first 32 draws of two separate seams
  // should differ.
  for (int i = 0; i < 3000; ++i) {
    const int draw = seams.draw(0, 99);
    lowest = std::min(lowest, draw);
    highest = std::max(highest, draw);
    if (i < 32) {
      first.push_back(draw);
      second.push_back(other.draw(0, 99));
    }
  }
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 99);
  EXPECT_NE(first, second) << "each seams seeds its own generator";
  EXPECT_EQ((std::vector<int>{std::rand(), std::rand(), std::rand()}), expected)
      << "the process's rand() sequence is left alone";

  const int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  // nowMicros must be microseconds since the epoch, within 60 s (60e6 µs) of the system clock.
  EXPECT_NEAR(static_cast<double>(seams.nowMicros()), static_cast<double>(now), 60e6);
}

}  // namespace
