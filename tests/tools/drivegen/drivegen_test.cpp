/*
 * Runs the drivegen tool as a child process and checks its drives over the compiled Monaco map
 * found through YPK_DATA_DIR. The checks cover byte-identical reruns of the build's drives,
 * connected paths that respect one-way roads, the detour's overlap with the harbour drive, fix
 * noise bounds, fixes held in the tunnel, and the refusal of bad arguments. MonacoRoads loads the
 * road tiles once per test into a map keyed by tile id and segment index, so each ".path" entry
 * can be resolved to its geometry and attributes. runDrivegen forces TZ=UTC and captures the exit
 * status and both output streams through scratch files.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/records/PositionLogger.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/support/DriveRoute.h"
#include "tools/maptiles/CompiledMapTiles.h"

namespace {

// name is the prefix drivePrefix turns into the build's output files; arguments come from the
// build's drive macros.
struct Drive {
  const char* name;
  const char* arguments;
};

// Order matters: tests index [0] as harbour, [1] as detour and [2] as tunnel.
constexpr Drive kDrives[] = {
    {"harbour", YPK_DRIVE_HARBOUR}, {"detour", YPK_DRIVE_DETOUR}, {"tunnel", YPK_DRIVE_TUNNEL}};
// Each drive writes these four files next to its prefix.
constexpr const char* kOutputs[] = {".log", ".truth.log", ".path", ".gpx"};
// The drives' position noise, σ in metres (drivegen's default).
constexpr double kNoiseSigma = 4.0;
// Accuracy every fix off the tunnel reports.
constexpr double kReportedAccuracy = 8.0;
// Accuracy marking a fix held in the tunnel; such fixes repeat an earlier position, so the noise
// check skips them.
constexpr double kHeldAccuracy = 250.0;

// An empty result means the variable is unset; MonacoDrives fails its tests in SetUp then.
std::string dataFolder() {
  const char* data = std::getenv("YPK_DATA_DIR");
  return data != nullptr ? data : "";
}

struct DrivegenRun {
  // Stays -1 when the child did not exit normally, for example when killed by a signal.
  int status = -1;
  std::string out;
  std::string err;
};

// drivegen with the arguments, its time texts in UTC as the build writes them.
DrivegenRun runDrivegen(const ScratchFolder& scratch, const std::string& arguments) {
  // The child started by std::system inherits this environment, so its time texts match the
  // build's UTC ones.
  setenv("TZ", "UTC", 1);
  const std::string command = std::string(YPK_DRIVEGEN) + " " + arguments + " >" +
                              (scratch / "stdout") + " 2>" + (scratch / "stderr");
  const int status = std::system(command.c_str());
  DrivegenRun run;
  // WIFEXITED/WEXITSTATUS decode the wait status; a shell that could not run the tool still yields
  // its own exit code here.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = readWholeFile(scratch / "stdout");
  run.err = readWholeFile(scratch / "stderr");
  return run;
}

// Every segment of the compiled Monaco roads as the matcher's candidate builder describes
// it, by tile id and segment index.
class MonacoRoads {
 public:
  // On any open or read failure a nonfatal failure is recorded and the map stays empty, so every
  // later find returns null and the callers' ASSERT_NE stops the test.
  MonacoRoads() {
    CompiledMapTiles tiles;
    std::string error;
    std::vector<CompiledMapTiles::Tile<RoadTile>> roads;
    if (!tiles.open(dataFolder() + "/maps", error) ||
        !tiles.roads(CompiledMapTiles::kWorld, 5, roads, error)) {
      ADD_FAILURE() << error;
      return;
    }
    for (const auto& tile : roads) {
      std::vector<SegmentForMatching> found;
      tile.decoded->collectSegmentsForMatching(tiles.attributes(), static_cast<int32_t>(tile.id),
                                               tile.decoded->box.x0, tile.decoded->box.y0,
                                               std::numeric_limits<float>::infinity(), found);
      for (SegmentForMatching& segment : found) {
        // Keys are (tileId, segmentIndex); a later segment with the same key replaces an earlier
        // one.
        segments_[{segment.tileId, segment.segmentIndex}] = std::move(segment);
      }
    }
  }

  // Returns null when the path names a segment absent from the loaded tiles.
  const SegmentForMatching* find(const DrivePathSegment& entry) const {
    const auto found = segments_.find({entry.tileId, entry.segmentIndex});
    return found != segments_.end() ? &found->second : nullptr;
  }

 private:
  std::map<std::pair<int32_t, int32_t>, SegmentForMatching> segments_;
};

// Metres from a position to a segment's polyline.
double metresToSegment(const GpsPosition& position, const SegmentForMatching& segment) {
  // Both the position and the points are in Mercator; for each piece t is the clamped projection
  // of p onto it, so the nearest point is on the piece. Example: piece (0,0)–(10,0) and p (15,3)
  // give t 1.5, clamped to 1, so the distance is to (10,0). A zero-length piece uses its start
  // point. With fewer than two points the result stays at double max.
  const vec2<double> p = gpsToMercator(position.longitude, position.latitude);
  double best = std::numeric_limits<double>::max();
  for (std::size_t k = 0; k + 1 < segment.points.size(); ++k) {
    const double ax = segment.points[k].x;
    const double ay = segment.points[k].y;
    const double dx = segment.points[k + 1].x - ax;
    const double dy = segment.points[k + 1].y - ay;
    const double squared = dx * dx + dy * dy;
    const double t =
        squared > 0.0 ? std::clamp(((p.x - ax) * dx + (p.y - ay) * dy) / squared, 0.0, 1.0) : 0.0;
    best = std::min(best, greatCircleMetres(p.x, p.y, ax + t * dx, ay + t * dy));
  }
  return best;
}

class MonacoDrives : public ::testing::Test {
 protected:
  // An assertion in SetUp ends the test before its body runs.
  void SetUp() override { ASSERT_FALSE(dataFolder().empty()) << "YPK_DATA_DIR is not set"; }
};

// The build's drives and a second run of the same arguments are the same bytes, and each
// run prints what its path passes.
TEST_F(MonacoDrives, SecondRunWritesTheSameBytes) {
  // Each drive is regenerated into its own scratch folder and compared byte for byte with the
  // build's files.
  for (const Drive& drive : kDrives) {
    ScratchFolder scratch;
    const DrivegenRun run =
        runDrivegen(scratch, "--map " + dataFolder() + "/maps --out " + (scratch / drive.name) +
                                 " " + drive.arguments);
    ASSERT_EQ(run.status, 0) << drive.name << ": " << run.err;
    for (const char* output : kOutputs) {
      const std::string built = readWholeFile(drivePrefix(drive.name) + output);
      EXPECT_FALSE(built.empty()) << drive.name << output;
      EXPECT_TRUE(built == readWholeFile(scratch / (drive.name + std::string(output))))
          << drive.name << output;
    }
    EXPECT_NE(run.out.find("segments: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("length: "), std::string::npos) << run.out;
    // Only the tunnel drive passes a tunnel, so it expects its own street list and a "tunnels: 1
    // (" line; the others expect exactly "tunnels: 0".
    const bool tunnel = std::string(drive.name) == "tunnel";
    EXPECT_NE(
        run.out.find(tunnel ? "streets: Moyenne Corniche, Bretelle de Monaco, Tunnel de Monaco"
                            : "streets: Avenue du Port, Boulevard Albert 1er, Rond-Point "
                              "Sainte-Dévote, Avenue d'Ostende"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(tunnel ? "tunnels: 1 (" : "tunnels: 0\n"), std::string::npos) << run.out;
  }
}

// Consecutive segments share an end node, and no segment is driven against its one-way.
TEST_F(MonacoDrives, PathsAreConnectedCarRoadsDrivenTheirWay) {
  const MonacoRoads roads;
  for (const Drive& drive : kDrives) {
    std::vector<DrivePathSegment> path;
    std::string error;
    ASSERT_TRUE(readDrivePath(drivePrefix(drive.name) + ".path", path, error)) << error;
    ASSERT_GE(path.size(), 2u) << drive.name;
    // A forward entry enters at nodeA and leaves at nodeB, and a backward one is the reverse;
    // previousExit holds the node the previous entry left by.
    uint64_t previousExit = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
      const SegmentForMatching* segment = roads.find(path[i]);
      ASSERT_NE(segment, nullptr) << drive.name << " entry " << i;
      EXPECT_TRUE(segment->carAllowed) << drive.name << " entry " << i;
      // A one-way segment may only be driven forward.
      EXPECT_TRUE(path[i].forward || !segment->oneWay) << drive.name << " entry " << i;
      const uint64_t entry = path[i].forward ? segment->nodeA : segment->nodeB;
      if (i > 0) {
        EXPECT_EQ(entry, previousExit) << drive.name << " entry " << i;
      }
      previousExit = path[i].forward ? segment->nodeB : segment->nodeA;
    }
  }
}

// The detour drives the harbour drive's path to a junction about halfway along it, then
// leaves it.
TEST_F(MonacoDrives, DetourLeavesTheHarbourPathAboutHalfway) {
  std::vector<DrivePathSegment> harbour;
  std::vector<DrivePathSegment> detour;
  std::string error;
  ASSERT_TRUE(readDrivePath(drivePrefix(kDrives[0].name) + ".path", harbour, error)) << error;
  ASSERT_TRUE(readDrivePath(drivePrefix(kDrives[1].name) + ".path", detour, error)) << error;
  double harbourLength = 0.0;
  for (const DrivePathSegment& entry : harbour) {
    harbourLength += entry.lengthMetres;
  }
  // Direction counts too, so the same segment driven the other way ends the shared stretch.
  const auto sameSegment = [](const DrivePathSegment& a, const DrivePathSegment& b) {
    return a.tileId == b.tileId && a.segmentIndex == b.segmentIndex && a.forward == b.forward;
  };
  double shared = 0.0;
  // Stops at the first differing entry, so shared is the length of the common prefix only.
  for (std::size_t i = 0;
       i < harbour.size() && i < detour.size() && sameSegment(harbour[i], detour[i]); ++i) {
    shared += harbour[i].lengthMetres;
  }
  // With a 2000 m harbour path the shared prefix must lie strictly between 700 m and 1300 m.
  EXPECT_GT(shared, 0.35 * harbourLength);
  EXPECT_LT(shared, 0.65 * harbourLength);
}

// Every fix that is not held lies within 5σ of its true position, at the same time.
TEST_F(MonacoDrives, FixesLieWithinFiveSigmaOfTheTruth) {
  for (const Drive& drive : kDrives) {
    std::vector<GpsPosition> fixes;
    std::vector<GpsPosition> truth;
    std::string error;
    ASSERT_TRUE(readDriveLog(drivePrefix(drive.name) + ".log", fixes, error)) << error;
    ASSERT_TRUE(readDriveLog(drivePrefix(drive.name) + ".truth.log", truth, error)) << error;
    ASSERT_GT(fixes.size(), 100u) << drive.name;
    ASSERT_EQ(fixes.size(), truth.size()) << drive.name;
    // Fixes and truth pair up by index; truth positions carry accuracy 0.
    for (std::size_t i = 0; i < fixes.size(); ++i) {
      EXPECT_EQ(fixes[i].time, truth[i].time) << drive.name << " fix " << i;
      EXPECT_EQ(truth[i].accuracy, 0.0) << drive.name << " fix " << i;
      if (fixes[i].accuracy == kHeldAccuracy) {
        continue;
      }
      EXPECT_EQ(fixes[i].accuracy, kReportedAccuracy) << drive.name << " fix " << i;
      // 5 × 4 m, so a reported fix may lie at most 20 m from its true position.
      EXPECT_LE(positionDistanceMetres(fixes[i], truth[i]), 5 * kNoiseSigma)
          << drive.name << " fix " << i;
    }
  }
}

// While the true position lies on a tunnel segment of the path, the tunnel drive repeats the
// last fix before the tunnel with accuracy 250 and no course or speed; off the tunnel it
// reports as usual. Positions on a node between the two count as either.
TEST_F(MonacoDrives, TunnelDriveHoldsItsFixesInTheTunnel) {
  const MonacoRoads roads;
  const Drive& drive = kDrives[2];
  std::vector<DrivePathSegment> entries;
  std::vector<GpsPosition> fixes;
  std::vector<GpsPosition> truth;
  std::string error;
  ASSERT_TRUE(readDrivePath(drivePrefix(drive.name) + ".path", entries, error)) << error;
  ASSERT_TRUE(readDriveLog(drivePrefix(drive.name) + ".log", fixes, error)) << error;
  ASSERT_TRUE(readDriveLog(drivePrefix(drive.name) + ".truth.log", truth, error)) << error;
  std::vector<const SegmentForMatching*> path;
  for (const DrivePathSegment& entry : entries) {
    path.push_back(roads.find(entry));
    ASSERT_NE(path.back(), nullptr);
  }
  ASSERT_EQ(fixes.size(), truth.size());
  // A true position within half a metre of a path segment counts as lying on it.
  constexpr double kOnSegmentMetres = 0.5;
  int held = 0;
  int notHeld = 0;
  const GpsPosition* lastReported = nullptr;
  for (std::size_t i = 0; i < truth.size(); ++i) {
    bool onTunnel = false;
    bool onOpenRoad = false;
    // At a node joining a tunnel segment and an open one both flags become true, and neither
    // branch below checks that fix.
    for (const SegmentForMatching* segment : path) {
      if (metresToSegment(truth[i], *segment) <= kOnSegmentMetres) {
        (segment->inTunnel ? onTunnel : onOpenRoad) = true;
      }
    }
    ASSERT_TRUE(onTunnel || onOpenRoad) << "fix " << i << " lies off the path";
    if (onTunnel && !onOpenRoad) {
      // A held fix repeats the last reported one, so at least one fix must have been reported
      // before the tunnel.
      ASSERT_NE(lastReported, nullptr) << "fix " << i;
      EXPECT_EQ(fixes[i].accuracy, kHeldAccuracy) << "fix " << i;
      EXPECT_EQ(fixes[i].course, -1.0) << "fix " << i;
      EXPECT_EQ(fixes[i].speed, -1.0) << "fix " << i;
      EXPECT_EQ(fixes[i].latitude, lastReported->latitude) << "fix " << i;
      EXPECT_EQ(fixes[i].longitude, lastReported->longitude) << "fix " << i;
      ++held;
    } else if (onOpenRoad && !onTunnel) {
      EXPECT_EQ(fixes[i].accuracy, kReportedAccuracy) << "fix " << i;
      ++notHeld;
    }
    // Any fix not marked held, including one on a boundary node, becomes the position later held
    // fixes must repeat.
    if (fixes[i].accuracy != kHeldAccuracy) {
      lastReported = &fixes[i];
    }
  }
  // 1595 m of tunnel and 600 m of open road at 12 m/s.
  EXPECT_GE(held, 130);
  // The bounds sit a little under 1595 / 12 ≈ 133 and 600 / 12 = 50.
  EXPECT_GE(notHeld, 45);
}

// A log line written by hand in the position log's format reads back to its values, its
// place recomputed from them.
TEST(PositionLogLine, HandWrittenLineReadsBackToItsValues) {
  ScratchFolder scratch;
  // Fields in order are latitude and longitude, course, speed, accuracy, time and time text, as
  // the expectations below check.
  writeWholeFile(scratch / "hand.log",
                 "43.737512 7.421034, 93.500000, 12.250000, 8.000000, 1428926400000000, "
                 "13.04.2015 12:00:00\n");
  PositionLogger log(scratch / "hand.log", BaseLogger::Read);
  ASSERT_TRUE(log.open());
  GpsPosition position;
  ASSERT_TRUE(log.readPosition(position));
  EXPECT_EQ(position.latitude, 43.737512);
  EXPECT_EQ(position.longitude, 7.421034);
  EXPECT_EQ(position.course, 93.5);
  EXPECT_EQ(position.speed, 12.25);
  EXPECT_EQ(position.accuracy, 8.0);
  EXPECT_EQ(position.time, 1428926400000000);
  // Comparing with a position built from the same values shows that x, y and timeText are
  // recomputed from the values rather than taken from the line.
  const GpsPosition expected(43.737512, 7.421034, 93.5, 12.25, 8.0, 1428926400000000);
  EXPECT_EQ(position.x, expected.x);
  EXPECT_EQ(position.y, expected.y);
  EXPECT_EQ(position.timeText, expected.timeText);
  // The file holds one line, so a second read fails.
  EXPECT_FALSE(log.readPosition(position));
}

// Bad arguments end with 2 before anything is written, naming what is wrong.
TEST(DrivegenArguments, BadArgumentsExitTwoNamingThem) {
  // The map location comes from YPK_DATA_DIR; when it is unset, cases past the first fail on the
  // map rather than on the option they name.
  const std::string map = "--map " + dataFolder() + "/maps";
  const std::string ends = " --from 7.41920,43.73245 --to 7.41850,43.73620";
  const struct {
    std::string arguments;
    const char* named;
  } cases[] = {
      {"", "missing --map"},
      {map + " --from 7.41920,43.73245 --to 7.41850,43.73620", "missing --out"},
      {map + " --out OUT --to 7.41850,43.73620", "missing --from"},
      {map + " --out OUT" + ends + " --fast 1", "unknown option --fast"},
      {map + " --out OUT" + ends + " --speed", "missing value after --speed"},
      {map + " --out OUT --from 7.41920 --to 7.41850,43.73620", "--from"},
      {map + " --out OUT --from 7.41920,43.73245x --to 7.41850,43.73620", "--from"},
      {map + " --out OUT --from 7.41920,91 --to 7.41850,43.73620", "--from"},
      {map + " --out OUT --from nan,43.73245 --to 7.41850,43.73620", "--from"},
      {map + " --out OUT --from 7.41920,43.73245 --to 7.41850,inf", "--to"},
      {map + " --out OUT" + ends + " --via 7.42,", "--via"},
      {map + " --out OUT" + ends + " --from 7.41920,43.73245", "--from given twice"},
      {map + " --out OUT" + ends + " --speed 0", "--speed"},
      {map + " --out OUT" + ends + " --speed -12", "--speed"},
      {map + " --out OUT" + ends + " --speed 1e300", "--speed"},
      {map + " --out OUT" + ends + " --interval 0", "--interval"},
      {map + " --out OUT" + ends + " --noise -1", "--noise"},
      {map + " --out OUT" + ends + " --seed -1", "--seed"},
      {map + " --out OUT" + ends + " --seed 1.5", "--seed"},
      {map + " --out OUT" + ends + " --start-time -1", "--start-time"},
      {map + " --out OUT" + ends + " --start-time 99999999999999999999", "--start-time"},
      {map + " --out OUT" + ends + " --tunnel-fixes drop", "--tunnel-fixes"},
      {"--map /nonexistent --out OUT" + ends, "--map"},
      // At sea, 2 km south of the harbour.
      {map + " --out OUT --from 7.42,43.715 --to 7.41850,43.73620", "--from"},
      {map + " --out OUT --from 7.41920,43.73245 --to 7.41920,43.73245", "no length"},
      // The motorway leaves the map: nothing leads back.
      {map + " --out OUT" + ends + " --via 7.376474,43.745264",
       "--to cannot be reached from --via 1"},
      // 20 km, to Tunnel de Monaco and back twice, a centimetre a fix.
      {map + " --out OUT" + ends +
           " --via 7.390411,43.732668 --via 7.41920,43.73245 --via 7.390411,43.732668"
           " --speed 0.1 --interval 0.1",
       "more than a million fixes"},
  };
  // Each case runs in its own scratch folder so a stray drive.log from one case cannot show up in
  // another.
  for (const auto& c : cases) {
    ScratchFolder scratch;
    std::string arguments = c.arguments;
    const std::size_t out = arguments.find("OUT");
    if (out != std::string::npos) {
      // "OUT" becomes a scratch path, so the check for drive.log below looks exactly where the
      // tool would write.
      arguments.replace(out, 3, scratch / "drive");
    }
    const DrivegenRun run = runDrivegen(scratch, arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << c.arguments << ": " << run.err;
    // Each refusal also prints the usage text on stderr.
    EXPECT_NE(run.err.find("usage: drivegen"), std::string::npos) << c.arguments;
    EXPECT_FALSE(std::filesystem::exists(scratch / "drive.log")) << c.arguments;
  }
}

}  // namespace
