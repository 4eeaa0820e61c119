#pragma once

#include <cstdint>
#include <string>

#include "shared/vxcc/traffic/TrafficTileEntry.h"

// The tile part of a traffic request address, "version/tile/level/timestamp/": level 1 for
// major roads' flow, 3 for minor roads' flow, 0 for incidents. False, `path` untouched,
// without a loaded map version (0).
bool trafficTilePath(const TrafficTileEntry& request, uint32_t mapVersion, std::string& path);
