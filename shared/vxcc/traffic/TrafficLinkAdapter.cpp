/*
 * Forwards map data's link calls to the traffic manager and supplies the getter that create
 * registers with map data. Each adapter holds a shared reference, so a returned link keeps its
 * manager alive.
 */
#include "shared/vxcc/traffic/TrafficLinkAdapter.h"

#include <utility>

#include "shared/vxcc/traffic/TrafficManager.h"

TrafficLinkAdapter::TrafficLinkAdapter(std::shared_ptr<TrafficManager> manager)
    : manager_(std::move(manager)) {}

void TrafficLinkAdapter::setInrixTrafficInfo(const std::vector<VXInrixTrafficInfo>& info,
                                             const TileBox& area) {
  manager_->setInrixTrafficInfo(info, area);
}

std::shared_ptr<const TileTrafficInfo> TrafficLinkAdapter::getTileTrafficInfo(uint32_t tileId,
                                                                              int /*zoom*/) {
  return manager_->getFlowTileForDisplay(tileId);
}

// Null until create has made a manager; each call wraps it in a new adapter.
std::shared_ptr<TrafficLink> publishedTrafficLink() {
  std::shared_ptr<TrafficManager> manager = TrafficManager::getInstance();
  if (!manager) {
    return nullptr;
  }
  return std::make_shared<TrafficLinkAdapter>(std::move(manager));
}
