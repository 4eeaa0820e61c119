#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

// The engine's disk cache of downloaded tiles: its size and limit, emptying it wholly or
// by age, and removing a whole map data folder.
class TSTilesCacheManager {
 public:
  // Removes the folder (the default map data folder, "maps" in the caches folder, when
  // none is given) with everything in it; links in it are removed, never followed. False
  // when it does not exist or something stays. The engine is not told.
  bool deleteAllMapsDataWithCachesPath(const std::optional<std::string>& path);
  void deleteAllCache();
  void deleteCacheOlderThan(long seconds);
  // Bytes of the engine's tile cache.
  uint64_t cacheSize();
  // The engine's cache limit; it takes only 10 MiB to 500 MiB. The stored cacheLimit()
  // is not changed.
  void setCachelimit(uint64_t bytes);

  // A limit the manager only stores; it never reaches the engine.
  uint64_t cacheLimit() const { return cacheLimit_.load(); }
  void setCacheLimit(uint64_t bytes) { cacheLimit_.store(bytes); }

 private:
  std::atomic<uint64_t> cacheLimit_{0};
};
