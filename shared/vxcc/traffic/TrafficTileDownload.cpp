/*
 * Fetches one traffic tile for the consumer thread and records the outcome in knownTiles_. On
 * success it stores the data's time stamp and both times, and adds the changed tiles to the list
 * kept per kind and tile. On "unchanged" it only renews the times. On failure it dates the entry
 * back so the producer asks for it again sooner.
 */
#include <algorithm>
#include <mutex>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "shared/vxcc/traffic/TrafficTileStatus.h"
#include "shared/vxcc/traffic/TrafficTileTimes.h"

int32_t TrafficManager::downloadTile(const TrafficTileEntry& request,
                                     std::vector<uint32_t>& changedTiles) {
  engineLog(EngineLogModule::TrafficManager, "DldTraffic tile %d fc %d", request.tileId,
            request.fc);
  int32_t state = 0;
  bool flow = false;
  bool incidents = false;
  {
    // One snapshot of the settings, so a change made during the download cannot mix one state with
    // other switches.
    std::lock_guard lock(settingsMutex_);
    state = serviceState_;
    flow = flowEnabled_;
    incidents = incidentsEnabled_;
  }
  // In service state 4 the tile is converted from provider data, and the known tiles are left as
  // they are.
  if (state == 4) {
    convertProviderTraffic(request, changedTiles);
    return kTrafficTileDone;
  }
  int32_t status = kTrafficTileDone;
  // Only the flow download sets this, so an incident tile's stored timestamp becomes 0 on success.
  int32_t timestamp = 0;
  if (request.fc == kTrafficFlowMajor || request.fc == kTrafficFlowMinor) {
    // A switched-off kind is reported done, with nothing changed and no times recorded.
    if (!flow) {
      return kTrafficTileDone;
    }
    status = downloadFlowTile(request, changedTiles, timestamp);
  } else if (request.fc == kTrafficIncidents) {
    if (!incidents) {
      return kTrafficTileDone;
    }
    status = downloadIncidentTile(request);
    if (status == kTrafficTileDone) {
      changedTiles.push_back(static_cast<uint32_t>(request.tileId));
    }
  } else {
    return kTrafficTileFailed;
  }
  // After a stop, nothing is recorded and the refresh callback does not run.
  if (stopRequested()) {
    return kTrafficTileDone;
  }
  const int32_t time = now();
  if (status == kTrafficTileUnchanged) {
    // The data held is current: due again after the full interval, fresh for the cleaner.
    // A tile dropped meanwhile has no entry to renew and stays due at once.
    std::lock_guard lock(knownTilesMutex_);
    const auto known = knownEntry(request);
    if (known != knownTiles_.end()) {
      known->downloadTime = time;
      known->refreshTime = time;
    }
    return kTrafficTileNotDone;
  }
  if (status != kTrafficTileDone) {
    // Worked: a failure at now 10000 stores 9760. The producer finds the tile due once now passes
    // 10060, which is 60 s later.
    const int32_t retryTime = time - (kTrafficTileFreshSeconds - kTrafficTileRetrySeconds);
    std::lock_guard lock(knownTilesMutex_);
    const auto known = knownEntry(request);
    if (known != knownTiles_.end()) {
      known->downloadTime = retryTime;
    } else {
      // No data is held (the tile may have been dropped since it was queued with the time
      // stamp of its data): a stamp kept here would be answered "unchanged" for ever.
      TrafficTileEntry failed = request;
      failed.timestamp = 0;
      failed.downloadTime = retryTime;
      knownTiles_.push_back(failed);
    }
    return status;
  }
  VXCallbackRegistry::instance().invoke<VXNotifyCallback>(kTrafficInfoRefreshedSlot);
  {
    std::lock_guard lock(knownTilesMutex_);
    // An entry is added when absent, so a tile dropped by the cleaner while its download ran
    // becomes known again.
    auto known = knownEntry(request);
    if (known == knownTiles_.end()) {
      knownTiles_.push_back(request);
      known = std::prev(knownTiles_.end());
    }
    known->timestamp = timestamp;
    known->downloadTime = time;
    known->refreshTime = time;
  }
  {
    std::lock_guard lock(tileListsMutex_);
    // Each (kind, tile) list gains only ids it lacks, so repeated downloads do not make it longer.
    std::vector<uint32_t>& list = tileLists_[{request.fc, request.tileId}];
    for (uint32_t tileId : changedTiles) {
      if (std::find(list.begin(), list.end(), tileId) == list.end()) {
        list.push_back(tileId);
      }
    }
  }
  engineLog(EngineLogModule::TrafficManager, "Finished DldTraffic\n");
  return kTrafficTileDone;
}
