#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/Eventually.h"

// What the terrain tile callback (slot 29) reported, in arrival order; tests wait for the
// downloader's threads that deliver it with `eventually`.
namespace terrain_tile_reports {

inline std::mutex reportMutex;
inline std::vector<std::pair<int, int>> terrainReports;

// The callback: (tile id, 1 when the tile arrived, 0 when its download failed).
inline void onTerrainTile(int id, int success) {
  std::lock_guard lock(reportMutex);
  terrainReports.emplace_back(id, success);
}

inline std::vector<std::pair<int, int>> reports() {
  std::lock_guard lock(reportMutex);
  return terrainReports;
}

}  // namespace terrain_tile_reports
