#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/traffic/Incident.h"
#include "tools/mapc/osm/MapFeatures.h"
#include "tools/mapc/traffic/TrafficRoads.h"

namespace mapc {

// The primary road stretch that situation "b" closes: the segments of one element.
struct ClosedStretch {
  int32_t tileId = 0;
  int32_t elementIndex = 0;
  std::string name;
  // Indices into TrafficRoads::segments, in element order.
  std::vector<std::size_t> segments;
};

// The incidents of the traffic service and the stretch they are built around.
struct TrafficIncidents {
  ClosedStretch closedStretch;
  // Road works, then the closure, then the accident; `tileId` is the incident tile that
  // carries each: the tile of its first segment.
  std::vector<Incident> incidents;
};

// Chooses the closed stretch (the longest named two-way primary element with two segments
// or more) and builds one road-works incident per highway=construction way of the extract
// on the drivable segment nearest its middle node, the closure on the closed stretch and
// an accident on the longest other named primary road. False with `error` set when the map
// lacks such roads.
bool buildTrafficIncidents(const TrafficRoads& roads, const MapFeatures& features,
                           TrafficIncidents& incidents, std::string& error);

}  // namespace mapc
