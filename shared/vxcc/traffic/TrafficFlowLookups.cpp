/*
 * Serves flow tiles to routing and display, annotates route queries with segment traffic, builds
 * the road-tile-to-carrier map and estimates the cache's byte size. A lookup reads its switches
 * under settingsMutex_, then holds flowTilesMutex_ while it may take knownTilesMutex_ and
 * customTrafficMutex_ in turn. Until loadTileMap fills tileMap_, lookups refresh no known-tile
 * entry.
 */
#include <algorithm>
#include <cstddef>
#include <map>
#include <mutex>
#include <numeric>
#include <utility>
#include <vector>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/access/SegmentTrafficQuery.h"
#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

// The tile map covers every road tile of the world; the level filter lets all levels in.
constexpr TileBox kWholeWorld{0, 0, 1 << 25, 1 << 25};
constexpr int32_t kEveryLevel = 1000000;

// Byte counts of the budget's estimate.
constexpr int64_t kFlowEntryBytes = 5;
constexpr int64_t kSplitPointBytes = 2;
constexpr int64_t kFlowTileBytes = 32;
constexpr int64_t kRoutingEntryBytes = 14;
constexpr int64_t kRoutingTileBytes = 20;
constexpr int64_t kIncidentBytes = 136;

}  // namespace

// Routing and display share one lookup, so both refresh the carrier's last-use time.
std::shared_ptr<const TileTrafficInfo> TrafficManager::getFlowTileForRouting(uint32_t tileId) {
  return lookupFlowTile(tileId);
}

std::shared_ptr<const TileTrafficInfo> TrafficManager::getFlowTileForDisplay(uint32_t tileId) {
  return lookupFlowTile(tileId);
}

// Null while flow is off; else the stored tile, merged with custom flow when that is on. With
// custom traffic on, each call stores a fresh merge over the previous one.
std::shared_ptr<const TileTrafficInfo> TrafficManager::lookupFlowTile(uint32_t tileId) {
  bool withCustomFlow = false;
  {
    // Read before the store's mutex: the settings mutex is never taken inside it.
    std::lock_guard lock(settingsMutex_);
    if (!flowEnabled_) {
      return nullptr;
    }
    withCustomFlow = customTrafficEnabled_;
  }
  std::lock_guard lock(flowTilesMutex_);
  std::shared_ptr<const TileTrafficInfo> tile;
  if (const auto found = flowTiles_.find(tileId); found != flowTiles_.end()) {
    tile = found->second;
    // Tile 12 mapped to itself touches major entry 12; tile 13 mapped to 12 touches minor entry
    // 12; unmapped tiles touch nothing.
    const int32_t carrier = lookupTileMap(static_cast<int32_t>(tileId));
    if (carrier != -1) {
      touchEntry(carrier != static_cast<int32_t>(tileId) ? kTrafficFlowMinor : kTrafficFlowMajor,
                 carrier);
    }
  }
  if (withCustomFlow) {
    tile = mergeCustomFlow(tileId, std::move(tile));
  }
  // A tile made of custom flow alone stays in the store as well.
  if (tile) {
    flowTiles_[tileId] = tile;
  }
  return tile;
}

// Custom segments override same-key segments of the tile; without custom data for the tile the
// input, null included, comes back unchanged.
std::shared_ptr<const TileTrafficInfo> TrafficManager::mergeCustomFlow(
    uint32_t tileId, std::shared_ptr<const TileTrafficInfo> tile) {
  std::lock_guard lock(customTrafficMutex_);
  const auto custom = customFlow_.find(static_cast<int32_t>(tileId));
  if (custom == customFlow_.end()) {
    return tile;
  }
  SegmentSpeeds speeds;
  if (tile) {
    tile->exportSegmentSpeeds(speeds);
  }
  for (const auto& [key, segment] : custom->second) {
    speeds[key] = segment;
  }
  // A new object: readers holding the stored one keep its data unchanged.
  auto merged = std::make_shared<TileTrafficInfo>(static_cast<int32_t>(tileId));
  merged->loadSegmentSpeeds(speeds);
  return merged;
}

