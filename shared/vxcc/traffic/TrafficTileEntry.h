#pragma once

#include <cstdint>

// Tile kinds of a traffic tile entry.
enum TrafficTileKind : int32_t {
  kTrafficFlowMajor = 0,  // flow of road levels 1 and 2, asked as level 1
  kTrafficFlowMinor = 1,  // flow of road levels 3 to 5, asked as level 3
  kTrafficIncidents = 2,
  kTrafficNoTile = 3,
};

// One traffic tile as it is requested, queued and remembered. Times are seconds since the
// epoch of the manager's clock; a request carries only `fc` and `tileId`.
struct TrafficTileEntry {
  // The service's time stamp of the data held, sent back so that it can answer "unchanged".
  int32_t timestamp = 0;
  // Last read by a lookup; orders the size-driven eviction.
  int32_t lastUsed = 0;
  // Last download attempt; older than 300 s makes the tile due again.
  int32_t downloadTime = 0;
  // Last successful download; older than 1800 s makes the data stale.
  int32_t refreshTime = 0;
  int32_t fc = kTrafficNoTile;
  int32_t tileId = 0;

  // Two entries name the same tile when kind and id agree; the times do not count.
  bool sameTile(const TrafficTileEntry& other) const {
    return fc == other.fc && tileId == other.tileId;
  }
  // The order of the requested list.
  int64_t requestOrder() const { return static_cast<int64_t>(tileId) * 10 + fc; }
};
