#pragma once

#include <vector>

#include "shared/vxcc/traffic/Incident.h"
#include "tools/mapc/traffic/TrafficRoads.h"
#include "tools/trafficdata/CustomTrafficFileWriter.h"

namespace mapc {

// What the custom traffic file holds: flow lines on the first four drivable segments of
// the map (forward, buckets 1 to 4 at 20, 40, 60 and 80 km/h), a closure of both
// directions of the first two-way drivable segment of road level 4, and a delay of 6
// minutes over 1 km on the first drivable segment of road level 3.
struct CustomTrafficSample {
  std::vector<CustomFlowLine> flows;
  std::vector<Incident> incidents;
};

CustomTrafficSample customTrafficSample(const TrafficRoads& roads);

}  // namespace mapc
