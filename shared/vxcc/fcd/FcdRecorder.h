#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared/vxcc/fcd/FcdCacheIndex.h"
#include "shared/vxcc/fcd/FcdPacket.h"
#include "shared/vxcc/fcd/FcdRecords.h"
#include "shared/vxcc/fcd/FcdSeams.h"
#include "shared/vxcc/state/VXInitParameters.h"

// Turns the collector's chunks into packets and uploads them; what cannot be uploaded
// waits in the on-disk cache and goes out later, oldest first within its trip. Everything
// but the online flag and the parameters runs on the collector's thread.
class FcdRecorder {
 public:
  // The cache's bound: writing past it first deletes the oldest files.
  static constexpr int64_t kMaxCacheBytes = 4 * 1024 * 1024;
  static constexpr std::size_t kMaxCacheFiles = FcdCacheIndex::kMaxFiles;
  // Compaction merges neighbouring files while their sizes sum to at most this.
  static constexpr int64_t kCompactedFileBytes = 32768;
  // Cached packets go out with chunk ids from counter + this.
  static constexpr int32_t kCachedChunkIdOffset = 1000;

  FcdRecorder(const VXFcdInitParams& parameters, FcdSeams seams);

  // Reads the index of the cache folder.
  void initCache();
  // One pass over the cache: compacts, uploads oldest first and stops at the first failure.
  void sendCachedData(const std::string& currentTripId);
  // Builds the chunk's packet and uploads it, or caches it behind the trip's cached ones.
  void sendCollectedData(const FcdTrip& trip, const FcdCollectedData& data);
  // The local "%FT%T%z" text of the current second and the MD5 of the device id and it.
  void makeTripId(std::string& timestamp, std::string& hash);

  void setOnline(bool online);
  bool online();
  void setServerUrl(const std::string& url);
  void setDeviceOrientation(int32_t orientation);
  VXFcdInitParams parameters();
  void setRoadSignActive(bool active) { roadSignActive_ = active; }

  // The cache folder, ending with "/", or empty when there is none.
  const std::string& cacheFolder() const { return cacheFolder_; }
  // The index as the recorder holds it; for the collector's thread and checks.
  const FcdCacheIndex& index() const { return index_; }

 private:
  bool sendPacket(const std::shared_ptr<FcdPacket>& packet);
  void writePacketToCache(const std::string& tripId, const FcdPacket& packet);
  void compactCacheForTrip(const std::string& tripId, std::vector<std::string>& files);
  // Merges a group of two or more files into one new file appended to `compacted`.
  void compactGroup(const std::string& tripId, const std::vector<std::string>& group,
                    std::vector<std::string>& compacted);
  void cleanCache(const std::string& currentTripId);
  void updateCacheMeta();
  std::string uniqueFileName();
  // Deletes the oldest cached files, of finished trips before the current one, until a
  // file of `incomingBytes` fits the bound.
  void makeRoomInCache(const std::string& currentTripId, int64_t incomingBytes);
  // False, with "No FCD server address" logged once per trip, when serverUrl has no host.
  bool hasServerAddress(const std::string& tripId);
  // The packet of the cache file `name`, or null.
  std::shared_ptr<FcdPacket> readCachedPacket(const std::string& tripId, int32_t chunkId,
                                              const std::string& name);
  int64_t nowSeconds() const;

  FcdSeams seams_;
  std::string cacheFolder_;
  std::atomic<bool> roadSignActive_{false};
  std::mutex mutex_;
  // Under mutex_.
  VXFcdInitParams parameters_;
  bool online_ = false;
  // The collector's thread alone touches these.
  FcdCacheIndex index_;
  std::string tripWithoutAddress_;
};

// True when the URL names a host: "http:///tor" does not.
bool fcdUrlHasHost(const std::string& url);
