/*
 * Checks the small segment records used when a position is matched to roads. SBriefSegment splits
 * a packed id into tile and segment and resets to -1, and a reset through a base reference also
 * resets SDirectionalBriefSegment's direction. SegmentForMatching starts with fixed defaults, and
 * matchPosition picks the piece of its polyline with the best score from distance and heading. The
 * matching cases all use one L-shaped polyline, so each expected distance can be read off the
 * geometry.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "shared/vxcc/data/formats/SBriefSegment.h"
#include "shared/vxcc/data/formats/SDirectionalBriefSegment.h"
#include "shared/vxcc/data/formats/SegmentForMatching.h"

namespace {

TEST(BriefSegmentTest, PackedIdsSplitIntoTileAndSegment) {
  SBriefSegment segment;
  // The low 12 bits carry the segment index and the bits above them the tile id, so (3 << 12) | 5
  // splits into tile 3 and segment 5.
  segment.setFromId((3 << 12) | 5);
  EXPECT_EQ(segment.tileId, 3);
  EXPECT_EQ(segment.segmentIndex, 5);
  EXPECT_EQ(segment.pointIndex, -1);
  segment.reset();
  EXPECT_EQ(segment.tileId, -1);
  EXPECT_EQ(segment.segmentIndex, -1);
  SDirectionalBriefSegment directional;
  directional.direction = 1;
  // The expected direction of 3 after a reset through the base reference shows that the call
  // reaches the directional reset, not only the base one.
  SBriefSegment& base = directional;
  base.reset();
  EXPECT_EQ(directional.direction, 3);
}

// An L-shaped polyline: east along y = 0, then south along x = 100.
SegmentForMatching lShapedCandidate(bool oneWay) {
  SegmentForMatching candidate;
  candidate.points = {{0, 0}, {100, 0}, {100, 100}};
  // Headings in degrees, one per point: 90 for the eastward piece and 180 for the southward one.
  // The last point starts no piece and carries -1.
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
    MercatorPosition position;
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
  // Worked distances: (50, 10) is 10 from piece 0 and 50 from piece 1 (100 - 50). (110, -10) is
  // sqrt(100 + 100) from the shared corner (100, 0) for both pieces, which gives the tie.
  for (const auto& c : cases) {
    SegmentForMatching candidate = lShapedCandidate(c.oneWay);
    candidate.matchPosition(c.position, c.heading);
    EXPECT_EQ(candidate.pointIndex, c.piece) << c.position.x << " " << c.heading;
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
  point.matchPosition({8, 9}, 45.0);
  // Both points sit at (5, 5), so the distance is the straight line to (8, 9): sqrt(9 + 16) = 5.
  EXPECT_FLOAT_EQ(point.distance, 5.0f);
  SegmentForMatching empty;
  // With no points there is no piece to score, so distance stays FLT_MAX and the candidate is not
  // kept.
  empty.matchPosition({1, 1}, 0.0);
  EXPECT_FALSE(empty.kept);
  EXPECT_EQ(empty.distance, FLT_MAX);
}

}  // namespace
