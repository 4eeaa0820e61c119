#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "shared/vxcc/data/access/TileTrafficInfo.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "shared/vxcc/traffic/TrafficThreads.h"

// (fc, tile id) of a traffic tile entry, for comparing lists.
using TrafficPair = std::pair<int32_t, int32_t>;

inline std::vector<TrafficPair> pairsOf(const std::vector<TrafficTileEntry>& entries) {
  std::vector<TrafficPair> pairs;
  for (const TrafficTileEntry& entry : entries) {
    pairs.emplace_back(entry.fc, entry.tileId);
  }
  return pairs;
}

inline TrafficTileEntry trafficEntry(int32_t fc, int32_t tileId) {
  TrafficTileEntry entry;
  entry.fc = fc;
  entry.tileId = tileId;
  return entry;
}

// The manager's requests, queue, known tiles and stores as its threads see them, for tests
// that drive one step at a time without starting any thread.
class TrafficManagerProbe {
 public:
  explicit TrafficManagerProbe(TrafficManager& manager) : manager_(manager) {}

  // The kinds on, as the service state would set them, with the producer allowed to walk.
  void enable(bool flow, bool incidents) {
    std::lock_guard lock(manager_.settingsMutex_);
    manager_.serviceState_ = (flow ? 2 : 0) | (incidents ? 1 : 0);
    manager_.flowEnabled_ = flow;
    manager_.incidentsEnabled_ = incidents;
    manager_.stopProducer_ = false;
  }
  void enterProviderState() {
    std::lock_guard lock(manager_.settingsMutex_);
    manager_.serviceState_ = 4;
  }

  std::vector<TrafficTileEntry> requestedTiles() {
    std::lock_guard lock(manager_.requestedTilesMutex_);
    return manager_.requestedTiles_;
  }
  void setRequestedTiles(std::vector<TrafficTileEntry> tiles) {
    std::lock_guard lock(manager_.requestedTilesMutex_);
    manager_.requestedTiles_ = std::move(tiles);
  }
  std::vector<TrafficTileEntry> downloadQueue() {
    std::lock_guard lock(manager_.downloadQueueMutex_);
    return manager_.downloadQueue_;
  }
  void clearDownloadQueue() {
    std::lock_guard lock(manager_.downloadQueueMutex_);
    manager_.downloadQueue_.clear();
  }
  void setCurrentDownload(const TrafficTileEntry& entry) {
    std::lock_guard lock(manager_.downloadQueueMutex_);
    manager_.currentDownload_ = entry;
  }
  std::vector<TrafficTileEntry> knownTiles() {
    std::lock_guard lock(manager_.knownTilesMutex_);
    return manager_.knownTiles_;
  }
  void setKnownTiles(std::vector<TrafficTileEntry> tiles) {
    std::lock_guard lock(manager_.knownTilesMutex_);
    manager_.knownTiles_ = std::move(tiles);
  }

  void producerPass() { manager_.producerPass(); }
  // Returns once every thread the manager started has ended; they must have been told to stop.
  void joinThreads() { manager_.threads_->joinAll(); }

  // An empty flow tile under `tileId`, as the download of (fc, tile) of `writer` wrote it.
  void storeFlowTile(uint32_t tileId, const TrafficTileEntry& writer) {
    {
      std::lock_guard lock(manager_.flowTilesMutex_);
      manager_.flowTiles_[tileId] = std::make_shared<const TileTrafficInfo>(tileId);
    }
    std::lock_guard lock(manager_.tileListsMutex_);
    std::vector<uint32_t>& written = manager_.tileLists_[{writer.fc, writer.tileId}];
    if (std::find(written.begin(), written.end(), tileId) == written.end()) {
      written.push_back(tileId);
    }
  }
  bool holdsFlowTile(uint32_t tileId) {
    std::lock_guard lock(manager_.flowTilesMutex_);
    return manager_.flowTiles_.contains(tileId);
  }

 private:
  TrafficManager& manager_;
};
