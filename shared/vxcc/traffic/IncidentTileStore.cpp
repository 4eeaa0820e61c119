// The incident stores: each incident tile's table, the routing entries it made per affected
// tile, and their merge per affected tile that lookups and routing read.

#include <algorithm>
#include <mutex>
#include <utility>

#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

void appendAffectedTiles(const IncidentRoutingByTile& routing, std::vector<int32_t>& tiles) {
  for (const auto& [tile, entries] : routing) {
    tiles.push_back(tile);
  }
}

}  // namespace

void TrafficManager::publishIncidentTile(int32_t tileId, IncidentTileContent content) {
  if (!content.table) {
    content.table = std::make_shared<const IncidentTable>();
  }
  {
    std::lock_guard lock(incidentTilesMutex_);
    incidentTiles_[tileId] = std::move(content.table);
  }
  if (stopRequested()) {
    return;
  }
  std::lock_guard lock(incidentRoutingMutex_);
  // A tile's answer replaces only the entries its previous answer made: other incident
  // tiles' entries for the same affected tiles keep counting.
  std::vector<int32_t> affected;
  const auto previous = incidentRoutingBySource_.find(tileId);
  if (previous != incidentRoutingBySource_.end()) {
    appendAffectedTiles(previous->second, affected);
    incidentRoutingBySource_.erase(previous);
  }
  appendAffectedTiles(content.routing, affected);
  if (!content.routing.empty()) {
    incidentRoutingBySource_.emplace(tileId, std::move(content.routing));
  }
  std::sort(affected.begin(), affected.end());
  affected.erase(std::unique(affected.begin(), affected.end()), affected.end());
  mergeIncidentRouting(affected);
}

void TrafficManager::evictIncidentTile(int32_t tileId) {
  {
    std::lock_guard lock(incidentTilesMutex_);
    incidentTiles_.erase(tileId);
  }
  std::lock_guard lock(incidentRoutingMutex_);
  const auto made = incidentRoutingBySource_.find(tileId);
  if (made == incidentRoutingBySource_.end()) {
    return;
  }
  std::vector<int32_t> affected;
  appendAffectedTiles(made->second, affected);
  incidentRoutingBySource_.erase(made);
  mergeIncidentRouting(affected);
}

void TrafficManager::mergeIncidentRouting(const std::vector<int32_t>& tiles) {
  for (const int32_t tile : tiles) {
    auto merged = std::make_shared<TileIncidentRoutingInfo>();
    for (const auto& [source, routing] : incidentRoutingBySource_) {
      const auto entries = routing.find(tile);
      if (entries != routing.end()) {
        merged->entries.insert(merged->entries.end(), entries->second.begin(),
                               entries->second.end());
      }
    }
    const auto key = static_cast<uint32_t>(tile);
    if (merged->entries.empty()) {
      incidentRouting_.erase(key);
    } else {
      incidentRouting_[key] = std::move(merged);
    }
  }
}
