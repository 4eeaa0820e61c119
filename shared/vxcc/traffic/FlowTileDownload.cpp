// The flow tile download: one request to the traffic service, every segment checked, merged
// with what the tile held, and published as new tile objects so that readers holding the
// old handle keep a consistent old tile.

#include <algorithm>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>

#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/access/TileTrafficInfo.h"
#include "shared/vxcc/traffic/TrafficAnswerFetch.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "shared/vxcc/traffic/TrafficTileAnswer.h"
#include "shared/vxcc/traffic/TrafficTilePath.h"
#include "shared/vxcc/traffic/TrafficTileStatus.h"

namespace {

// A tile entry keys a segment in 16 bits (index << 1 | direction): a larger index accepted
// by the range check would land on another segment's entry.
constexpr int32_t kLargestKeyedSegment = 0x7FFF;

bool hasClosedPiece(const TrafficSegmentRecord& record) {
  // A segment counts as closed when any of its buckets is the closed bucket.
  return std::find(record.buckets.begin(), record.buckets.end(), kTrafficBucketClosed) !=
         record.buckets.end();
}

}  // namespace

bool TrafficManager::buildTileUrl(const TrafficTileEntry& request, std::string& url) {
  std::string address;
  {
    std::lock_guard lock(settingsMutex_);
    // The address is copied under the settings lock, so a concurrent settings change cannot alter
    // it mid-build. Incident requests use the incident service; all others use the flow service.
    address = request.fc == kTrafficIncidents ? incidentServiceUrl_ : flowServiceUrl_;
  }
  const MapAccess* access = MapAccess::getInstance();
  std::string path;
  if (address.empty() || access == nullptr ||
      !trafficTilePath(request, access->currentVersion(), path)) {
    return false;
  }
  // The URL is the service address, then the tile path, then the shared request parameters after
  // '?'.
  url = address + path + '?' + ServerSettings::getRequestParameters();
  return true;
}

int32_t TrafficManager::fetchTileAnswer(const TrafficTileEntry& request, TrafficAnswerKind kind,
                                        std::unique_ptr<MemoryStream>& body) {
  if (!trafficConnectionAvailable()) {
    return kTrafficTileNotDone;
  }
  std::string url;
  // A failed URL build or a stop request returns not done before any network request is made.
  if (!buildTileUrl(request, url) || stopRequested()) {
    return kTrafficTileNotDone;
  }
  engineLog(EngineLogModule::TrafficManager, "%s\n", url.c_str());
  return fetchTrafficAnswer(url, kind, body);
}

int32_t TrafficManager::downloadFlowTile(const TrafficTileEntry& request,
                                         std::vector<uint32_t>& changedTiles, int32_t& timestamp) {
  std::unique_ptr<MemoryStream> body;
  const int32_t fetched = fetchTileAnswer(request, TrafficAnswerKind::kFlow, body);
  if (fetched != kTrafficTileDone) {
    return fetched;
  }
  // changedTiles is cleared only after a done fetch, so a failed fetch leaves the caller's list as
  // it was.
  changedTiles.clear();
  std::vector<TrafficSegmentRecord> records;
  int32_t header = 0;
  const int32_t status =
      parseFlowTileResponse({body->start(), body->size()}, records, timestamp, header);
  if (stopRequested()) {
    return kTrafficTileNotDone;
  }
  engineLog(EngineLogModule::TrafficManager, "TIME = %ld, result = %d",
            static_cast<long>(timestamp), status);
  // An unchanged timestamp means the request already has this tile's data, so nothing is merged
  // and changedTiles stays empty while the status is still returned.
  if (status != kTrafficTileDone || timestamp == request.timestamp) {
    return status;
  }
  mergeFlowRecords(records, changedTiles);
  // A stop during the merge reports not done even though some tiles may already be published.
  return stopRequested() ? kTrafficTileNotDone : kTrafficTileDone;
}

void TrafficManager::mergeFlowRecords(const std::vector<TrafficSegmentRecord>& records,
                                      std::vector<uint32_t>& changedTiles) {
  // The tiles in the order the answer first names them, each with its received segments.
  std::vector<uint32_t> tiles;
  std::unordered_map<uint32_t, SegmentSpeeds> received;
  // First pass: check each record and group it by tile, before any tile is built.
  for (const TrafficSegmentRecord& record : records) {
    if (stopRequested()) {
      return;
    }
    if (!validateInput(kTypeTrafficTileId, record.tileId) ||
        !validateInput(kTypeSegmentId, record.segmentIndex) ||
        !validateInput(kTypeDir, record.direction)) {
      continue;
    }
    // With index 0x8000 and direction 0 the key would be 0x10000, whose low 16 bits equal the key
    // of index 0.
    if (record.segmentIndex > kLargestKeyedSegment) {
      engineLog(EngineLogModule::TrafficManager, "Bad input for kTypeSegmentId %d\n",
                record.segmentIndex);
      continue;
    }
    const auto tileId = static_cast<uint32_t>(record.tileId);
    // try_emplace adds an empty map only on a tile's first valid record. That keeps tiles
    // duplicate-free and in first-seen order, and the tile is listed even when all its records
    // then fail the speed check.
    if (received.try_emplace(tileId).second) {
      tiles.push_back(tileId);
    }
    const bool closed = hasClosedPiece(record);
    // Closed segments skip the speed check and are stored with speed 1.
    if (!closed && !validateInput(kTypeSpeed, record.speed)) {
      engineLog(EngineLogModule::TrafficManager, "BAD SPEED for seg %d %d %d\n", record.tileId,
                record.segmentIndex, static_cast<int>(record.direction));
      continue;
    }
    // A later record for the same segment and direction replaces the earlier one.
    received[tileId][record.segmentIndex << 1 | record.direction] =
        SegmentTraffic{record.splits, record.buckets, closed ? 1 : record.speed};
  }

  std::vector<std::shared_ptr<const TileTrafficInfo>> rebuilt;
  rebuilt.reserve(tiles.size());
  // Second pass: build the new tiles with the flow lock held only while the current handle is
  // read.
  for (const uint32_t tileId : tiles) {
    if (stopRequested()) {
      return;
    }
    std::shared_ptr<const TileTrafficInfo> previous;
    {
      std::lock_guard lock(flowTilesMutex_);
      const auto held = flowTiles_.find(tileId);
      if (held != flowTiles_.end()) {
        previous = held->second;
      }
    }
    // A published tile never changes, so its export needs no lock.
    SegmentSpeeds& answered = received[tileId];
    SegmentSpeeds merged;
    merged.reserve(answered.size() +
                   static_cast<std::size_t>(previous != nullptr ? previous->entryCount() : 0));
    if (previous != nullptr) {
      // The old tile's segments go in first and the answered ones overwrite them by key, so
      // segments missing from the answer keep their old traffic.
      previous->exportSegmentSpeeds(merged);
    }
    for (auto& [key, traffic] : answered) {
      merged[key] = std::move(traffic);
    }
    auto tile = std::make_shared<TileTrafficInfo>(static_cast<int32_t>(tileId));
    // The tile is filled before it is shared; afterwards it is handed on only as a const pointer.
    tile->loadSegmentSpeeds(merged);
    rebuilt.push_back(std::move(tile));
  }

  // Third pass: publish each tile under the lock, one at a time. A stop between tiles leaves the
  // earlier tiles published and listed, while the later ones keep their old data.
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    {
      std::lock_guard lock(flowTilesMutex_);
      flowTiles_[tiles[i]] = rebuilt[i];
    }
    changedTiles.push_back(tiles[i]);
    if (stopRequested()) {
      return;
    }
  }
}
