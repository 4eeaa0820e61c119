/*
 * Keeps the traffic cache under its size limit by evicting known tiles, least recently used first.
 * While the estimate exceeds the limit, cleanUpCache leaves out tiles currently requested, sorts
 * the rest by last use and evicts up to 15 before estimating again. evictTile removes what that
 * tile's download wrote, forgets the tile and notifies observers. Each mutex is held alone for a
 * short copy or change, and a stop request ends the work between steps.
 */
#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

// Tiles evicted before the estimate is taken again.
constexpr size_t kEvictionsPerPass = 15;

using TileLists = std::map<std::pair<int32_t, int32_t>, std::vector<uint32_t>>;

// The tiles that the download of (fc, tile) wrote; none when it never succeeded.
std::vector<uint32_t> tilesWrittenBy(const TileLists& lists, int32_t fc, int32_t tileId) {
  const auto found = lists.find({fc, tileId});
  return found != lists.end() ? found->second : std::vector<uint32_t>{};
}

}  // namespace

void TrafficManager::cleanUpCache() {
  int64_t limit = 0;
  {
    std::lock_guard lock(settingsMutex_);
    limit = cacheLimit_;
  }
  const auto flowTileCount = [&] {
    std::lock_guard lock(flowTilesMutex_);
    return static_cast<long>(flowTiles_.size());
  };
  engineLog(EngineLogModule::TrafficManager, "Known cache size is %d, no of tiles %ld",
            static_cast<int32_t>(estimateCacheSize()), flowTileCount());
  while (estimateCacheSize() > limit && !stopRequested()) {
    std::vector<TrafficTileEntry> requested;
    {
      std::lock_guard lock(requestedTilesMutex_);
      // Copied so the requested-tile and known-tile locks are never held together.
      requested = requestedTiles_;
    }
    std::vector<TrafficTileEntry> candidates;
    {
      std::lock_guard lock(knownTilesMutex_);
      for (const TrafficTileEntry& known : knownTiles_) {
        if (std::none_of(requested.begin(), requested.end(),
                         [&](const TrafficTileEntry& entry) { return entry.sameTile(known); })) {
          candidates.push_back(known);
        }
      }
    }
    // When every known tile is requested, nothing can go and the loop would never end.
    if (candidates.empty()) {
      break;
    }
    // Stable, so tiles with equal last use keep their known order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const TrafficTileEntry& a, const TrafficTileEntry& b) {
                       return a.lastUsed < b.lastUsed;
                     });
    candidates.resize(std::min(candidates.size(), kEvictionsPerPass));
    for (const TrafficTileEntry& candidate : candidates) {
      if (stopRequested()) {
        break;
      }
      evictTile(candidate);
    }
  }
  if (!stopRequested()) {
    engineLog(EngineLogModule::TrafficManager,
              "AFTER CLEAN-UP: Known cache size is %d, no of tiles %ld",
              static_cast<int32_t>(estimateCacheSize()), flowTileCount());
  }
}

void TrafficManager::evictTile(const TrafficTileEntry& entry) {
  {
    std::lock_guard lock(knownTilesMutex_);
    // A tile no longer known is left alone.
    if (knownEntry(entry) == knownTiles_.end()) {
      return;
    }
  }
  std::vector<uint32_t> dropped;
  {
    std::lock_guard lock(tileListsMutex_);
    dropped = tilesWrittenBy(tileLists_, entry.fc, entry.tileId);
    // If the minor roads' download wrote {7, 8} and the major roads' {8}, only 7 is dropped.
    if (entry.fc == kTrafficFlowMinor) {
      // What the major roads' answer of the same tile also wrote stays: it still provides it.
      const std::vector<uint32_t> kept =
          tilesWrittenBy(tileLists_, kTrafficFlowMajor, entry.tileId);
      std::erase_if(dropped, [&](uint32_t tileId) {
        return std::find(kept.begin(), kept.end(), tileId) != kept.end();
      });
    }
  }
  if (stopRequested()) {
    return;
  }
  if (entry.fc == kTrafficIncidents) {
    evictIncidentTile(entry.tileId);
  } else {
    for (uint32_t tileId : dropped) {
      std::lock_guard lock(flowTilesMutex_);
      flowTiles_.erase(tileId);
    }
  }
  if (stopRequested()) {
    return;
  }
  {
    std::lock_guard lock(knownTilesMutex_);
    std::erase_if(knownTiles_,
                  [&](const TrafficTileEntry& known) { return known.sameTile(entry); });
  }
  if (stopRequested()) {
    return;
  }
  std::vector<uint32_t> listed;
  {
    std::lock_guard lock(tileListsMutex_);
    // Observers get every tile the download wrote, including those kept for the major roads'
    // answer.
    listed = tilesWrittenBy(tileLists_, entry.fc, entry.tileId);
  }
  cleanUpRoutingObservers(listed);
  cleanUpDisplayObservers(listed);
}
