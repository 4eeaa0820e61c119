// Free-drive matching over hand-built candidate sets: the candidate orders, the selection,
// the reachability walk, the filters of matchSegment and the buffer's node index.

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <vector>

#include "shared/vxcc/router/route/CRoute.h"
#include "tests/shared/vxcc/positioning/matching/HandBuiltRoads.h"

namespace {

using hand_built::eastward;
using hand_built::fixAt;
using hand_built::MatcherParts;
using hand_built::offset;
using hand_built::road;

SegmentForMatching scored(int32_t index, float distance, double headingDifference) {
  SegmentForMatching candidate;
  candidate.segmentIndex = index;
  candidate.distance = distance;
  candidate.headingDifference = headingDifference;
  return candidate;
}

MatchedPosition lastAt(const GpsPosition& fix) {
  MatchedPosition last;
  static_cast<GpsPosition&>(last) = fix;
  return last;
}

TEST(CandidateOrderTest, HeadingWeighsMoreTheNearerTheDistances) {
  struct Case {
    const char* what;
    SegmentForMatching a;
    SegmentForMatching b;
    bool aFirst;
  };
  const Case cases[] = {
      // 3 apart: f = 0.3, scores 10 * 0.3 + 20 * 0.7 = 17 and 13 * 0.3 + 0 = 3.9.
      {"3 apart, heading weighs 0.7", scored(0, 10, 20), scored(1, 13, 0), false},
      {"3 apart, same heading", scored(0, 10, 0), scored(1, 13, 0), true},
      // 30 apart: 10 + 40 / 2 = 30 against 40 + 0.
      {"30 apart, distance plus half the heading", scored(0, 10, 40), scored(1, 40, 0), true},
      {"30 apart, heading 80 loses", scored(0, 10, 80), scored(1, 40, 0), false},
      // Heading differences 100 apart: the heading alone, whatever the distances.
      {"headings over 90 apart", scored(0, 200, 0), scored(1, 0, 100), true},
      {"equal", scored(0, 5, 5), scored(1, 5, 5), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(betterCandidate(c.a, c.b), c.aFirst) << c.what;
  }
  EXPECT_TRUE(closerCandidate(scored(0, 1, 170), scored(1, 2, 0)));
  EXPECT_FALSE(closerCandidate(scored(0, 2, 0), scored(1, 2, 0)));
}

TEST(CandidateOrderTest, SelectionScansForTheBestAndTheFirstWinsTies) {
  MatcherParts parts;
  SegmentForMatching chosen;
  // Equal candidates: the first stays.
  parts.matcher.selectMatchedSegment({scored(0, 5, 5), scored(1, 5, 5), scored(2, 5, 5)}, chosen);
  EXPECT_EQ(chosen.segmentIndex, 0);
  parts.matcher.selectMatchedSegment({scored(0, 30, 5), scored(1, 5, 5), scored(2, 5, 5)}, chosen);
  EXPECT_EQ(chosen.segmentIndex, 1);
  // The order is no strict weak order: B before A, C before B and yet A before C. A sort
  // would be undefined; the scan answers the last to beat the running best.
  const SegmentForMatching a = scored(0, 36, 10);
  const SegmentForMatching b = scored(1, 27, 43);
  const SegmentForMatching c = scored(2, 19, 45);
  ASSERT_TRUE(betterCandidate(b, a) && betterCandidate(c, b) && betterCandidate(a, c));
  parts.matcher.selectMatchedSegment({a, b, c}, chosen);
  EXPECT_EQ(chosen.segmentIndex, 2);
  parts.matcher.selectMatchedSegment({c, a, b}, chosen);
  EXPECT_EQ(chosen.segmentIndex, 1);
  // On a pedestrian route the distance alone decides.
  parts.follower.pedestrianRoute = true;
  parts.matcher.selectMatchedSegment({a, b, c}, chosen);
  EXPECT_EQ(chosen.segmentIndex, 2);
}

// Four roads in a row eastward, 100 units each, through nodes 1 to 5; the second is 60 m
// long, more than the 50 m allowed between two matched segments.
std::vector<SegmentForMatching> row(double secondLength = 60.0) {
  return {eastward(0, 0, 0, 1, 2), eastward(1, 100, 0, 2, 3, secondLength),
          eastward(2, 200, 0, 3, 4), eastward(3, 300, 0, 4, 5)};
}

class SegmentMatchTest : public ::testing::Test {
 protected:
  // Matches a fix on the first road, so that matching is certain there.
  void matchFirstRoad() {
    const GpsPosition fix = fixAt(offset(50, 0), 90.0);
    parts.load(row(secondLength), fix);
    ASSERT_EQ(parts.matcher.matchSegment(nullptr, lastAt(fix), fix), 1);
    ASSERT_EQ(parts.matcher.matchedSegment.segmentIndex, 0);
    ASSERT_TRUE(parts.matcher.matchingCertain);
  }
  int matchAt(MercatorPosition point, double course) {
    const GpsPosition fix = fixAt(point, course);
    parts.refresh(fix);
    return parts.matcher.matchSegment(nullptr, lastAt(fix), fix);
  }

  MatcherParts parts;
  double secondLength = 60.0;
};

TEST_F(SegmentMatchTest, CandidatesUpTo50UnitsAwayAreConsidered) {
  const GpsPosition fix = fixAt(offset(50, 50), 90.0);
  parts.load({eastward(0, 0, 0, 1, 2), eastward(1, 0, 101, 3, 4)}, fix);
  ASSERT_EQ(parts.matcher.matchSegment(nullptr, lastAt(fix), fix), 1);
  EXPECT_EQ(parts.matcher.matchedSegment.segmentIndex, 0);
  EXPECT_FLOAT_EQ(parts.matcher.matchedSegment.distance, 50.0f);
  // 51 units away: set aside, and still the nearest for the raw-position decision.
  const GpsPosition farther = fixAt(offset(50, -51), 90.0);
  parts.refresh(farther);
  EXPECT_EQ(parts.matcher.matchSegment(nullptr, lastAt(farther), farther), 0);
  EXPECT_FALSE(parts.matcher.matchingCertain);
  EXPECT_EQ(parts.matcher.closestSegment.segmentIndex, 0);
  EXPECT_FLOAT_EQ(parts.matcher.closestSegment.distance, 51.0f);
  EXPECT_FALSE(parts.candidates()[0].kept);
}

TEST_F(SegmentMatchTest, CourseAgainstTheRoadTurnsTwoWayRoadsAndRejectsOneWays) {
  // Course 260 on an eastward road: 170 off, 10 off the other way.
  const GpsPosition fix = fixAt(offset(50, 0), 260.0);
  parts.load({eastward(0, 0, 0, 1, 2)}, fix);
  ASSERT_EQ(parts.matcher.matchSegment(nullptr, lastAt(fix), fix), 1);
  EXPECT_FALSE(parts.matcher.matchedSegment.forward);
  EXPECT_DOUBLE_EQ(parts.matcher.matchedSegment.heading, 270.0);
  EXPECT_NEAR(parts.matcher.matchedSegment.headingDifference, 10.0, 1e-9);

  SegmentForMatching oneWay = eastward(0, 0, 0, 1, 2);
  oneWay.oneWay = true;
  parts.load({oneWay}, fix);
  EXPECT_EQ(parts.matcher.matchSegment(nullptr, lastAt(fix), fix), 0);
  // The nearest candidate is still told, turned towards the course.
  EXPECT_EQ(parts.matcher.closestSegment.segmentIndex, 0);
  EXPECT_DOUBLE_EQ(parts.matcher.closestSegment.heading, 270.0);
  // On a pedestrian route one-way roads are walked both ways.
  parts.follower.pedestrianRoute = true;
  parts.refresh(fix);
  EXPECT_EQ(parts.matcher.matchSegment(nullptr, lastAt(fix), fix), 1);
  EXPECT_EQ(parts.matcher.matchedSegment.headingDifference, 0.0);
}

TEST_F(SegmentMatchTest, WithoutCourseNoHeadingRejects) {
  const GpsPosition fix = fixAt(offset(50, 10), -1.0);
  SegmentForMatching oneWay = eastward(0, 0, 0, 1, 2);
  oneWay.oneWay = true;
  parts.load({oneWay, road(1, {offset(50, 40), offset(50, -60)}, 3, 4)}, fix);
  // Both stay candidates, the one-way road against a course it cannot have; the nearer
  // wins.
  ASSERT_EQ(parts.matcher.matchSegment(nullptr, lastAt(fix), fix), 1);
  EXPECT_EQ(parts.matcher.matchedSegment.segmentIndex, 1);
  EXPECT_EQ(parts.matcher.matchedSegment.headingDifference, 0.0);
  EXPECT_TRUE(parts.candidates()[0].kept);
  EXPECT_EQ(parts.candidates()[0].headingDifference, 0.0);
}

TEST_F(SegmentMatchTest, RouteModeClosesRoadsToItsTravellers) {
  struct Case {
    int32_t profile;
    bool car;
    bool bicycle;
    bool pedestrian;
    int16_t roadType;
    bool matched;
  };
  const Case cases[] = {
      {0, false, true, true, 0, false},  {1, false, true, true, 0, false},
      {0, true, false, false, 0, true},  {3, true, false, true, 0, false},
      {4, true, false, true, 0, false},  {2, true, true, false, 0, true},
      {2, true, true, false, 9, false},  {2, true, true, false, 10, false},
      {5, false, false, false, 9, true},
  };
  for (const Case& c : cases) {
    MatcherParts local;
    auto route = std::make_shared<CRoute>(0, "");
    route->input.routeProfile.profile = c.profile;
    local.follower.takeRoute(route);
    SegmentForMatching candidate = eastward(0, 0, 0, 1, 2);
    candidate.carAllowed = c.car;
    candidate.bicycleAllowed = c.bicycle;
    candidate.pedestrianAllowed = c.pedestrian;
    candidate.roadType = c.roadType;
    const GpsPosition fix = fixAt(offset(50, 0), 90.0);
    local.load({candidate}, fix);
    EXPECT_EQ(local.matcher.matchSegment(nullptr, lastAt(fix), fix), c.matched ? 1 : 0)
        << "profile " << c.profile << " road type " << c.roadType;
  }
}

TEST_F(SegmentMatchTest, CertainMatchingDemandsAShortWayFromTheLastSegment) {
  matchFirstRoad();
  // Only the third road lies within 50 units; the 60 m road between is too long.
  EXPECT_EQ(matchAt(offset(250, 30), 90.0), 0);
  EXPECT_FALSE(parts.matcher.matchingCertain);
  // Uncertain now: the third road is taken without a walk.
  EXPECT_EQ(matchAt(offset(250, 30), 90.0), 1);
  EXPECT_EQ(parts.matcher.matchedSegment.segmentIndex, 2);
}

TEST_F(SegmentMatchTest, CertainMatchingTakesARoadTwoStepsAwayOverAShortOne) {
  secondLength = 30.0;
  matchFirstRoad();
  EXPECT_EQ(matchAt(offset(250, 30), 90.0), 1);
  EXPECT_EQ(parts.matcher.matchedSegment.segmentIndex, 2);
}

TEST_F(SegmentMatchTest, AJumpOver50MetresMakesMatchingUncertain) {
  matchFirstRoad();
  const GpsPosition fix = fixAt(offset(250, 30), 90.0);
  parts.refresh(fix);
  // The last matched position lies 250 units (about 215 m) back.
  EXPECT_EQ(parts.matcher.matchSegment(nullptr, lastAt(fixAt(offset(0, 30), 90.0)), fix), 1);
  EXPECT_EQ(parts.matcher.matchedSegment.segmentIndex, 2);
}

TEST_F(SegmentMatchTest, ReachabilityWalksAtMostTwoSegmentsFromTheRightEnd) {
  secondLength = 30.0;
  matchFirstRoad();
  const int32_t first = SegmentMatcher::segmentId(parts.matcher.matchedSegment);
  const std::vector<SegmentForMatching> roads = parts.candidates();
  SegmentForMatching second = roads[1];
  second.forward = true;
  SegmentForMatching third = roads[2];
  third.forward = true;
  SegmentForMatching fourth = roads[3];
  fourth.forward = true;
  struct Case {
    const char* what;
    const SegmentForMatching& target;
    uint64_t fromNode;
    bool reachable;
    double distance;
  };
  SegmentForMatching secondBackward = second;
  secondBackward.forward = false;
  const Case cases[] = {
      {"next road", second, 2, true, 0.0},
      {"next road entered at its far end", secondBackward, 2, false, 0.0},
      {"two steps over 30 m", third, 2, true, 30.0},
      {"three steps", fourth, 2, false, 0.0},
      {"from the other end", second, 1, false, 0.0},
      {"node not indexed", second, 99, false, DBL_MAX},
  };
  for (const Case& c : cases) {
    double distance = -1.0;
    EXPECT_EQ(parts.matcher.isSegmentReachable(c.target, first, c.fromNode, &distance), c.reachable)
        << c.what;
    EXPECT_EQ(distance, c.distance) << c.what;
  }
}

TEST_F(SegmentMatchTest, OneWayRoadsAreNotWalkedAgainstTheirDirection) {
  std::vector<SegmentForMatching> roads = row(30.0);
  // The second road runs from node 3 to node 2, one way.
  roads[1] = road(1, {offset(200, 0), offset(100, 0)}, 3, 2, 30.0);
  roads[1].oneWay = true;
  const GpsPosition fix = fixAt(offset(50, 0), 90.0);
  parts.load(roads, fix);
  SegmentForMatching third = parts.candidates()[2];
  third.forward = true;
  EXPECT_FALSE(parts.matcher.isSegmentReachable(third, SegmentMatcher::segmentId(roads[0]), 2));
  parts.follower.pedestrianRoute = true;
  EXPECT_TRUE(parts.matcher.isSegmentReachable(third, SegmentMatcher::segmentId(roads[0]), 2));
}

TEST_F(SegmentMatchTest, TheNodeIndexAlwaysDescribesTheCandidates) {
  matchFirstRoad();
  // A buffering whose tiles answered only the first road: the index of the four roads must
  // go with them, or the walk from node 2 reads past the one candidate left.
  const GpsPosition fix = fixAt(offset(50, 0), 90.0);
  parts.load({eastward(0, 0, 0, 1, 2)}, fix);
  SegmentForMatching third = eastward(2, 200, 0, 3, 4);
  third.forward = true;
  double distance = -1.0;
  EXPECT_FALSE(
      parts.matcher.isSegmentReachable(third, SegmentMatcher::segmentId(third) - 2, 2, &distance));
  EXPECT_EQ(distance, 0.0);
  EXPECT_EQ(parts.matcher.matchSegment(nullptr, lastAt(fix), fix), 1);
}

TEST(SegmentBufferTest, BadRoadDataIsMatchedSafely) {
  const GpsPosition fix = fixAt(offset(50, 0), 90.0);
  {
    // Candidates of no and of one point can match nothing and are not kept.
    MatcherParts parts;
    SegmentForMatching none = eastward(0, 0, 0, 1, 2);
    none.points.clear();
    SegmentForMatching single = eastward(1, 0, 0, 1, 2);
    single.points.resize(1);
    parts.load({none, single}, fix);
    EXPECT_TRUE(parts.candidates().empty());
    EXPECT_EQ(parts.matcher.matchSegment(nullptr, lastAt(fix), fix), 0);
  }
  {
    // Zero-length pieces: the point itself is the piece.
    MatcherParts parts;
    parts.load({road(2, {offset(50, 10), offset(50, 10), offset(50, 10)}, 3, 3, 0.0)}, fix);
    ASSERT_EQ(parts.matcher.matchSegment(nullptr, lastAt(fix), fix), 1);
    MatchedPosition placed;
    ASSERT_TRUE(parts.matcher.computePositioning(fix, 0, placed));
    EXPECT_NEAR(placed.x, offset(50, 10).x, 1);
    EXPECT_NEAR(placed.y, offset(50, 10).y, 1);
  }
  {
    // A node shared by 1,000 candidates: matching stays bounded, and the walk from it
    // enters each spoke only at that node.
    MatcherParts parts;
    std::vector<SegmentForMatching> star;
    for (int32_t i = 0; i < 1000; ++i) {
      star.push_back(road(i, {offset(0, 0), offset(-30 - i, 40)}, 1, 100 + i));
    }
    star.push_back(eastward(1000, 0, 0, 1, 2));
    parts.load(star, fix);
    ASSERT_EQ(parts.matcher.matchSegment(nullptr, lastAt(fix), fix), 1);
    EXPECT_EQ(parts.matcher.matchedSegment.segmentIndex, 1000);
    ASSERT_TRUE(parts.matcher.matchingCertain);
    EXPECT_EQ(parts.matcher.matchSegment(nullptr, lastAt(fix), fix), 1);
    EXPECT_EQ(parts.matcher.matchedSegment.segmentIndex, 1000);
    SegmentForMatching spoke = parts.candidates()[999];
    const int32_t from = SegmentMatcher::segmentId(star[1000]);
    spoke.forward = false;
    EXPECT_FALSE(parts.matcher.isSegmentReachable(spoke, from, 1));
    spoke.forward = true;
    EXPECT_TRUE(parts.matcher.isSegmentReachable(spoke, from, 1));

    // The map version switches: the buffer is dropped and, while road data is not ready,
    // not filled again; matching answers none.
    parts.matcher.clearBuffer();
    EXPECT_EQ(parts.matcher.matchSegment(nullptr, lastAt(fix), fix), 0);
    EXPECT_EQ(parts.matcher.matchRouteItem(lastAt(fix), fix, 10.0, false), 0);
    MatchedPosition unplaced;
    EXPECT_FALSE(parts.matcher.computePositioning(fix, 0, unplaced));
  }
}

}  // namespace
