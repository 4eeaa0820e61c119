#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/drivegen/RoadGraph.h"
#include "tools/drivegen/ShortestPath.h"

class CompiledMapTiles;

// What a drive passes, as the tool prints it.
struct DriveSummary {
  std::size_t segments = 0;
  double lengthMetres = 0.0;
  std::size_t fixes = 0;
  // The named streets in path order, each once per run of segments bearing its name.
  std::vector<std::string> streets;
  // The metres driven through each run of tunnel segments, in path order.
  std::vector<double> tunnels;
};

// Street names come from the segments' text buckets (a segment's name, else its road
// number). False with `error` set when a bucket cannot be read.
bool summariseDrive(const CompiledMapTiles& tiles, const RoadGraph& graph,
                    const std::vector<PathStretch>& path, std::size_t fixes, DriveSummary& summary,
                    std::string& error);

void printDriveSummary(const DriveSummary& summary, FILE* out);
