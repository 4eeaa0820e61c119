#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/positioning/sources/TunnelPositioner.h"
#include "tests/support/DriveRoute.h"
#include "tests/support/PolylineMetres.h"
#include "tools/maptiles/CompiledMapTiles.h"

namespace {

// The matcher's step of 300 ms: metres per second to metres per step.
constexpr double kStepsPerSecond = 1000.0 / 300.0;
constexpr int kFixesToEnter = 10;
constexpr int kFixesToLeave = 10;

std::vector<int> tunnelStates;
void recordTunnelState(int state) {
  tunnelStates.push_back(state);
}

bool isGood(const GpsPosition& fix) {
  return fix.accuracy <= 90.0 && fix.course >= 0.0 && fix.speed >= 0.0;
}

// The tunnel drive's fixes, one per matcher step, through the tunnel positioner as the matcher
// drives it: good fixes check the stored candidate and offer the tunnel segment, ten held
// fixes enter the tunnel at the matched speed, each step while in the tunnel dead-reckons, and
// the tenth good fix after it leaves.
TEST(TunnelDriveTest, TheMonacoTunnelIsDeadReckonedAlongItsRoadAndLeftAfterTenGoodFixes) {
  std::vector<DrivePathSegment> path;
  std::string error;
  ASSERT_TRUE(readDrivePath(drivePrefix("tunnel") + ".path", path, error)) << error;
  CompiledMapTiles tiles;
  ASSERT_TRUE(tiles.open(compiledMapsFolder(), error)) << error;
  std::vector<SegmentForMatching> segments;
  ASSERT_TRUE(findPathSegments(tiles, path, segments, error)) << error;
  const auto tunnelAt = std::find_if(segments.begin(), segments.end(),
                                     [](const SegmentForMatching& s) { return s.inTunnel; });
  ASSERT_NE(tunnelAt, segments.end());
  const SegmentForMatching& tunnelRoad = *tunnelAt;
  const bool travelForward = path[static_cast<std::size_t>(tunnelAt - segments.begin())].forward;

  std::vector<GpsPosition> fixes;
  ASSERT_TRUE(readDriveLog(drivePrefix("tunnel") + ".log", fixes, error)) << error;
  ASSERT_FALSE(fixes.empty());

  tunnelStates.clear();
  VXCallbackRegistry::instance().set(kTunnelStateSlot, &recordTunnelState);
  TunnelPositioner tunnel;
  int badCount = 0;
  int goodCount = 0;
  int heldFixes = 0;
  int enteredOnHeldFix = -1;
  int leftOnGoodFix = -1;
  double matchedSpeed = 0.0;
  std::vector<GpsPosition> reckoned;
  std::vector<bool> samePiece;
  std::size_t longestTrail = 0;
  for (const GpsPosition& fix : fixes) {
    if (isGood(fix)) {
      if (!tunnel.tunnelActive) {
        badCount = 0;
        tunnel.setLastGoodPosition(fix);
        // The matching offers the tunnel ahead as it meets it among its candidates.
        SegmentForMatching candidate = tunnelRoad;
        candidate.matchPosition({fix.x, fix.y}, fix.course);
        if (headingDifference(fix.course, candidate.heading) < 90.0) {
          tunnel.offerCandidate(candidate, false);
        }
        matchedSpeed = fix.speed;
      } else {
        ++goodCount;
        if (goodCount == kFixesToLeave) {
          leftOnGoodFix = goodCount;
          tunnel.exitTunnel();
        }
      }
    } else if (!tunnel.tunnelActive) {
      ++heldFixes;
      if (++badCount == kFixesToEnter) {
        badCount = 0;
        ASSERT_TRUE(tunnel.enterTunnel(matchedSpeed / kStepsPerSecond, false));
        enteredOnHeldFix = heldFixes;
        EXPECT_EQ(tunnel.currentSegment.segmentIndex, tunnelRoad.segmentIndex);
        EXPECT_EQ(tunnel.currentSegment.forward, travelForward);
      }
    }
    if (tunnel.tunnelActive) {
      const int32_t pieceBefore = tunnel.currentSegment.pointIndex;
      tunnel.step();
      const GpsPosition position = takeSourcePosition(tunnel);
      if (!isEmptyPosition(position)) {
        reckoned.push_back(position);
        samePiece.push_back(tunnel.currentSegment.pointIndex == pieceBefore);
      }
      longestTrail = std::max(longestTrail, tunnel.copyTrail().size());
    }
  }
  VXCallbackRegistry::instance().set(kTunnelStateSlot, static_cast<VXTunnelStateCallback>(nullptr));

  EXPECT_EQ(enteredOnHeldFix, kFixesToEnter);
  EXPECT_EQ(leftOnGoodFix, kFixesToLeave);
  EXPECT_EQ(tunnelStates, (std::vector<int>{1, 0}));
  EXPECT_FALSE(tunnel.tunnelActive);
  // The held fixes alone outlast the trail: it was cut and never held more than 50.
  ASSERT_GT(reckoned.size(), 50u);
  EXPECT_EQ(longestTrail, 50u);

  int piecesCrossed = 0;
  for (std::size_t k = 0; k < reckoned.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(reckoned[k].accuracy, 666.0);
    EXPECT_LE(metresToPolyline(reckoned[k].latitude, reckoned[k].longitude, tunnelRoad.points),
              1.5);
    if (k == 0) {
      continue;
    }
    const double advance = positionDistanceMetres(reckoned[k - 1], reckoned[k]);
    if (samePiece[k]) {
      // 12 m/s is 3.6 m a step, below the floor of 5 m.
      EXPECT_NEAR(advance, 5.0, 0.05);
    } else {
      // A new piece starts over from its first point: the rest of the old one is dropped.
      ++piecesCrossed;
      EXPECT_LE(advance, 10.0);
    }
  }
  EXPECT_GT(piecesCrossed, 0);
}

}  // namespace
