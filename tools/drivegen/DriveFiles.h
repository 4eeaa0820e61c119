#pragma once

#include <string>
#include <vector>

#include "tools/drivegen/DriveFixes.h"
#include "tools/drivegen/RoadGraph.h"
#include "tools/drivegen/ShortestPath.h"

// Writes a drive's files: PREFIX.log (the reported fixes as the engine's position log),
// PREFIX.truth.log (the true fixes, same format), PREFIX.gpx (the reported fixes through the
// engine's GPX log) and PREFIX.path (one line per stretch: tile id, segment index, 1 forward
// or 0 backward, the segment's length in metres). False with `error` naming the file that
// could not be written.
bool writeDriveFiles(const std::string& prefix, const RoadGraph& graph,
                     const std::vector<PathStretch>& path, const DriveFixes& fixes,
                     std::string& error);
