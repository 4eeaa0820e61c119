#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "shared/vxcc/traffic/Incident.h"
#include "shared/vxcc/traffic/TileIncidentRoutingInfo.h"

// The routing entries one incident tile made, per affected tile.
using IncidentRoutingByTile = std::map<int32_t, std::vector<IncidentRoutingEntry>>;

// An incident tile ready to be published: its incidents by id and the routing entries they
// make, which can lie in other tiles.
struct IncidentTileContent {
  std::shared_ptr<const IncidentTable> table;
  IncidentRoutingByTile routing;
  // Segments whose index does not fit a routing key; they make no entry.
  int32_t unroutableSegments = 0;
};

// Marks each incident closed when its open code is 0, gives it its delay factor, files it
// under `tileId` (a later incident of an id replaces the earlier one) and makes one routing
// entry per segment, in order, also for incidents whose id a later one takes over.
IncidentTileContent buildIncidentTile(int32_t tileId, std::vector<Incident> incidents);
