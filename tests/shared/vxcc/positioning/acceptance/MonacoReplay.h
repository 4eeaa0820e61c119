#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/projection/PolylinePiece.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/positioning/following/VXRouteState.h"
#include "shared/vxcc/positioning/records/PositionLogger.h"
#include "shared/vxcc/positioning/records/VXFreedriveState.h"
#include "shared/vxcc/positioning/records/VXMatchedPositionCallback.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/support/DriveRoute.h"
#include "tools/maptiles/CompiledMapTiles.h"

// A matcher over a copy of the compiled Monaco map replaying a drive's log untimed, one entry
// per step, with slots 14, 15 and 17 recorded.
namespace monaco_replay {

struct Records {
  std::mutex mutex;
  std::vector<VXMatchedPositionRecord> matched;
  std::vector<VXFreedriveState> freeDrive;
  std::vector<VXRouteState> routeStates;
};

inline Records& records() {
  static Records recorded;
  return recorded;
}

inline void onMatched(const VXMatchedPositionRecord& position) {
  std::lock_guard guard(records().mutex);
  records().matched.push_back(position);
}
inline void onFreeDrive(const VXFreedriveState& state) {
  std::lock_guard guard(records().mutex);
  records().freeDrive.push_back(state);
}
inline void onRouteState(const VXRouteState& state) {
  std::lock_guard guard(records().mutex);
  records().routeStates.push_back(state);
}

inline std::vector<GpsPosition> readFixes(const std::string& path) {
  PositionLogger log(path, BaseLogger::Read);
  std::vector<GpsPosition> fixes;
  EXPECT_TRUE(log.open()) << path;
  GpsPosition fix;
  while (log.readPosition(fix)) {
    fixes.push_back(fix);
  }
  return fixes;
}

inline MercatorPosition worldOf(double longitude, double latitude) {
  const vec2<double> world = gpsToMercator(longitude, latitude);
  return {static_cast<int32_t>(std::lround(world.x)), static_cast<int32_t>(std::lround(world.y))};
}

// The drive's path as polylines in travel order.
inline std::vector<std::vector<MercatorPosition>> pathPolylines(const std::string& drive) {
  std::vector<std::vector<MercatorPosition>> lines;
  std::string error;
  std::vector<DrivePathSegment> path;
  EXPECT_TRUE(readDrivePath(drivePrefix(drive) + ".path", path, error)) << error;
  CompiledMapTiles tiles;
  EXPECT_TRUE(tiles.open(compiledMapsFolder(), error)) << error;
  std::vector<SegmentForMatching> segments;
  EXPECT_TRUE(findPathSegments(tiles, path, segments, error)) << error;
  for (std::size_t k = 0; k < segments.size(); ++k) {
    std::vector<MercatorPosition> points = segments[k].points;
    if (!path[k].forward) {
      std::reverse(points.begin(), points.end());
    }
    lines.push_back(std::move(points));
  }
  return lines;
}

// Distance in metres of the point to the nearest piece of the polylines, and that piece's
// bearing and length in metres.
struct PathDistance {
  double metres = std::numeric_limits<double>::max();
  double bearing = 0.0;
  double pieceMetres = 0.0;
};

inline PathDistance distanceToPath(const std::vector<std::vector<MercatorPosition>>& lines,
                                   MercatorPosition p) {
  // Metres per world unit here (Mercator units are square).
  const double scale = geoDistanceMeters(p, {p.x + 1000, p.y}) / 1000.0;
  PathDistance best;
  for (const auto& line : lines) {
    for (std::size_t k = 0; k + 1 < line.size(); ++k) {
      const double metres = pieceDistance(p, line[k], line[k + 1]) * scale;
      if (metres < best.metres) {
        best.metres = metres;
        best.bearing = pieceBearing(line[k], line[k + 1]);
        best.pieceMetres = geoDistanceMeters(line[k], line[k + 1]);
      }
    }
  }
  return best;
}

inline double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) {
    return 0.0;
  }
  std::sort(values.begin(), values.end());
  const std::size_t index = std::min(
      values.size() - 1, static_cast<std::size_t>(std::ceil(fraction * values.size())) - 1);
  return values[index];
}

inline double turnBetween(double a, double b) {
  const double turn = std::fmod(std::fabs(a - b), 360.0);
  return std::min(turn, 360.0 - turn);
}

class MonacoReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
    {
      std::lock_guard guard(records().mutex);
      records().matched.clear();
      records().freeDrive.clear();
      records().routeStates.clear();
    }
    auto& registry = VXCallbackRegistry::instance();
    registry.set(kMatchedPositionSlot, &onMatched);
    registry.set(kFreedriveStateSlot, &onFreeDrive);
    registry.set(kRouteStateSlot, &onRouteState);
    access = std::make_unique<MapAccess>(monaco.parameters, 0, versions);
  }
  void TearDown() override { VXCallbackRegistry::instance().clearAll(); }

  // Replays the drive's log and waits until its last entry was stepped and slot 14 stood still.
  void replay(MapMatcher& matcher, const std::string& drive) {
    ASSERT_TRUE(matcher.selectPositioner(MapMatcher::kReplaySource));
    ASSERT_TRUE(matcher.startPositionReplay(drive));
    std::size_t seen = 0;
    auto still = std::chrono::steady_clock::now();
    const auto deadline = still + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      bool more = false;
      {
        ReplayPositioner& source = matcher.replayPositioner();
        std::lock_guard guard(source.queueLock);
        more = source.moreData || !source.queue.empty();
      }
      std::size_t count = 0;
      {
        std::lock_guard guard(records().mutex);
        count = records().matched.size();
      }
      if (count != seen || more) {
        seen = count;
        still = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - still > std::chrono::milliseconds(500)) {
        return;
      }
    }
    ADD_FAILURE() << "the replay did not end";
  }

  MonacoMapCopy monaco;
  MapVersionRegistry versions;
  std::unique_ptr<MapAccess> access;
};

}  // namespace monaco_replay
