// drivegen --map VERSION_FOLDER --out PREFIX --from LON,LAT [--via LON,LAT]... --to LON,LAT
//          [--speed 12] [--interval 1] [--noise 4] [--seed 1] [--start-time US]
//          [--tunnel-fixes hold]
//
// Drives along the compiled map's car roads, since no real trace of them exists: each given
// point is snapped to its nearest car segment, the points are joined by the shortest path
// by length obeying one-way, and the path is walked at the speed, one fix per interval, from
// a fixed start time. The output depends only on the map and the arguments (and the time
// zone of the logs' time texts). Bad arguments exit with 2, naming them (a folder holding no
// compiled map is a bad --map); damaged tiles or files that cannot be written exit with 1.

#include <cstdio>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "tools/drivegen/DriveArguments.h"
#include "tools/drivegen/DriveFiles.h"
#include "tools/drivegen/DriveFixes.h"
#include "tools/drivegen/DriveSummary.h"
#include "tools/drivegen/DriveWalk.h"
#include "tools/drivegen/RoadGraph.h"
#include "tools/drivegen/ShortestPath.h"
#include "tools/maptiles/CompiledMapTiles.h"

namespace {

// A given point farther from every car road is a mistake, not a place to start driving.
constexpr double kMaxSnapMetres = 200.0;
// Bounds the memory a slow drive with short intervals takes.
constexpr double kMaxFixes = 1e6;

int badArguments(const std::string& problem) {
  std::fprintf(stderr, "drivegen: %s\n%s", problem.c_str(), driveUsage());
  return 2;
}

int failure(const std::string& problem) {
  std::fprintf(stderr, "drivegen: %s\n", problem.c_str());
  return 1;
}

// The option that gave the stop.
std::string stopOption(std::size_t stop, std::size_t stops) {
  return stop == 0 ? "--from" : stop + 1 == stops ? "--to" : "--via " + std::to_string(stop);
}

}  // namespace

int main(int argc, char** argv) {
  DriveArguments drive;
  std::string problem;
  if (!parseDriveArguments(std::vector<std::string>(argv + 1, argv + argc), drive, problem)) {
    return badArguments(problem);
  }
  CompiledMapTiles tiles;
  if (!tiles.open(drive.mapFolder, problem)) {
    return badArguments("bad value for --map: " + problem);
  }
  RoadGraph graph;
  if (!graph.load(tiles, problem)) {
    return failure(problem);
  }
  std::vector<RoadPoint> stops;
  for (std::size_t i = 0; i < drive.stops.size(); ++i) {
    const vec2<double> at = gpsToMercator(drive.stops[i].longitude, drive.stops[i].latitude);
    RoadPoint point;
    if (!graph.nearestPoint(at.x, at.y, point) || point.distance > kMaxSnapMetres) {
      return badArguments(stopOption(i, drive.stops.size()) + " lies more than " +
                          std::to_string(static_cast<int>(kMaxSnapMetres)) +
                          " m from every car road");
    }
    stops.push_back(point);
  }
  std::vector<PathStretch> path;
  std::size_t unreachable = 0;
  if (!shortestPath(graph, stops, path, unreachable)) {
    return badArguments(stopOption(unreachable, stops.size()) + " cannot be reached from " +
                        stopOption(unreachable - 1, stops.size()) + " by car");
  }
  if (pathLength(path) <= 0.0) {
    return badArguments("the points give a drive of no length");
  }
  if (pathLength(path) / (drive.speed * drive.interval) > kMaxFixes) {
    return badArguments("--speed and --interval give more than a million fixes");
  }
  const std::vector<DriveSample> samples =
      walkPath(graph, path, drive.speed, drive.interval, drive.startTime);
  const DriveFixes fixes = makeDriveFixes(samples, drive);
  DriveSummary summary;
  if (!writeDriveFiles(drive.outPrefix, graph, path, fixes, problem) ||
      !summariseDrive(tiles, graph, path, samples.size(), summary, problem)) {
    return failure(problem);
  }
  printDriveSummary(summary, stdout);
  return 0;
}
