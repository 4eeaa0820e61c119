// The harbour drive replayed through the matcher in free drive: matched positions on the
// drive's path with its pieces' bearings, the free-drive states naming its streets with their
// speed limits, the road tiles queried about once per 350 m, and the same positions again
// after the matcher's memory is cleared.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shared/vxcc/base/projection/MercatorScale.h"
#include "shared/vxcc/base/projection/PolylineDistance.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "tests/shared/vxcc/positioning/acceptance/MonacoReplay.h"
#include "tests/shared/vxcc/positioning/matching/MatcherLog.h"
#include "tests/support/Eventually.h"
#include "tests/support/PolylineMetres.h"
#include "tools/maptiles/CompiledMapTiles.h"

namespace {

using namespace monaco_replay;

constexpr std::size_t kSettling = 5;

// Metres from a position to the path, and whether its course lies within 2 degrees of the
// bearing, in the travel direction, of the path piece it lies on. Matched positions are
// placed in float world units, two units (1.7 m) apart here, so a position lies on every piece
// within 1 m and may take the bearing of any; one that may lie on a piece under 5 m, whose
// course the matcher takes from the position before, and one off the path are not judged.
struct OnPath {
  double metres = std::numeric_limits<double>::infinity();
  bool judged = false;
  bool courseFits = false;
};

OnPath measure(double latitude, double longitude, double course,
               const std::vector<SegmentForMatching>& path,
               const std::vector<DrivePathSegment>& travel) {
  struct Piece {
    double metres;
    double length;
    double bearing;
  };
  std::vector<Piece> pieces;
  OnPath on;
  for (std::size_t s = 0; s < path.size(); ++s) {
    const std::vector<MercatorPosition>& points = path[s].points;
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
      const MercatorPosition a = travel[s].forward ? points[k] : points[k + 1];
      const MercatorPosition b = travel[s].forward ? points[k + 1] : points[k];
      pieces.push_back({metresToPolyline(latitude, longitude, {a, b}),
                        std::hypot(b.x - a.x, b.y - a.y) * metresPerUnitAt(a.y),
                        pieceBearing(a, b)});
      on.metres = std::min(on.metres, pieces.back().metres);
    }
  }
  constexpr double kOnPiece = 1.0;
  if (on.metres > kOnPiece) {
    return on;
  }
  on.judged = true;
  for (const Piece& piece : pieces) {
    if (piece.metres > kOnPiece) {
      continue;
    }
    if (piece.length < 5.0) {
      on.judged = false;
    }
    on.courseFits = on.courseFits || headingDifference(course, piece.bearing) <= 2.0;
  }
  return on;
}

// The nearest-rank percentile.
double percentile(std::vector<double> values, double rank) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(std::ceil(rank / 100.0 * values.size()));
  return values[std::clamp<std::size_t>(index, 1, values.size()) - 1];
}

class FreeDriveTest : public MonacoReplayTest {
 protected:
  void SetUp() override {
    MonacoReplayTest::SetUp();
    std::string error;
    ASSERT_TRUE(tiles.open(compiledMapsFolder(), error)) << error;
    ASSERT_TRUE(readDrivePath(drivePrefix("harbour") + ".path", travel, error)) << error;
    ASSERT_TRUE(findPathSegments(tiles, travel, path, error)) << error;
    ASSERT_TRUE(readDriveLog(drivePrefix("harbour") + ".log", fixes, error)) << error;
    ASSERT_TRUE(log.start());
  }

  // The drive replayed to its end; the matched positions and free-drive states it gave.
  void replay(MapMatcher& matcher, std::vector<VXMatchedPositionRecord>& matched,
              std::vector<VXFreedriveState>& states) {
    {
      std::lock_guard guard(records().mutex);
      records().matched.clear();
      records().freeDrive.clear();
    }
    ASSERT_TRUE(matcher.startPositionReplay(drivePrefix("harbour") + ".log"));
    ASSERT_TRUE(eventually([&] { return replayRanOut(matcher); }, std::chrono::seconds(120)));
    // The last entry taken is matched within a step or two: no new position for 0.3 s.
    std::size_t seen = 0;
    ASSERT_TRUE(eventually(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          std::lock_guard guard(records().mutex);
          const bool still = records().matched.size() == seen;
          seen = records().matched.size();
          return still;
        },
        std::chrono::seconds(30)));
    std::lock_guard guard(records().mutex);
    matched = records().matched;
    states = records().freeDrive;
  }

  std::string nameOf(int32_t textId) {
    std::string name;
    std::string error;
    if (textId != 0) {
      tiles.text(static_cast<uint32_t>(textId), name, error);
    }
    return name;
  }

  CompiledMapTiles tiles;
  std::vector<DrivePathSegment> travel;
  std::vector<SegmentForMatching> path;
  std::vector<GpsPosition> fixes;
  MatcherLog log;
};