// Tile ids [7, 3, 7] give order [1, 0, 2]: tile 3 answers item 1, tile 7 answers items 0 and 2 in
// caller order. Items are moved to the tile and back into their own slots; items of tiles without
// flow stay as they were, as do the groups not yet reached when a stop comes.
void TrafficManager::annotateRouteItems(std::vector<SegmentTrafficQuery>& items) {
  if (!isFlowEnabled()) {
    return;
  }
  // Visits tile by tile in ascending order and leaves the caller's order alone.
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&items](std::size_t left, std::size_t right) {
    return items[left].tileId < items[right].tileId;
  });
  std::vector<SegmentTrafficQuery> tileQueries;
  for (std::size_t begin = 0; begin < order.size();) {
    if (stopRequested()) {
      return;
    }
    const int32_t tileId = items[order[begin]].tileId;
    std::size_t end = begin;
    while (end < order.size() && items[order[end]].tileId == tileId) {
      ++end;
    }
    if (const std::shared_ptr<const TileTrafficInfo> tile =
            getFlowTileForRouting(static_cast<uint32_t>(tileId))) {
      tileQueries.clear();
      for (std::size_t position = begin; position < end; ++position) {
        tileQueries.push_back(std::move(items[order[position]]));
      }
      tile->lookupSegments(tileQueries);
      for (std::size_t position = begin; position < end; ++position) {
        items[order[position]] = std::move(tileQueries[position - begin]);
      }
    }
    begin = end;
  }
}

// Only refreshes an entry already known; a tile not in knownTiles_ is not added.
void TrafficManager::touchEntry(int32_t fc, int32_t tileId) {
  TrafficTileEntry wanted;
  wanted.fc = fc;
  wanted.tileId = tileId;
  std::lock_guard lock(knownTilesMutex_);
  const auto found =
      std::find_if(knownTiles_.begin(), knownTiles_.end(),
                   [&wanted](const TrafficTileEntry& known) { return known.sameTile(wanted); });
  if (found != knownTiles_.end()) {
    found->lastUsed = now();
  }
}

int32_t TrafficManager::lookupTileMap(int32_t tileId) {
  const auto found = tileMap_.find(tileId);
  return found != tileMap_.end() ? found->second : -1;
}

// True once a non-empty map is in place; false while map access, a map version or the search trees
// are missing. The query runs outside flowTilesMutex_, and an empty result keeps tileMapLoaded_
// false so a later call retries.
bool TrafficManager::loadTileMap() {
  {
    std::lock_guard lock(flowTilesMutex_);
    if (tileMapLoaded_) {
      return true;
    }
  }
  MapAccess* access = MapAccess::getInstance();
  if (access == nullptr || access->currentVersion() == 0) {
    return false;
  }
  // The getters load what is missing; the map waits until all three trees are there.
  const TileIndexTree& roads = access->getRoadsTree(0);
  access->getShapesTree(0);
  access->getPoisTree(0);
  if (!access->hasSearchTrees(0)) {
    return false;
  }
  std::map<uint32_t, uint32_t> entries;
  roads.queryEntries(kWholeWorld, kEveryLevel, entries);
  std::map<int32_t, int32_t> tileMap;
  for (const auto& [roadTile, carrier] : entries) {
    tileMap.emplace(static_cast<int32_t>(roadTile), static_cast<int32_t>(carrier));
  }
  std::lock_guard lock(flowTilesMutex_);
  tileMap_.swap(tileMap);
  tileMapLoaded_ = !tileMap_.empty();
  return tileMapLoaded_;
}

// Example: a flow tile with entry capacity 100 and split capacity 10 adds 5*100 + 2*10 + 32 = 552
// bytes; a routing tile with 3 entries adds 62; an incident table of 2 adds 272. A stop request at
// any point, even after the last loop, gives 0.
int64_t TrafficManager::estimateCacheSize() {
  int64_t bytes = 0;
  {
    std::lock_guard lock(flowTilesMutex_);
    for (const auto& [tileId, tile] : flowTiles_) {
      if (stopRequested()) {
        return 0;
      }
      bytes += kFlowEntryBytes * tile->entryCapacity() + kSplitPointBytes * tile->splitCapacity() +
               kFlowTileBytes;
    }
  }
  {
    std::lock_guard lock(incidentRoutingMutex_);
    for (const auto& [tileId, routing] : incidentRouting_) {
      if (stopRequested()) {
        return 0;
      }
      bytes +=
          kRoutingEntryBytes * static_cast<int64_t>(routing->entries.size()) + kRoutingTileBytes;
    }
  }
  {
    std::lock_guard lock(incidentTilesMutex_);
    for (const auto& [tileId, table] : incidentTiles_) {
      if (stopRequested()) {
        return 0;
      }
      bytes += kIncidentBytes * static_cast<int64_t>(table->size());
    }
  }
  return stopRequested() ? 0 : bytes;
}
