#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// What the terrain tile callback (slot 29) reported, in arrival order, and a bounded wait for
// the downloader's threads that deliver it.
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

// Polls the condition for at most 30 s.
inline bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace terrain_tile_reports
