#pragma once

#include <cstdint>

// The outcome of one traffic tile answer or custom file fetch.
enum TrafficTileStatus : int32_t {
  kTrafficTileDone = 0,
  // Nothing wrong but nothing done: unchanged, no connection, no address, or stopping.
  kTrafficTileNotDone = 1,
  kTrafficTileInvalidTile = 2,
  kTrafficTileInvalidVersion = 3,
  kTrafficTileFailed = 4,
  // The service's "NO_UPDATE": the data held is current. Only the download step sees it; it
  // renews the tile's times and reports not done.
  kTrafficTileUnchanged = 5,
};
