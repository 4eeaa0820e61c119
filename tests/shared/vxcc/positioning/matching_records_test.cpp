/*
 * Tests three things: matching a position to a candidate road polyline, the GPS fix filter's
 * accuracy reports, and the Mercator point and time text a GPS position works out when it is
 * built. The candidate tests build an L-shaped polyline and call matchPosition with a position and
 * a heading. They then read back the chosen piece, the distance, the direction and the heading
 * difference. The filter test listens through the callback registry and clears it at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "shared/vxcc/base/VXCallbackRegistry.h"
#include "shared/vxcc/base/VXCallbackTypes.h"
#include "shared/vxcc/positioning/GpsFixFilter.h"
#include "shared/vxcc/positioning/GpsPosition.h"
#include "shared/vxcc/positioning/SegmentForMatching.h"

namespace {

// An L-shaped polyline: east along y = 0, then south along x = 100.
SegmentForMatching lShapedCandidate(bool oneWay) {
  SegmentForMatching candidate;
  candidate.points = {{0, 0}, {100, 0}, {100, 100}};
  // There is one heading per point. The pieces leaving the first two points run east (90) and
  // south (180), and the last point starts no piece, so it holds -1.
  candidate.pieceHeadings = {90.0, 180.0, -1.0};
  candidate.oneWay = oneWay;
  return candidate;
}

TEST(SegmentForMatchingTest, StartsEmpty) {
  const SegmentForMatching candidate;
  EXPECT_EQ(candidate.tileId, -1);
  EXPECT_EQ(candidate.pointIndex, 0);
  EXPECT_EQ(candidate.heading, -1.0);
  EXPECT_EQ(candidate.headingDifference, 360.0);
  EXPECT_EQ(candidate.roadLevel, 4);
  EXPECT_TRUE(candidate.carAllowed && candidate.pedestrianAllowed && candidate.bicycleAllowed);
  EXPECT_FALSE(candidate.kept);
}

TEST(SegmentForMatchingTest, ScoresPiecesByDistanceAndHeading) {
  const struct {
    std::array<int32_t, 2> position;
    double heading;
    bool oneWay;
    int32_t piece;
    float distance;
    bool forward;
    double matchedHeading;
    double difference;
  } cases[] = {
      // No heading: the distance alone.
      {{50, 10}, -1.0, false, 0, 10.0f, true, 90.0, 0.0},
      // Driving against the piece of a two-way road: matched backwards.
      {{50, 10}, 270.0, false, 0, 10.0f, false, 270.0, 0.0},
      // On a one-way road the wrong way costs 90, so the southward piece wins.
      {{50, 10}, 270.0, true, 1, 50.0f, true, 180.0, 90.0},
      // Equal scores: the first piece wins.
      {{110, -10}, -1.0, false, 0, std::sqrt(200.0f), true, 90.0, 0.0},
  };
  // The one-way case, traced: from (50, 10), piece 0 lies 10 away but heads 90 against a course of
  // 270. Piece 1, the line x = 100, lies 50 away with heading 180, a difference of 90. In the tie
  // case, from (110, -10), both pieces are nearest at their shared point (100, 0), which is
  // sqrt(100 + 100) away.
  for (const auto& c : cases) {
    SegmentForMatching candidate = lShapedCandidate(c.oneWay);
    candidate.matchPosition(c.position, c.heading);
    EXPECT_EQ(candidate.pointIndex, c.piece) << c.position[0] << " " << c.heading;
    EXPECT_FLOAT_EQ(candidate.distance, c.distance);
    EXPECT_EQ(candidate.forward, c.forward);
    EXPECT_DOUBLE_EQ(candidate.heading, c.matchedHeading);
    EXPECT_DOUBLE_EQ(candidate.headingDifference, c.difference);
    EXPECT_TRUE(candidate.kept);
  }
}

TEST(SegmentForMatchingTest, DegeneratePolylines) {
  SegmentForMatching point;
  point.points = {{5, 5}, {5, 5}};
  point.pieceHeadings = {-1.0, -1.0};
  // Both points are the same, so the distance is to that point: from (8, 9) to (5, 5) is sqrt(9 +
  // 16) = 5.
  point.matchPosition({8, 9}, 45.0);
  EXPECT_FLOAT_EQ(point.distance, 5.0f);
  // With no points no piece gets a score, so the distance stays FLT_MAX and the candidate is not
  // kept.
  SegmentForMatching empty;
  empty.matchPosition({1, 1}, 0.0);
  EXPECT_FALSE(empty.kept);
  EXPECT_EQ(empty.distance, FLT_MAX);
}

// Nothing clears this list, so the expected {1, 1} holds only if no earlier test in the same
// process reported to this slot.
std::vector<int> accuracyReports;
void onAccuracy(int level) {
  accuracyReports.push_back(level);
}

TEST(GpsFixFilterTest, LocationUnknownResetsAccuracyAndAlwaysReports) {
  VXCallbackRegistry::instance().set(kGpsAccuracyChangedSlot, &onAccuracy);
  GpsFixFilter filter;
  filter.accuracySamples = {5.0, 8.0};
  filter.accuracyLevel = 3;
  filter.reportLocationUnknown();
  EXPECT_TRUE(filter.accuracySamples.empty());
  EXPECT_EQ(filter.getAccuracyLevel(), 1);
  // The level is already 1, yet this second report still calls back, which gives the two entries.
  filter.reportLocationUnknown();
  EXPECT_EQ(accuracyReports, (std::vector<int>{1, 1}));
  VXCallbackRegistry::instance().clearAll();
}

TEST(GpsPositionTest, ConstructorsDeriveMercatorAndTimeText) {
  const GpsPosition centre;
  EXPECT_EQ(centre.x, 1 << 24);
  EXPECT_EQ(centre.y, 1 << 24);
  EXPECT_EQ(centre.course, -1.0);
  EXPECT_TRUE(
      std::regex_match(centre.timeText, std::regex("[0-9]{2}\\.[0-9]{2}\\.[0-9]{4} [0-9:]{8}")));
  const GpsPosition fix(0.0, 90.0, 45.0, 3.5, 12.0, 86400LL * 1000000);
  // Longitude 90 is a quarter turn east of the centre 1 << 24, which adds 1 << 23 to x. Latitude 0
  // leaves y at the centre.
  EXPECT_EQ(fix.x, (1 << 24) + (1 << 23));
  EXPECT_EQ(fix.y, 1 << 24);
  EXPECT_EQ(fix.time, 86400LL * 1000000);
  EXPECT_FALSE(fix.advanced);
  const GpsPosition north(89.9995, 0.0, -1.0, -1.0, -1.0);
  // Near the north pole y drops below zero: y grows southward and is not clamped at 0.
  EXPECT_LT(north.y, 0);
}

}  // namespace
