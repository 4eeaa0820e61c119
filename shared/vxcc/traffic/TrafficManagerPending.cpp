#include "shared/vxcc/traffic/TrafficManager.h"

// TEMPORARY bodies so that everything links while the traffic manager is being built.

int32_t TrafficManager::downloadIncidentTile(const TrafficTileEntry&) { return 4; }


