#include "shared/vxcc/traffic/TrafficManager.h"

// TEMPORARY bodies so that everything links while the traffic manager is being built.

void TrafficManager::setDisplayMode(int32_t) {}
void TrafficManager::setRoutingMode(int32_t) {}
int32_t TrafficManager::getDisplayMode() { return 0; }
int32_t TrafficManager::getRoutingMode() { return 0; }
bool TrafficManager::isFlowEnabled() { return false; }
bool TrafficManager::isIncidentsEnabled() { return false; }
void TrafficManager::updateZoomThresholds(const StyleCollection&, bool, bool) {}
void TrafficManager::setIncidentsZoomThreshold(float) {}
float TrafficManager::incidentsZoomThreshold() { return 11.0f; }
float TrafficManager::fc1ZoomThreshold() { return 6.0f; }
float TrafficManager::fc3ZoomThreshold() { return 11.0f; }
void TrafficManager::setCustomTraffic(int32_t) {}
void TrafficManager::setCustomRefreshRate(int32_t) {}
void TrafficManager::setCacheLimit(int32_t) {}
bool TrafficManager::updateServiceState() { return false; }

void TrafficManager::addDisplayObserver(TrafficObserver*) {}
void TrafficManager::removeDisplayObserver(TrafficObserver*) {}
void TrafficManager::forgetObserver(TrafficObserver*) {}
void TrafficManager::notifyDisplayObservers(const std::vector<uint32_t>&) {}
void TrafficManager::cleanUpDisplayObservers(const std::vector<uint32_t>&) {}
void TrafficManager::announceIncidentTiles() {}

std::shared_ptr<const TileTrafficInfo> TrafficManager::getFlowTileForRouting(uint32_t) {
  return nullptr;
}
std::shared_ptr<const TileTrafficInfo> TrafficManager::getFlowTileForDisplay(uint32_t) {
  return nullptr;
}
void TrafficManager::annotateRouteItems(std::vector<SegmentTrafficQuery>&) {}
int64_t TrafficManager::estimateCacheSize() { return 0; }
bool TrafficManager::loadTileMap() { return false; }

std::shared_ptr<IncidentTable> TrafficManager::getIncidentTile(int32_t) { return nullptr; }
bool TrafficManager::getIncidentById(int32_t, Incident&) { return false; }
bool TrafficManager::getIncidentsOnSegment(int32_t, std::vector<CustomRoutingItem>&) {
  return false;
}
void TrafficManager::copyRoutingTraffic(IncidentRoutingTiles& incidents,
                                        CustomSegmentIncidents& segmentIncidents) {
  incidents.clear();
  segmentIncidents.clear();
}
int32_t TrafficManager::downloadIncidentTile(const TrafficTileEntry&) { return 4; }
void TrafficManager::publishIncidentTile(int32_t, std::shared_ptr<const IncidentTable>) {}
void TrafficManager::evictIncidentTile(int32_t) {}

int32_t TrafficManager::downloadFlowTile(const TrafficTileEntry&, std::vector<uint32_t>&,
                                         int32_t&) {
  return 4;
}
bool TrafficManager::buildTileUrl(const TrafficTileEntry&, std::string&) { return false; }
void TrafficManager::mergeFlowRecords(const std::vector<TrafficSegmentRecord>&,
                                      std::vector<uint32_t>&) {}

void TrafficManager::requestTrafficForDisplay(int32_t, int32_t, int32_t, int32_t, float) {}
void TrafficManager::requestTrafficForNavigation(double, double) {}
void TrafficManager::clearTrafficRequestDisplay() {}
void TrafficManager::clearTrafficRequestNavigation() {}
void TrafficManager::updateRequestedTiles() {}
void TrafficManager::addToDq(TrafficTileEntry) {}
void TrafficManager::removeFromDq(const TrafficTileEntry&) {}

void TrafficManager::downloadProducer() {}
void TrafficManager::downloadConsumer() {}
void TrafficManager::cacheCleaner() {}
void TrafficManager::customTrafficLoop() {}
int32_t TrafficManager::downloadTile(const TrafficTileEntry&, std::vector<uint32_t>&) {
  return 4;
}
void TrafficManager::cleanUpCache() {}
void TrafficManager::evictTile(const TrafficTileEntry&) {}
void TrafficManager::startDownloadThreads() {}
void TrafficManager::startCustomRefresher() {}

void TrafficManager::setInrixTrafficInfo(const std::vector<VXInrixTrafficInfo>&,
                                         const TileBox&) {}
void TrafficManager::dictionaryFileStored() {}
void TrafficManager::dumpTraffic(const std::string&) {}
void TrafficManager::importTraffic(const std::string&) {}
bool TrafficManager::validateInput(int32_t, int64_t) { return false; }
void TrafficManager::convertProviderTraffic(const TrafficTileEntry&, std::vector<uint32_t>&) {}
int32_t TrafficManager::fetchCustomTraffic(std::vector<uint32_t>&) { return 4; }

std::shared_ptr<const TileTrafficInfo> TrafficManager::lookupFlowTile(uint32_t) { return nullptr; }
std::shared_ptr<const TileTrafficInfo> TrafficManager::mergeCustomFlow(
    uint32_t, std::shared_ptr<const TileTrafficInfo> tile) {
  return tile;
}
int32_t TrafficManager::lookupTileMap(int32_t) { return -1; }
void TrafficManager::touchEntry(int32_t, int32_t) {}
