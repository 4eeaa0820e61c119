#include "shared/vxcc/traffic/TrafficManager.h"

// TEMPORARY bodies so that everything links while the traffic manager is being built.

int32_t TrafficManager::downloadIncidentTile(const TrafficTileEntry&) { return 4; }

int32_t TrafficManager::downloadFlowTile(const TrafficTileEntry&, std::vector<uint32_t>&,
                                         int32_t&) {
  return 4;
}
bool TrafficManager::buildTileUrl(const TrafficTileEntry&, std::string&) { return false; }
void TrafficManager::mergeFlowRecords(const std::vector<TrafficSegmentRecord>&,
                                      std::vector<uint32_t>&) {}

void TrafficManager::dumpTraffic(const std::string&) {}
void TrafficManager::importTraffic(const std::string&) {}
int32_t TrafficManager::fetchCustomTraffic(std::vector<uint32_t>&) { return 4; }

