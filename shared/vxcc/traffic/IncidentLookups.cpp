// What the engine asks of the incidents: a tile's table, an incident by id, the incidents on
// a segment and the routing copy, each with the custom source's incidents where it has them.
// Downloaded incidents win over custom ones of the same id.

#include <algorithm>
#include <mutex>
#include <utility>

#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

// A directional segment id is tile << 13 | segment index << 1 | direction.
constexpr int32_t kDirectionalKeyBits = 13;
// These are the low 13 bits of a directional id: the segment index and direction that routing
// entries are keyed by.
constexpr int32_t kDirectionalKeyMask = 0x1fff;

}  // namespace

// The lock covers only the lookup of the shared pointer. The table is copied after the lock is
// released, so the custom merge can add to the copy without changing the stored table. The answer
// is null only when the tile has neither downloaded nor custom incidents.
std::shared_ptr<IncidentTable> TrafficManager::getIncidentTile(int32_t tileId) {
  if (!isIncidentsEnabled()) {
    return nullptr;
  }
  std::shared_ptr<const IncidentTable> held;
  {
    std::lock_guard lock(incidentTilesMutex_);
    const auto found = incidentTiles_.find(tileId);
    if (found != incidentTiles_.end()) {
      held = found->second;
      touchEntry(kTrafficIncidents, tileId);
    }
  }
  std::shared_ptr<IncidentTable> table;
  if (held) {
    table = std::make_shared<IncidentTable>(*held);
  }
  return getCustomIncidentTile(tileId, std::move(table));
}

// Downloaded tiles are searched in map order, and the first tile holding the id answers. A stop
// request answers false without trying custom incidents, which are searched only when no
// downloaded tile has the id.
bool TrafficManager::getIncidentById(int32_t incidentId, Incident& incident) {
  if (!isIncidentsEnabled()) {
    return false;
  }
  {
    std::lock_guard lock(incidentTilesMutex_);
    for (const auto& [tileId, table] : incidentTiles_) {
      if (stopRequested()) {
        return false;
      }
      const auto found = table->find(incidentId);
      if (found != table->end()) {
        incident = found->second;
        touchEntry(kTrafficIncidents, tileId);
        return true;
      }
    }
  }
  return getCustomIncidentById(incidentId, incident);
}

bool TrafficManager::getIncidentsOnSegment(int32_t segmentId,
                                           std::vector<CustomRoutingItem>& items) {
  if (!isIncidentsEnabled()) {
    return false;
  }
  std::shared_ptr<const TileIncidentRoutingInfo> routing;
  {
    std::lock_guard lock(incidentRoutingMutex_);
    // The routing map is keyed by the tile part of the id. For example, 40965 = 5 << 13 | 5 gives
    // tile 5 and key 5, which is segment 2 in direction 1.
    const auto found =
        incidentRouting_.find(static_cast<uint32_t>(segmentId >> kDirectionalKeyBits));
    if (found != incidentRouting_.end()) {
      routing = found->second;
    }
  }
  const auto key = static_cast<uint16_t>(segmentId & kDirectionalKeyMask);
  std::vector<CustomRoutingItem> collected;
  if (routing) {
    for (const IncidentRoutingEntry& entry : routing->entries) {
      // An incident listed twice under the key counts once, and its first entry's delay factor is
      // the one kept.
      const bool listed = std::any_of(collected.begin(), collected.end(), [&](const auto& item) {
        return item.incidentId == entry.incidentId;
      });
      if (entry.key == key && !listed) {
        collected.push_back({entry.delayFactor, entry.incidentId});
      }
    }
  }
  // Items are ordered by incident id. Custom items are appended after them, unsorted.
  std::stable_sort(collected.begin(), collected.end(),
                   [](const auto& a, const auto& b) { return a.incidentId < b.incidentId; });
  items.insert(items.end(), collected.begin(), collected.end());
  const bool customFound = getCustomSegmentIncidents(segmentId, items);
  // Items already in the output vector before the call are kept. The answer is true when either
  // source added something.
  return !collected.empty() || customFound;
}

// Each tile's info is copied into a new object, so routing holds a snapshot that later publishes
// do not change.
void TrafficManager::copyRoutingTraffic(IncidentRoutingTiles& incidents,
                                        CustomSegmentIncidents& segmentIncidents) {
  incidents.clear();
  if (isIncidentsEnabled()) {
    std::lock_guard lock(incidentRoutingMutex_);
    for (const auto& [tileId, info] : incidentRouting_) {
      incidents.emplace(tileId, std::make_shared<const TileIncidentRoutingInfo>(*info));
    }
  }
  segmentIncidents.clear();
  if (isCustomTrafficEnabled()) {
    std::lock_guard lock(customTrafficMutex_);
    segmentIncidents = customSegmentIncidents_;
  }
}

bool TrafficManager::isCustomTrafficEnabled() {
  std::lock_guard lock(settingsMutex_);
  return customTrafficEnabled_;
}

// Takes over the downloaded copy and adds the tile's custom incidents. A new table is made only
// when there is no copy but custom incidents exist.
std::shared_ptr<IncidentTable> TrafficManager::getCustomIncidentTile(
    int32_t tileId, std::shared_ptr<IncidentTable> table) {
  if (!isCustomTrafficEnabled()) {
    return table;
  }
  std::lock_guard lock(customTrafficMutex_);
  const auto custom = customIncidents_.find(tileId);
  if (custom == customIncidents_.end()) {
    return table;
  }
  auto merged = table ? std::move(table) : std::make_shared<IncidentTable>();
  for (const Incident& incident : custom->second) {
    // emplace does nothing for an id already in the table, which is how a downloaded incident
    // keeps its place.
    merged->emplace(incident.id, incident);
  }
  return merged;
}

// Custom tiles are searched in map order, and the first incident with the id is copied out.
bool TrafficManager::getCustomIncidentById(int32_t incidentId, Incident& incident) {
  if (!isCustomTrafficEnabled()) {
    return false;
  }
  std::lock_guard lock(customTrafficMutex_);
  for (const auto& [tileId, incidents] : customIncidents_) {
    const auto found = std::find_if(incidents.begin(), incidents.end(),
                                    [&](const Incident& held) { return held.id == incidentId; });
    if (found != incidents.end()) {
      incident = *found;
      return true;
    }
  }
  return false;
}

// Splits the id into tile and key as above, then appends that key's stored items as they are.
bool TrafficManager::getCustomSegmentIncidents(int32_t segmentId,
                                               std::vector<CustomRoutingItem>& items) {
  if (!isCustomTrafficEnabled()) {
    return false;
  }
  std::lock_guard lock(customTrafficMutex_);
  const auto tile = customSegmentIncidents_.find(segmentId >> kDirectionalKeyBits);
  if (tile == customSegmentIncidents_.end()) {
    return false;
  }
  const auto segment = tile->second.find(segmentId & kDirectionalKeyMask);
  if (segment == tile->second.end()) {
    return false;
  }
  items.insert(items.end(), segment->second.begin(), segment->second.end());
  return true;
}
