/*
 * Tests TunnelPositioner's dead reckoning through tunnels. Candidate tunnel segments are offered
 * separately for free driving and route mode. Each is kept only when nearer than the one stored,
 * and dropped when a good position lies past it, heads away or is too far off. enterTunnel drives
 * the stored candidate of the chosen kind, each step advances the given speed with a 5 m floor
 * along its polyline, and exitTunnel ends it; the tunnel state is reported once each way through
 * the callback slot. The trail limit, reset and zero advance are checked as well.
 */
#include "shared/vxcc/positioning/sources/TunnelPositioner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"

namespace {

// Metres north of the origin per degree of latitude, as the advance moves (6356752 m radius).
constexpr double kOriginLatitude = 43.7300;
constexpr double kOriginLongitude = 7.4200;

MercatorPosition mercatorOf(double latitude, double longitude) {
  const vec2<double> mercator = gpsToMercator(longitude, latitude);
  return {static_cast<int>(mercator.x), static_cast<int>(mercator.y)};
}

GpsPosition degreesOf(MercatorPosition point) {
  const vec2<double> degrees = mercatorToGPS(point.x, point.y);
  GpsPosition position;
  placeAt(position, degrees.y, degrees.x);
  return position;
}

// A point the given metres north and east of the origin.
MercatorPosition at(double north, double east) {
  // Metres become degrees at 111195 m per degree of latitude; an eastward metre spans more
  // longitude, by 1 / cos(latitude).
  const double latitude = kOriginLatitude + north / 111195.0;
  const double longitude =
      kOriginLongitude + east / (111195.0 * std::cos(kOriginLatitude * M_PI / 180.0));
  return mercatorOf(latitude, longitude);
}

SegmentForMatching tunnelSegment(std::vector<MercatorPosition> points, float distance,
                                 int32_t segmentIndex = 2) {
  SegmentForMatching segment;
  segment.tileId = 1;
  segment.segmentIndex = segmentIndex;
  segment.inTunnel = true;
  segment.forward = true;
  segment.pointIndex = 0;
  segment.distance = distance;
  segment.points = std::move(points);
  return segment;
}

// A good fix at a place, heading along `course`.
GpsPosition fixAt(MercatorPosition point, double course) {
  GpsPosition fix = degreesOf(point);
  fix.course = course;
  fix.speed = 12.0;
  fix.accuracy = 8.0;
  return fix;
}

std::vector<int> tunnelStates;
void recordTunnelState(int state) {
  tunnelStates.push_back(state);
}

// Records the tunnel-state slot while it lives.
struct TunnelStateRecorder {
  TunnelStateRecorder() {
    tunnelStates.clear();
    VXCallbackRegistry::instance().set(kTunnelStateSlot, &recordTunnelState);
  }
  // The destructor clears the slot even when an assertion ends the test early, so no later test
  // calls into the recorder.
  ~TunnelStateRecorder() {
    VXCallbackRegistry::instance().set(kTunnelStateSlot,
                                       static_cast<VXTunnelStateCallback>(nullptr));
  }
};

// Steps once and takes the new position, as the matcher does.
GpsPosition stepAndTake(TunnelPositioner& tunnel) {
  tunnel.step();
  return takeSourcePosition(tunnel);
}

TEST(TunnelPositionerTest, AStepAdvancesTheSpeedButNeverLessThanFiveMetres) {
  const struct {
    double speed;
    double advance;
  } cases[] = {{2.0, 5.0},
               {3.6, 5.0},
               {8.0, 8.0},
               {std::numeric_limits<double>::quiet_NaN(), 5.0},
               {std::numeric_limits<double>::infinity(), 5.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    TunnelPositioner tunnel;
    tunnel.offerCandidate(tunnelSegment({at(0, 0), at(500, 0)}, 10.0f), false);
    ASSERT_TRUE(tunnel.enterTunnel(c.speed, false));
    const GpsPosition start = degreesOf(at(0, 0));
    GpsPosition previous = start;
    for (int k = 1; k <= 5; ++k) {
      const GpsPosition position = stepAndTake(tunnel);
      // The advance moves on a slightly smaller radius than the distance measures.
      EXPECT_NEAR(positionDistanceMetres(previous, position), c.advance, 0.05) << k;
      EXPECT_EQ(position.accuracy, 666.0);
      // Course 0 follows the northward polyline.
      EXPECT_EQ(position.course, 0.0);
      previous = position;
    }
  }
}

TEST(TunnelPositionerTest, TheEndOfAPieceGoesOnFromTheNextPieceOrStopsAtTheLastPoint) {
  // 100 m north at 30 m a step: 30, 60, 90 m; the fourth step crosses the end of the piece.
  for (const bool furtherPiece : {true, false}) {
    SCOPED_TRACE(furtherPiece);
    TunnelPositioner tunnel;
    std::vector<MercatorPosition> points{at(0, 0), at(100, 0)};
    if (furtherPiece) {
      points.push_back(at(100, 100));
    }
    tunnel.offerCandidate(tunnelSegment(points, 10.0f), false);
    // The speed here is metres a step, so 30 gives 30, 60 and 90 m along the 100 m piece.
    ASSERT_TRUE(tunnel.enterTunnel(30.0, false));
    const GpsPosition start = degreesOf(points[0]);
    for (const double expected : {30.0, 60.0, 90.0}) {
      EXPECT_NEAR(positionDistanceMetres(start, stepAndTake(tunnel)), expected, 0.3);
    }
    const GpsPosition fourth = stepAndTake(tunnel);
    const GpsPosition corner = degreesOf(points[1]);
    if (furtherPiece) {
      // The fourth step would end 20 m past the corner, but the new piece starts over from the
      // corner and goes the full 30 m east, hence course 90 and piece index 1; the 10 m left on
      // the old piece is dropped.
      EXPECT_NEAR(positionDistanceMetres(corner, fourth), 30.0, 0.3);
      EXPECT_EQ(fourth.course, 90.0);
      EXPECT_EQ(tunnel.currentSegment.pointIndex, 1);
      // tunnelHandlingOn is false while dead reckoning runs and true again once it ends.
      EXPECT_FALSE(tunnel.tunnelHandlingOn);
    } else {
      EXPECT_EQ(fourth.latitude, corner.latitude);
      EXPECT_EQ(fourth.longitude, corner.longitude);
      EXPECT_EQ(fourth.course, 0.0);
      // Dead reckoning ends; the tunnel stays active until the matcher leaves it.
      EXPECT_TRUE(tunnel.tunnelHandlingOn);
      EXPECT_TRUE(tunnel.tunnelActive);
      // Reaching the end also clears the free candidate and restores its 500 distance; a further
      // step gives nothing, and the trail holds the four stepped positions.
      EXPECT_EQ(tunnel.bestFreeDistance, 500.0);
      EXPECT_EQ(tunnel.bestFreeCandidate.segmentIndex, -1);
      EXPECT_TRUE(isEmptyPosition(stepAndTake(tunnel)));
      EXPECT_EQ(tunnel.copyTrail().size(), 4u);
    }
  }
}

TEST(TunnelPositionerTest, OnlyANearerCandidateReplacesTheStoredOneOfItsKind) {
  const struct {
    const char* name;
    std::vector<float> offered;
    bool routeMode;
    float stored;  // 0: none
  } cases[] = {
      {"600 is never stored", {600.0f}, false, 0.0f},
      {"500 is not nearer than the start", {500.0f}, true, 0.0f},
      {"300 replaces 400", {400.0f, 300.0f}, false, 300.0f},
      {"400 does not replace 300", {300.0f, 400.0f}, true, 300.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TunnelPositioner tunnel;
    // Indexes from 10 upward tell the offers apart.
    int32_t index = 10;
    for (const float distance : c.offered) {
      tunnel.offerCandidate(tunnelSegment({at(0, 0), at(100, 0)}, distance, index++), c.routeMode);
    }
    SegmentForMatching stored;
    tunnel.getTunnelSegment(stored, c.routeMode);
    SegmentForMatching other;
    tunnel.getTunnelSegment(other, !c.routeMode);
    // An offer of one kind leaves the other kind's slot empty.
    EXPECT_EQ(other.segmentIndex, -1);
    // A kind with nothing stored keeps 500, the starting distance an offer must beat strictly, so
    // 500 itself is refused.
    if (c.stored == 0.0f) {
      EXPECT_EQ(stored.segmentIndex, -1);
      EXPECT_EQ(c.routeMode ? tunnel.bestRouteDistance : tunnel.bestFreeDistance, 500.0);
    } else {
      EXPECT_EQ(stored.distance, c.stored);
      EXPECT_EQ(stored.points.size(), 2u);
      EXPECT_EQ(c.routeMode ? tunnel.bestRouteDistance : tunnel.bestFreeDistance, c.stored);
    }
  }
}

TEST(TunnelPositionerTest, AGoodFixDropsCandidatesBehindTheCarOrTooFarAway) {
  // The tunnel runs north from 100 m ahead of the origin.
  const std::vector<MercatorPosition> tunnel{at(100, 0), at(300, 0)};
  const struct {
    const char* name;
    MercatorPosition fix;
    double course;
    bool freeKept;
    bool routeKept;
  } cases[] = {
      {"ahead", at(0, 0), 0.0, true, true},
      {"passed", at(320, 0), 0.0, false, false},
      {"driving away", at(0, 0), 180.0, false, false},
      // About 1,200 world units west of the tunnel, heading for it.
      {"between the reaches", at(200, -1040), 90.0, false, true},
      {"beyond both reaches", at(200, -1500), 90.0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TunnelPositioner positioner;
    positioner.offerCandidate(tunnelSegment(tunnel, 50.0f), false);
    positioner.offerCandidate(tunnelSegment(tunnel, 50.0f), true);
    // setLastGoodPosition checks both stored candidates against the car's place and course.
    positioner.setLastGoodPosition(fixAt(c.fix, c.course));
    EXPECT_EQ(positioner.bestFreeCandidate.segmentIndex != -1, c.freeKept);
    EXPECT_EQ(positioner.bestRouteCandidate.segmentIndex != -1, c.routeKept);
    // A dropped candidate brings its kind's distance back to 500.
    EXPECT_EQ(positioner.bestFreeDistance, c.freeKept ? 50.0 : 500.0);
    EXPECT_EQ(positioner.bestRouteDistance, c.routeKept ? 50.0 : 500.0);
  }
}

TEST(TunnelPositionerTest, EnteringAndLeavingReportTheTunnelStateOnce) {
  TunnelStateRecorder recorder;
  TunnelPositioner tunnel;
  // Without a candidate of the kind nothing starts.
  tunnel.offerCandidate(tunnelSegment({at(0, 0), at(20, 0)}, 10.0f), true);
  EXPECT_FALSE(tunnel.enterTunnel(4.0, false));
  EXPECT_EQ(tunnel.currentSegment.segmentIndex, -1);
  EXPECT_FALSE(tunnel.tunnelActive);
  EXPECT_TRUE(tunnelStates.empty());

  // Route-mode entry succeeds and reports state 1; the entry position is the tunnel's start with
  // the given speed, course 0 and accuracy 666.
  ASSERT_TRUE(tunnel.enterTunnel(4.0, true));
  const GpsPosition entry = takeSourcePosition(tunnel);
  EXPECT_EQ(entry.accuracy, 666.0);
  EXPECT_EQ(entry.speed, 4.0);
  EXPECT_EQ(entry.course, 0.0);
  EXPECT_NEAR(positionDistanceMetres(entry, degreesOf(at(0, 0))), 0.0, 1e-6);
  // Offers wait while dead reckoning runs.
  tunnel.offerCandidate(tunnelSegment({at(0, 0), at(20, 0)}, 1.0f), false);
  EXPECT_EQ(tunnel.bestFreeCandidate.segmentIndex, -1);
  // Run to the end of the 20 m polyline; the tunnel stays entered, and a new entry from there
  // reports nothing again.
  for (int k = 0; k < 5; ++k) {
    // Five steps of the 5 m floor cover 25 m, past the 20 m piece, so reckoning ends and the
    // handling flag returns.
    tunnel.step();
  }
  ASSERT_TRUE(tunnel.tunnelHandlingOn);
  tunnel.offerCandidate(tunnelSegment({at(20, 0), at(40, 0)}, 10.0f), false);
  ASSERT_TRUE(tunnel.enterTunnel(4.0, false));
  // A second entry while the tunnel is still active adds no report.
  EXPECT_EQ(tunnelStates, std::vector<int>{1});

  EXPECT_TRUE(tunnel.exitTunnel());
  // A repeated exit still answers true but reports 0 only once; exit also clears the current
  // segment.
  EXPECT_TRUE(tunnel.exitTunnel());
  EXPECT_EQ(tunnelStates, (std::vector<int>{1, 0}));
  EXPECT_FALSE(tunnel.tunnelActive);
  EXPECT_TRUE(tunnel.tunnelHandlingOn);
  EXPECT_EQ(tunnel.currentSegment.segmentIndex, -1);
  EXPECT_TRUE(tunnel.currentSegment.points.empty());
  // Steps outside a tunnel do nothing.
  takeSourcePosition(tunnel);
  EXPECT_TRUE(isEmptyPosition(stepAndTake(tunnel)));
}

TEST(TunnelPositionerTest, ASecondTunnelIsDrivenFromItsOwnStart) {
  TunnelPositioner tunnel;
  tunnel.offerCandidate(tunnelSegment({at(0, 0), at(200, 0)}, 10.0f), false);
  ASSERT_TRUE(tunnel.enterTunnel(5.0, false));
  for (int k = 0; k < 10; ++k) {
    // Ten 5 m steps go 50 m into the 200 m first tunnel before it is left.
    tunnel.step();
  }
  tunnel.exitTunnel();
  // Elsewhere, eastward.
  tunnel.offerCandidate(tunnelSegment({at(1000, 1000), at(1000, 1200)}, 10.0f), false);
  ASSERT_TRUE(tunnel.enterTunnel(5.0, false));
  const GpsPosition first = stepAndTake(tunnel);
  // The first step starts from the new tunnel's own start, not from where the first was left, and
  // the trail restarts with this single position.
  EXPECT_NEAR(positionDistanceMetres(degreesOf(at(1000, 1000)), first), 5.0, 0.1);
  EXPECT_EQ(first.course, 90.0);
  EXPECT_EQ(tunnel.copyTrail().size(), 1u);
}

TEST(TunnelPositionerTest, TheTrailKeepsAtMostFiftyPositions) {
  TunnelPositioner tunnel;
  tunnel.offerCandidate(tunnelSegment({at(0, 0), at(1000, 0)}, 10.0f), false);
  ASSERT_TRUE(tunnel.enterTunnel(5.0, false));
  std::size_t most = 0;
  // 51 steps of 5 m on a 1000 m piece never reach its end.
  for (int k = 1; k <= 51; ++k) {
    tunnel.step();
    const std::vector<GpsPosition> trail = tunnel.copyTrail();
    most = std::max(most, trail.size());
    if (k == 50) {
      EXPECT_EQ(trail.size(), 50u);
    }
  }
  EXPECT_EQ(most, 50u);
  const std::vector<GpsPosition> trail = tunnel.copyTrail();
  // The fifty-first position overflows the trail, which then keeps only the newest 26.
  ASSERT_EQ(trail.size(), 26u);
  // The newest stay, oldest first.
  EXPECT_NEAR(positionDistanceMetres(degreesOf(at(0, 0)), trail.back()), 51 * 5.0, 1.0);
  EXPECT_LT(positionDistanceMetres(degreesOf(at(0, 0)), trail.front()),
            positionDistanceMetres(degreesOf(at(0, 0)), trail.back()));
}

TEST(TunnelPositionerTest, ResetForgetsBothCandidatesAndThePiece) {
  TunnelPositioner tunnel;
  tunnel.offerCandidate(tunnelSegment({at(0, 0), at(100, 0)}, 100.0f), false);
  tunnel.offerCandidate(tunnelSegment({at(0, 0), at(100, 0)}, 200.0f), true);
  SegmentForMatching route;
  tunnel.getTunnelSegment(route, true);
  EXPECT_EQ(route.distance, 200.0f);
  tunnel.reset();
  // Reset restores 500 for both kinds and empties both stored segments to their default fields.
  EXPECT_EQ(tunnel.bestFreeDistance, 500.0);
  EXPECT_EQ(tunnel.bestRouteDistance, 500.0);
  for (const bool routeMode : {false, true}) {
    SegmentForMatching empty;
    tunnel.getTunnelSegment(empty, routeMode);
    EXPECT_EQ(empty.tileId, -1);
    EXPECT_EQ(empty.segmentIndex, -1);
    EXPECT_EQ(empty.distance, std::numeric_limits<float>::max());
    EXPECT_EQ(empty.heading, -1.0);
    EXPECT_EQ(empty.roadLevel, 4);
    EXPECT_TRUE(empty.points.empty());
  }
  // The step lengths of the current piece are zeroed as well.
  EXPECT_EQ(tunnel.subsegmentLength, 0.0);
  EXPECT_EQ(tunnel.stepDistance, 0.0);
}

TEST(TunnelPositionerTest, CandidatesThatCannotBeDrivenAreNotKept) {
  TunnelPositioner tunnel;
  // No points, one point, no segment named.
  tunnel.offerCandidate(tunnelSegment({}, 10.0f), false);
  tunnel.offerCandidate(tunnelSegment({at(0, 0)}, 10.0f), true);
  SegmentForMatching unnamed = tunnelSegment({at(0, 0), at(10, 0)}, 10.0f);
  unnamed.segmentIndex = -1;
  tunnel.offerCandidate(unnamed, false);
  // None of the three is kept: an empty list, a single point and index -1 all leave both kinds
  // without a candidate.
  EXPECT_FALSE(tunnel.enterTunnel(5.0, false));
  EXPECT_FALSE(tunnel.enterTunnel(5.0, true));
  // A piece index past the polyline starts at its travel end instead.
  SegmentForMatching stray = tunnelSegment({at(0, 0), at(10, 0), at(20, 0)}, 10.0f);
  stray.pointIndex = 7;
  tunnel.offerCandidate(stray, false);
  ASSERT_TRUE(tunnel.enterTunnel(5.0, false));
  // Index 7 of three points is replaced by 0, the start for forward travel.
  EXPECT_EQ(tunnel.currentSegment.pointIndex, 0);
}

TEST(TunnelPositionerTest, AnAdvanceOfNothingLeavesThePlaceExactlyAsItWas) {
  const GpsPosition origin = degreesOf(at(0, 0));
  for (const double bearing : {0.0, 45.0, 90.0, 271.0}) {
    // Zero metres on any bearing returns the same degrees and Mercator coordinates, bit for bit.
    const GpsPosition same = advancedPosition(origin, 0.0, bearing);
    EXPECT_EQ(same.latitude, origin.latitude);
    EXPECT_EQ(same.longitude, origin.longitude);
    EXPECT_EQ(same.x, origin.x);
    EXPECT_EQ(same.y, origin.y);
  }
}

}  // namespace
