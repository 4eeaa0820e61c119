/*
 * Thin layer over the engine's tile cache functions, each logged at debug level except the size
 * query, plus removal of a whole map data folder straight from the file system.
 */
#include "TSMapsFramework/TSMaps/Service/TSTilesCacheManager.h"

#include <filesystem>

#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "platform/appfolders/AppFolders.h"
#include "platform/files/FileOperations.h"
#include "shared/vxcc/interface/data/VXTileInterface.h"

bool TSTilesCacheManager::deleteAllMapsDataWithCachesPath(const std::optional<std::string>& path) {
  // A missing path logs as "(null)" and falls back to the "maps" folder under the caches folder.
  tsLog(TSLogLevelDebug, "Delete all cache data from path:%s", path ? path->c_str() : "(null)");
  const std::filesystem::path folder =
      path ? std::filesystem::path(*path) : platform::AppFolders::standard().caches() / "maps";
  if (folder.empty() || !platform::fileExists(folder)) {
    return false;
  }
  return platform::removeItem(folder);
}

void TSTilesCacheManager::deleteAllCache() {
  tsLog(TSLogLevelDebug, "Delete all cache");
  VX_DeleteAllCache();
}

void TSTilesCacheManager::deleteCacheOlderThan(long seconds) {
  tsLog(TSLogLevelDebug, "Delete all caches older than: %ld seconds", seconds);
  VX_DeleteCacheOlderThan(seconds);
}

uint64_t TSTilesCacheManager::cacheSize() {
  return VX_GetCacheSize();
}

void TSTilesCacheManager::setCachelimit(uint64_t bytes) {
  // The cast makes the value match %llu on every platform.
  tsLog(TSLogLevelDebug, "Cache limit set to %llu", static_cast<unsigned long long>(bytes));
  VX_SetCacheLimit(bytes);
}
