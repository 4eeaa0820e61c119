/*
 * Unit tests for the tracker's pure helpers: the order of road candidates for a place, what is
 * read from a route's advice list, and the geometry of a route polyline. Candidates come from
 * candidate(), advice lists from adviceList(), and polylines are flat x, y pairs of points moved
 * by metres from one fixed Monaco point. Each test builds its own inputs and calls the helper
 * directly, so no state is shared and no call order is needed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/config/AdviceDirection.h"
#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/positioning/tracker/PoiRoadMatching.h"
#include "shared/vxcc/positioning/tracker/PoiRouteRules.h"

namespace {

// Only the identifier, distance and heading difference are set; tileId serves as a label so a
// sorted order can be read back.
SegmentForMatching candidate(int32_t id, float distance, double headingDifference) {
  SegmentForMatching segment;
  segment.tileId = id;
  segment.distance = distance;
  segment.headingDifference = headingDifference;
  return segment;
}

TEST(PoiCandidateOrderTest, WeighsDistanceAndHeadingByHowFarApartTheCandidatesLie) {
  struct Case {
    float aDistance;
    double aDifference;
    float bDistance;
    double bDifference;
    bool aFirst;
  };
  // Each case gives whether A should sort before B; both orders are checked, so a pair must never
  // come out first both ways round.
  const Case cases[] = {
      // e = 7: A scores 15.5, B 8.4.
      {5.0f, 40.0, 12.0f, 0.0, false},
      // e = 15: A scores 25, B 20.
      {5.0f, 40.0, 20.0f, 0.0, false},
      {5.0f, 10.0, 30.0f, 0.0, true},
      // More than 90 degrees apart: the heading decides alone.
      {0.0f, 100.0, 1000.0f, 5.0, false},
      {1000.0f, 5.0, 0.0f, 100.0, true},
  };
  for (const Case& c : cases) {
    const SegmentForMatching a = candidate(1, c.aDistance, c.aDifference);
    const SegmentForMatching b = candidate(2, c.bDistance, c.bDifference);
    EXPECT_EQ(compareSegmentCandidates(a, b), c.aFirst) << c.aDistance << " vs " << c.bDistance;
    EXPECT_EQ(compareSegmentCandidates(b, a), !c.aFirst) << c.aDistance << " vs " << c.bDistance;
  }
}

TEST(PoiCandidateOrderTest, SortsByThePairRuleKeepingEqualCandidatesInOrder) {
  // Candidates 1 and 4 are equal and must stay in their input order. Candidate 3 beats 1, as in
  // the first case above. Candidate 2 differs by 100 degrees and so falls last, whatever its
  // distance. The result is 3, 1, 4, 2.
  std::vector<SegmentForMatching> candidates{candidate(1, 5.0f, 40.0), candidate(2, 0.0f, 100.0),
                                             candidate(3, 12.0f, 0.0), candidate(4, 5.0f, 40.0)};
  sortSegmentCandidates(candidates);
  std::vector<int32_t> order;
  for (const SegmentForMatching& each : candidates) {
    order.push_back(each.tileId);
  }
  EXPECT_EQ(order, (std::vector<int32_t>{3, 1, 4, 2}));
}

struct Advice {
  int32_t type;
  int32_t direction;
  int32_t item = 0;
  int32_t toDestination = 0;
  int32_t toManeuver = 0;
};

// The advice item becomes the maneuver index that countTurnsAhead compares with the car's current
// item. The second TsAdvice argument is left null.
std::vector<std::shared_ptr<TsAdvice>> adviceList(const std::vector<Advice>& advices) {
  std::vector<std::shared_ptr<TsAdvice>> list;
  for (const Advice& advice : advices) {
    AdviceInfo info;
    info.type = advice.type;
    info.direction = advice.direction;
    info.maneuverIndex = advice.item;
    info.distanceToDestination = advice.toDestination;
    info.distanceToManeuver = advice.toManeuver;
    list.push_back(std::make_shared<TsAdvice>(info, nullptr));
  }
  return list;
}

TEST(PoiRouteAdviceTest, DistanceFromLastTurnIsTakenFromTheLastTurningAdvice) {
  struct Case {
    std::vector<Advice> advices;
    int32_t distance;
  };
  // The expected value is distance to destination minus distance to maneuver of the last advice
  // counted as a turn. Case one gives 1000 - 600 = 400: the last-advice and destination entries
  // after the U-turn are not counted. Case two has none counted, so 0. Case three gives 1000 - 900
  // = 300, and the straight-ahead roundabout gives 800 - 500 = 300.
  const Case cases[] = {
      {{{kAdviceUTurn, kDirectionStraightAhead, 0, 1000, 600},
        {kAdviceLast, kDirectionLeft, 1, 1000, 900},
        {kAdviceDestination, kDirectionRight, 2, 1000, 1000}},
       400},
      {{{kAdviceDestinationStreet, kDirectionLeft, 0, 1000, 200},
        {kAdviceDestinationRoundabout, kDirectionRight, 1, 1000, 500},
        {kAdviceDestination, kDirectionLeft, 2, 1000, 1000}},
       0},
      {{{kAdviceCrossing, kDirectionLeft, 0, 1000, 700},
        {kAdviceCrossing, kDirectionSlightLeft, 1, 1000, 900}},
       300},
      {{{kAdviceRoundabout, kDirectionStraightAhead, 0, 800, 500}}, 300},
      {{}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(distanceFromLastTurn(adviceList(c.advices)), c.distance);
  }
}

TEST(PoiRouteAdviceTest, CountsTurnsAndUTurnsAheadOfTheCar) {
  struct Case {
    std::vector<Advice> advices;
    int32_t currentItem;
    int32_t turns;
    bool uTurn;
    int32_t adviceIndex;
  };
  // Left and T-street count as turns here but the bifurcation does not, giving 2. A U-turn is
  // flagged either as its own advice type or as a crossing's direction.
  const Case cases[] = {
      {{{kAdviceCrossing, kDirectionLeft},
        {kAdviceCrossing, kDirectionTStreet},
        {kAdviceCrossing, kDirectionBifurcation}},
       0,
       2,
       false,
       0},
      {{{kAdviceCrossing, kDirectionUTurn}}, 0, 0, true, 0},
      {{{kAdviceUTurn, kDirectionStraightAhead}}, 0, 0, true, 0},
      {{{kAdviceRoundabout, kDirectionLeft}, {kAdviceDestination, kDirectionRight}},
       0,
       0,
       false,
       0},
      // Advice of items behind the car is skipped for good.
      {{{kAdviceCrossing, kDirectionLeft, 1}, {kAdviceMotorwayExit, kDirectionHardRight, 4}},
       3,
       1,
       false,
       1},
      {{}, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    PoiRouteEntry entry;
    entry.advices = adviceList(c.advices);
    entry.currentItem = c.currentItem;
    // Stale values are seeded so the test shows countTurnsAhead overwrites turns and uTurn instead
    // of keeping them.
    entry.turns = 7;
    entry.uTurn = true;
    countTurnsAhead(entry);
    EXPECT_EQ(entry.turns, c.turns);
    EXPECT_EQ(entry.uTurn, c.uTurn);
    EXPECT_EQ(entry.adviceIndex, c.adviceIndex);
  }
}

// A point of Monaco moved by metres on a bearing.
GpsPosition monacoAhead(double metres, double bearing) {
  // Every test point is measured from this one origin, so distances between points are known in
  // metres.
  return advancedPosition(GpsPosition(43.73, 7.42, -1.0, -1.0, -1.0, 0), metres, bearing);
}

void appendPoint(std::vector<int32_t>& polyline, const GpsPosition& point) {
  polyline.push_back(point.x);
  polyline.push_back(point.y);
}

// The 4 m east piece is too short to count, so the 30 m north piece decides. A heading of 0
// matches and 95 does not, while a heading of -1 is expected to pass.
TEST(PoiRouteGeometryTest, AlignmentIsJudgedOnTheLastPieceLongerThanTenMetres) {
  // 30 m north, then a 4 m piece east.
  const GpsPosition start = monacoAhead(0.0, 0.0);
  const GpsPosition north = monacoAhead(30.0, 0.0);
  std::vector<int32_t> polyline;
  appendPoint(polyline, start);
  appendPoint(polyline, north);
  appendPoint(polyline, advancedPosition(north, 4.0, 90.0));
  EXPECT_TRUE(arrivesAligned(polyline, 0.0));
  EXPECT_FALSE(arrivesAligned(polyline, 95.0));
  EXPECT_TRUE(arrivesAligned(polyline, -1.0));
}

TEST(PoiRouteGeometryTest, OnTheLastPieceTheEndMustLieWithin75DegreesOfThePlaceHeading) {
  const GpsPosition car = monacoAhead(0.0, 0.0);
  const GpsPosition end = monacoAhead(40.0, 0.0);
  const MercatorPosition carPoint{car.x, car.y};
  const MercatorPosition endPoint{end.x, end.y};
  // The car heads due north to the end, so 70 degrees lies inside the 75 degree limit and 80 lies
  // outside it.
  EXPECT_TRUE(endsTowardsPlace(carPoint, endPoint, 70.0));
  EXPECT_FALSE(endsTowardsPlace(carPoint, endPoint, 80.0));
}

TEST(PoiRouteGeometryTest, WithoutAdviceTheDistanceStillFollowsTheCar) {
  // 1,000 m north in four pieces, the place at 900 m facing the way of travel.
  std::vector<int32_t> polyline;
  for (int piece = 0; piece <= 4; ++piece) {
    appendPoint(polyline, monacoAhead(250.0 * piece, 0.0));
  }
  const GpsPosition place = monacoAhead(900.0, 0.0);
  const MercatorPosition placePoint{place.x, place.y};
  PoiRouteEntry entry;
  countTurnsAhead(entry);
  EXPECT_EQ(entry.turns, 0);
  EXPECT_FALSE(entry.uTurn);
  struct Case {
    double carMetres;
    int32_t distance;
  };
  // With the place at 900 m, a car at 100 m should be 800 m away. A car at 950 m has passed the
  // place and is expected to read 0. Each result may be off by up to 3 m.
  for (const Case c : {Case{100.0, 800}, Case{300.0, 600}, Case{800.0, 100}, Case{950.0, 0}}) {
    const GpsPosition car = monacoAhead(c.carMetres, 0.0);
    EXPECT_NEAR(distanceAlongRoute(polyline, {car.x, car.y}, 0.0, placePoint, 0.0), c.distance, 3)
        << c.carMetres;
  }
}

TEST(PoiRouteGeometryTest, ManyShortPiecesAddUpToTheirWholeLength) {
  // 200 pieces of 5.5 m north: 1,100 m, of which whole metres per piece would keep 1,000.
  std::vector<int32_t> polyline;
  for (int piece = 0; piece <= 200; ++piece) {
    appendPoint(polyline, monacoAhead(5.5 * piece, 0.0));
  }
  const GpsPosition car = monacoAhead(0.0, 0.0);
  const GpsPosition place = monacoAhead(1100.0, 0.0);
  EXPECT_NEAR(distanceAlongRoute(polyline, {car.x, car.y}, 0.0, {place.x, place.y}, 0.0), 1100, 3);
}

}  // namespace
