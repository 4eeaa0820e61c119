#pragma once

#include <cstdint>
#include <vector>

// One incident's effect on one directed segment of a tile. `key` is segment index × 2 +
// direction (1 = start to end, 13 bits); a negative `delayFactor` closes the segment.
struct IncidentRoutingEntry {
  uint16_t key = 0;
  double delayFactor = 0.0;
  int32_t incidentId = 0;
};

// The incidents' effects on the directed segments of one tile, in the order they were made;
// a segment may have several entries. Not changed once the traffic manager holds it.
struct TileIncidentRoutingInfo {
  std::vector<IncidentRoutingEntry> entries;
};