TEST_F(FreeDriveTest, TheHarbourDriveIsMatchedOntoItsPathAndReportedStreetByStreet) {
  MapMatcher matcher(access.get(), nullptr, VxRouterInitParameters{}, false);
  matcher.setNavigationMode(MapMatcher::kNoNavigation);
  matcher.setMatchedMode(true);
  ASSERT_TRUE(matcher.selectPositioner(MapMatcher::kReplaySource));
  std::vector<VXMatchedPositionRecord> matched;
  std::vector<VXFreedriveState> states;
  replay(matcher, matched, states);
  log.stop();
  const std::size_t queries = log.count("Buffering initiated");
  ASSERT_GT(matched.size(), fixes.size() * 9 / 10);

  // Distances to the path, the matched positions' and the raw fixes' after the first five.
  std::vector<double> matchedMetres;
  std::size_t judgedCourses = 0;
  std::vector<std::string> offCourses;
  for (std::size_t i = kSettling; i < matched.size(); ++i) {
    const OnPath on =
        measure(matched[i].latitude, matched[i].longitude, matched[i].course, path, travel);
    matchedMetres.push_back(on.metres);
    if (on.judged) {
      ++judgedCourses;
      if (!on.courseFits) {
        offCourses.push_back(std::to_string(i) + ": " + std::to_string(matched[i].course));
      }
    }
  }
  std::vector<double> rawMetres;
  for (std::size_t i = kSettling; i < fixes.size(); ++i) {
    rawMetres.push_back(
        measure(fixes[i].latitude, fixes[i].longitude, fixes[i].course, path, travel).metres);
  }
  const double rawP95 = percentile(rawMetres, 95);
  const double matchedP95 = percentile(matchedMetres, 95);
  EXPECT_GE(rawP95, 5.0);
  EXPECT_LE(matchedP95, 2.0);
  EXPECT_GT(judgedCourses, matched.size() / 2);
  EXPECT_TRUE(offCourses.empty()) << ::testing::PrintToString(offCourses);

  // The path's named streets in path order, and what the states named.
  // Each street's limits in km/h from its segments' speed bytes (km/h in "MC").
  std::vector<std::string> pathStreets;
  std::map<std::string, std::set<double>> limits;
  for (const SegmentForMatching& segment : path) {
    const std::string name = nameOf(segment.nameTextId);
    limits[name].insert(segment.speedLimitCode);
    if (!name.empty() && (pathStreets.empty() || pathStreets.back() != name)) {
      pathStreets.push_back(name);
    }
  }
  std::vector<std::string> stateStreets;
  bool limitReported = false;
  std::vector<double> speeds;
  for (const VXFreedriveState& state : states) {
    speeds.push_back(state.speed);
    EXPECT_EQ(state.countryCode, "MC");
    if (!state.streetName.empty() &&
        (stateStreets.empty() || stateStreets.back() != state.streetName)) {
      stateStreets.push_back(state.streetName);
    }
    const auto street = limits.find(state.streetName);
    if (street != limits.end()) {
      EXPECT_TRUE(street->second.contains(std::round(state.speedLimit * 3.6)))
          << state.streetName << " " << state.speedLimit * 3.6 << " km/h";
      limitReported = limitReported || state.speedLimit > 0.0;
    }
  }
  EXPECT_EQ(stateStreets, pathStreets);
  // Of the drive's streets only Boulevard Princesse Charlotte carries a limit (50 km/h).
  EXPECT_TRUE(limitReported);
  // The drive keeps 12 m/s throughout.
  ASSERT_FALSE(speeds.empty());
  EXPECT_NEAR(*std::min_element(speeds.begin(), speeds.end()), 12.0, 1.0);
  EXPECT_NEAR(*std::max_element(speeds.begin(), speeds.end()), 12.0, 1.0);

  double pathLength = 0.0;
  for (const DrivePathSegment& segment : travel) {
    pathLength += segment.lengthMetres;
  }
  EXPECT_LE(queries, static_cast<std::size_t>(pathLength / 350.0) + 2);

  // With matching's memory freed the same drive is matched the same way again. A replay's
  // first entry is matched only when a worker step that began before the start sees no entry
  // of its own and reprocesses it, so one replay may begin one position earlier: the
  // positions from there on are the same.
  matcher.clearMemory();
  std::vector<VXMatchedPositionRecord> again;
  std::vector<VXFreedriveState> statesAgain;
  replay(matcher, again, statesAgain);
  const std::size_t common = std::min(again.size(), matched.size());
  ASSERT_LE(std::max(again.size(), matched.size()) - common, 1u);
  for (std::size_t k = 1; k <= common; ++k) {
    EXPECT_EQ(again[again.size() - k].latitude, matched[matched.size() - k].latitude) << k;
    EXPECT_EQ(again[again.size() - k].longitude, matched[matched.size() - k].longitude) << k;
  }
  matcher.shutdown();
}

}  // namespace
