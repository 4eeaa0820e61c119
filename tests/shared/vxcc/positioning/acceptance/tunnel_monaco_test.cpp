// The Monaco tunnel drive replayed through the matcher in navigation: the tunnel is entered
// after ten held fixes, dead-reckoned along its road and left on the tenth good fix after it.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "tests/shared/vxcc/positioning/acceptance/MonacoReplay.h"
#include "tests/support/Eventually.h"
#include "tests/support/PolylineMetres.h"
#include "tools/maptiles/CompiledMapTiles.h"

namespace {

using namespace monaco_replay;

constexpr int kFixesToEnter = 10;
constexpr int kFixesToLeave = 10;
constexpr std::size_t kTrailLimit = 50;
// The accuracy that marks a dead-reckoned position.
constexpr double kDeadReckonedAccuracy = 666.0;

bool isGood(const GpsPosition& fix) {
  return fix.accuracy <= 90.0 && fix.course >= 0.0 && fix.speed >= 0.0;
}

// What the matcher's thread shows while it drives, recorded from its own callbacks.
struct TunnelRecords {
  MapMatcher* matcher = nullptr;
  // Each tunnel state with the time of the fix the step had taken.
  std::vector<std::pair<int, int64_t>> states;
  // At each dead-reckoned report: the debug copy's newest position, the tunnel piece it lies
  // on, the copy's length and whether it held the newest positions in order.
  std::vector<GpsPosition> reckoned;
  std::vector<int32_t> pieces;
  std::size_t longestTrail = 0;
  std::size_t copiesOutOfOrder = 0;
};

TunnelRecords& tunnelRecords() {
  static TunnelRecords recorded;
  return recorded;
}

void onTunnelState(int state) {
  ReplayPositioner& source = tunnelRecords().matcher->replayPositioner();
  std::lock_guard guard(source.positionLock);
  tunnelRecords().states.emplace_back(state, source.latest.time);
}

void onMatchedInTunnel(const VXMatchedPositionRecord& position) {
  onMatched(position);
  if (position.accuracy != kDeadReckonedAccuracy) {
    return;
  }
  TunnelRecords& recorded = tunnelRecords();
  std::vector<GpsPosition> trail;
  recorded.matcher->copyDebugPoints(trail);
  recorded.longestTrail = std::max(recorded.longestTrail, trail.size());
  if (trail.empty()) {
    return;
  }
  recorded.reckoned.push_back(trail.back());
  recorded.pieces.push_back(recorded.matcher->tunnelPositioner().currentSegment.pointIndex);
  const bool newest = trail.size() <= recorded.reckoned.size() &&
                      std::equal(trail.begin(), trail.end(), recorded.reckoned.end() - trail.size(),
                                 [](const GpsPosition& a, const GpsPosition& b) {
                                   return a.latitude == b.latitude && a.longitude == b.longitude;
                                 });
  recorded.copiesOutOfOrder += newest ? 0 : 1;
}

class TunnelMonacoTest : public MonacoReplayTest {
 protected:
  void SetUp() override {
    MonacoReplayTest::SetUp();
    tunnelRecords() = TunnelRecords();
    VXCallbackRegistry::instance().set(kMatchedPositionSlot, &onMatchedInTunnel);
    VXCallbackRegistry::instance().set(kTunnelStateSlot, &onTunnelState);
  }
};

// The drive follows its route in navigation mode 1 with matching on, one logged fix per step.
TEST_F(TunnelMonacoTest, TheTunnelIsDeadReckonedAlongItsRoadAndLeftOnTheTenthGoodFix) {
  const std::string prefix = drivePrefix("tunnel");
  std::vector<DrivePathSegment> travel;
  std::string error;
  ASSERT_TRUE(readDrivePath(prefix + ".path", travel, error)) << error;
  CompiledMapTiles tiles;
  ASSERT_TRUE(tiles.open(compiledMapsFolder(), error)) << error;
  std::vector<SegmentForMatching> path;
  ASSERT_TRUE(findPathSegments(tiles, travel, path, error)) << error;
  const auto tunnelAt = std::find_if(path.begin(), path.end(),
                                     [](const SegmentForMatching& s) { return s.inTunnel; });
  ASSERT_NE(tunnelAt, path.end());
  const std::vector<MercatorPosition>& tunnelRoad = tunnelAt->points;

  std::vector<GpsPosition> fixes;
  ASSERT_TRUE(readDriveLog(prefix + ".log", fixes, error)) << error;
  const auto firstHeld = std::find_if_not(fixes.begin(), fixes.end(), isGood);
  const auto firstGoodAfter = std::find_if(firstHeld, fixes.end(), isGood);
  ASSERT_GE(firstGoodAfter - firstHeld, kFixesToEnter);
  ASSERT_GE(fixes.end() - firstGoodAfter, kFixesToLeave);
  const int64_t enteringFix = (firstHeld + (kFixesToEnter - 1))->time;
  const int64_t leavingFix = (firstGoodAfter + (kFixesToLeave - 1))->time;

  const std::shared_ptr<CRoute> route = makeDriveRoute(prefix, {}, error);
  ASSERT_NE(route, nullptr) << error;
  std::unique_ptr<RouteManager> routes(RouteManager::createInstance(
      nullptr, "http://routes.example/", "en", "", VxRouterInitParameters{}));
  publishDriveRoute(*routes, route);
  {
    MapMatcher matcher(access.get(), routes.get(), VxRouterInitParameters{}, false);
    tunnelRecords().matcher = &matcher;
    matcher.setNavigationMode(1);
    matcher.setMatchedMode(true);
    ASSERT_TRUE(matcher.selectPositioner(MapMatcher::kReplaySource));
    ASSERT_TRUE(matcher.startPositionReplay(prefix + ".log"));
    // The update of the last fix has ended once the matcher answers its raw position.
    EXPECT_TRUE(eventually(
        [&] {
          return replayRanOut(matcher) &&
                 matcher.getCurrentPosition(false).time == fixes.back().time;
        },
        std::chrono::seconds(120)));
    matcher.shutdown();
    tunnelRecords().matcher = nullptr;
  }
  routes->shutdown();

  const TunnelRecords& recorded = tunnelRecords();
  EXPECT_EQ(recorded.states,
            (std::vector<std::pair<int, int64_t>>{{1, enteringFix}, {0, leavingFix}}));

  // Every step in the tunnel moves on by the 5 m floor (12 m/s is 3.6 m a step) along the
  // tunnel's road; a new piece starts over from its first point, dropping the rest of the old.
  ASSERT_GT(recorded.reckoned.size(), kTrailLimit);
  EXPECT_EQ(recorded.longestTrail, kTrailLimit);
  EXPECT_EQ(recorded.copiesOutOfOrder, 0u);
  for (std::size_t k = 0; k < recorded.reckoned.size(); ++k) {
    SCOPED_TRACE(k);
    const GpsPosition& position = recorded.reckoned[k];
    EXPECT_EQ(position.accuracy, kDeadReckonedAccuracy);
    EXPECT_LE(metresToPolyline(position.latitude, position.longitude, tunnelRoad), 1.5);
    if (k > 0) {
      const double advance = positionDistanceMetres(recorded.reckoned[k - 1], position);
      if (recorded.pieces[k] == recorded.pieces[k - 1]) {
        EXPECT_NEAR(advance, 5.0, 0.05);
      } else {
        EXPECT_GT(advance, 0.0);
        EXPECT_LE(advance, 10.0);
      }
    }
  }

  // The reports of the tunnel steps lie on the tunnel's road, placed on it in float world units
  // (0.86 m apart here); after it, matching resumes on the drive's path.
  std::lock_guard guard(records().mutex);
  const std::vector<VXMatchedPositionRecord>& matched = records().matched;
  const auto firstReckoned = std::find_if(matched.begin(), matched.end(), [](const auto& p) {
    return p.accuracy == kDeadReckonedAccuracy;
  });
  const auto afterTunnel = std::find_if(firstReckoned, matched.end(), [](const auto& p) {
    return p.accuracy != kDeadReckonedAccuracy;
  });
  EXPECT_EQ(static_cast<std::size_t>(afterTunnel - firstReckoned), recorded.reckoned.size());
  for (auto it = firstReckoned; it != afterTunnel; ++it) {
    SCOPED_TRACE(it - matched.begin());
    EXPECT_LE(metresToPolyline(it->latitude, it->longitude, tunnelRoad), 1.0);
  }
  ASSERT_NE(afterTunnel, matched.end());
  EXPECT_EQ(std::count_if(afterTunnel, matched.end(),
                          [](const auto& p) { return p.accuracy == kDeadReckonedAccuracy; }),
            0);
  for (auto it = afterTunnel; it != matched.end(); ++it) {
    SCOPED_TRACE(it - matched.begin());
    double nearest = INFINITY;
    for (const SegmentForMatching& segment : path) {
      nearest = std::min(nearest, metresToPolyline(it->latitude, it->longitude, segment.points));
    }
    EXPECT_LE(nearest, 2.0);
  }
}

}  // namespace
