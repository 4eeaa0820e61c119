/*
 * Decides for each collected chunk whether to send it now or to cache it, and later sends the
 * cached chunks. The cache is a folder of packet files named by decimal seconds, plus an index
 * (`index_`) of each trip's file names, oldest first, and its chunk counter. `sendCachedData`
 * first compacts a trip's files, then sends them in order and stops at the first failure; cached
 * packets get chunk ids shifted by `kCachedChunkIdOffset`. `writePacketToCache` first evicts the
 * oldest files, those of other trips first, to stay within size and count limits. `mutex_` guards
 * the online flag and the parameters, which `parameters()` copies out.
 */
#include "shared/vxcc/fcd/FcdRecorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <utility>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/codecs/Md5.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/http/HttpUrl.h"
#include "shared/vxcc/base/log/EngineLog.h"

namespace {

// A counter read from the index may stand at the end of its range: ids never wrap.
int32_t cachedChunkId(int32_t counter) {
  // The sum is computed in 64 bits and then clamped, so a counter near INT32_MAX gives INT32_MAX
  // instead of overflowing.
  return static_cast<int32_t>(
      std::min<int64_t>(int64_t{counter} + FcdRecorder::kCachedChunkIdOffset, INT32_MAX));
}

// Once the counter reaches INT32_MAX it stays there.
void advance(int32_t& counter) {
  if (counter < INT32_MAX) {
    ++counter;
  }
}

// Cache file names are decimal numbers of seconds, compared as numbers.
bool isOlderName(std::string_view left, std::string_view right) {
  // Leading zeros are stripped, so "0042" compares as "42"; a name of only zeros becomes empty and
  // is older than any other.
  const auto significant = [](std::string_view name) {
    const std::size_t first = name.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : name.substr(first);
  };
  left = significant(left);
  right = significant(right);
  // A shorter number is smaller, so "999" is older than "1000". Names of equal length compare byte
  // by byte.
  return left.size() != right.size() ? left.size() < right.size() : left < right;
}

std::string usableCacheFolder(const std::string& cachePath) {
  // An empty folder string switches caching off everywhere, because writes and the index check
  // cacheFolder_.empty().
  if (cachePath.empty()) {
    engineLog(EngineLogModule::Fcd, "No cache folder given: nothing is cached");
    return {};
  }
  const std::string folder = ensureTrailingSlash(cachePath);
  // Needs both write and search permission on the folder, since files are created and looked up in
  // it.
  if (!isDirectory(folder) || ::access(folder.c_str(), W_OK | X_OK) != 0) {
    engineLog(EngineLogModule::Fcd, "Cache folder %s is not a writable folder: nothing is cached",
              folder.c_str());
    return {};
  }
  return folder;
}

}  // namespace

// cacheFolder_ is the checked folder, or empty; parameters_.cachePath only gets a trailing slash
// and is not checked.
FcdRecorder::FcdRecorder(const VXFcdInitParams& parameters, FcdSeams seams)
    : seams_(std::move(seams)),
      cacheFolder_(usableCacheFolder(parameters.cachePath)),
      parameters_(parameters) {
  if (!parameters_.cachePath.empty()) {
    parameters_.cachePath = ensureTrailingSlash(parameters_.cachePath);
  }
}

void FcdRecorder::initCache() {
  engineLog(EngineLogModule::Fcd, "FcdRecorder::initCache()");
  engineLog(EngineLogModule::Fcd, "Cache located at %s", cacheFolder_.c_str());
  // Loads the per-trip file lists and chunk counters that sending and eviction work from.
  index_ = FcdCacheIndex::read(cacheFolder_);
  engineLog(EngineLogModule::Fcd, "Found %ld trip(s) in the cache",
            static_cast<long>(index_.tripCount()));
}

void FcdRecorder::sendCachedData(const std::string& currentTripId) {
  engineLog(EngineLogModule::Fcd, "FcdRecorder::sendCachedData(). Cache size is %ld",
            static_cast<long>(index_.tripCount()));
  bool failed = false;
  for (auto& [tripId, files] : index_.tripFiles) {
    if (files.empty()) {
      continue;
    }
    // Merging small files first means fewer, larger posts.
    compactCacheForTrip(tripId, files);
    // operator[] creates a zero counter for a trip that has files but no counter yet.
    int32_t& counter = index_.chunkCounters[tripId];
    while (!files.empty()) {
      const std::string name = files.front();
      const std::shared_ptr<FcdPacket> packet =
          readCachedPacket(tripId, cachedChunkId(counter), name);
      // A packet without positions is never accepted: kept, it would stop every pass.
      if (packet == nullptr || packet->positions.empty()) {
        engineLog(EngineLogModule::Fcd, "Cached file %s holds no packet to send, removed",
                  name.c_str());
      } else if (sendPacket(packet)) {
        // The counter moves on only for an accepted packet, so a failed chunk is sent again with
        // the same id next time.
        advance(counter);
      } else {
        // The break comes before the removal below, so the failed file stays first in the list and
        // no later trips are tried in this pass.
        failed = true;
        break;
      }
      // Files that were sent and files that hold nothing to send are both removed.
      removeFcdCacheFile(cacheFolder_, name);
      files.erase(files.begin());
    }
    if (failed) {
      break;
    }
  }
  // Runs after a failure too, dropping trips whose lists the loop emptied.
  cleanCache(currentTripId);
  engineLog(EngineLogModule::Fcd, "Trips left in cache %ld", static_cast<long>(index_.tripCount()));
}

void FcdRecorder::sendCollectedData(const FcdTrip& trip, const FcdCollectedData& data) {
  engineLog(EngineLogModule::Fcd, "FcdRecorder::sendCollectedData()");
  if (!hasServerAddress(trip.tripId)) {
    return;
  }
  // A new trip's counter starts at 0, so its first packet is chunk 0 and carries the init trip
  // JSON.
  int32_t& counter = index_.chunkCounters[trip.tripId];
  const std::shared_ptr<FcdPacket> packet =
      FcdPacket::build(trip, counter, roadSignActive_, parameters(), data);
  const auto cached = index_.tripFiles.find(trip.tripId);
  // While the trip still has cached files, the new packet is queued behind them so its chunks go
  // out in order; the counter is not advanced.
  if (cached != index_.tripFiles.end() && !cached->second.empty()) {
    engineLog(EngineLogModule::Fcd, "Packet went to cache");
    writePacketToCache(trip.tripId, *packet);
    return;
  }
  if (sendPacket(packet)) {
    engineLog(EngineLogModule::Fcd, "Packet with id %d sent at %ld", counter,
              static_cast<long>(nowSeconds()));
    advance(counter);
    // Writes the index so the advanced counter survives a restart.
    updateCacheMeta();
    return;
  }
  engineLog(EngineLogModule::Fcd, "Packet went to cache");
  writePacketToCache(trip.tripId, *packet);
}

void FcdRecorder::makeTripId(std::string& timestamp, std::string& hash) {
  const auto seconds = static_cast<std::time_t>(nowSeconds());
  std::tm local{};
  char text[128] = "";
  ::tzset();
  // If local time or formatting fails, the timestamp is empty and the hash comes from the device
  // id alone.
  if (::localtime_r(&seconds, &local) == nullptr ||
      std::strftime(text, sizeof text, "%FT%T%z", &local) == 0) {
    text[0] = '\0';
  }
  timestamp = text;
  hash = md5Hex(parameters().deviceId + timestamp);
}

void FcdRecorder::setOnline(bool online) {
  std::lock_guard guard(mutex_);
  online_ = online;
}

bool FcdRecorder::online() {
  std::lock_guard guard(mutex_);
  return online_;
}

void FcdRecorder::setServerUrl(const std::string& url) {
  std::lock_guard guard(mutex_);
  parameters_.serverUrl = url;
}

void FcdRecorder::setDeviceOrientation(int32_t orientation) {
  std::lock_guard guard(mutex_);
  parameters_.device.orientation = orientation;
}

VXFcdInitParams FcdRecorder::parameters() {
  std::lock_guard guard(mutex_);
  return parameters_;
}

// A null packet here means a cache file could not be read back.
bool FcdRecorder::sendPacket(const std::shared_ptr<FcdPacket>& packet) {
  if (packet == nullptr) {
    engineLog(EngineLogModule::Fcd, "Corrupt packet cannot be sent!");
    return false;
  }
  bool online = false;
  bool addressed = false;
  {
    // Only the flag and the url check happen under the lock; the post itself runs outside it.
    std::lock_guard guard(mutex_);
    online = online_;
    addressed = fcdUrlHasHost(parameters_.serverUrl);
  }
  if (!online) {
    engineLog(EngineLogModule::Fcd, "Component is offline, cannot send!");
    return false;
  }
  if (!addressed) {
    engineLog(EngineLogModule::Fcd, "No FCD server address");
    return false;
  }
  const bool sent = packet->send();
  // The callback fires for each post that was actually tried, not when the recorder is offline or
  // has no address.
  VXCallbackRegistry::instance().invoke<VXFcdRecorderCallback>(kFcdRecorderSlot, sent);
  engineLog(EngineLogModule::Fcd, "Packet sent: %s", sent ? "YES" : "NO");
  return sent;
}

void FcdRecorder::writePacketToCache(const std::string& tripId, const FcdPacket& packet) {
  engineLog(EngineLogModule::Fcd, "writePacketToCache()");
  if (cacheFolder_.empty()) {
    engineLog(EngineLogModule::Fcd, "No cache folder: the packet is lost");
    return;
  }
  const std::size_t bytes = packet.fileBytes();
  // The cache could never read it back.
  if (bytes > FcdPacket::kMaxFileBytes) {
    engineLog(EngineLogModule::Fcd, "Packet of %zu bytes exceeds a cache file: it is lost", bytes);
    return;
  }
  // Room is made for the new bytes before the file exists, so the current size is never counted
  // twice.
  makeRoomInCache(tripId, static_cast<int64_t>(bytes));
  const std::string name = uniqueFileName();
  if (!packet.writeToFile(cacheFolder_ + name)) {
    engineLog(EngineLogModule::Fcd, "Packet could not be written: it is lost");
    return;
  }
  engineLog(EngineLogModule::Fcd, "Packet written with name %s", name.c_str());
  // Appending at the end keeps the list's front as the trip's oldest file, which eviction and
  // sending both rely on.
  index_.tripFiles[tripId].push_back(name);
  updateCacheMeta();
}

// Groups neighbouring files while their sizes sum to at most kCompactedFileBytes. If that limit
// were 1000, files of 400, 300 and 500 bytes would give the groups {400, 300} and {500}.
void FcdRecorder::compactCacheForTrip(const std::string& tripId, std::vector<std::string>& files) {
  if (files.size() < 2) {
    return;
  }
  engineLog(EngineLogModule::Fcd, "compactCacheForTrip() for tripId=%s, having %ld files",
            tripId.c_str(), static_cast<long>(files.size()));
  std::vector<std::string> compacted;
  std::size_t first = 0;
  while (first < files.size()) {
    // A size of -1 (no such file) counts as 0, so it never stops a group.
    int64_t groupBytes = std::max<int64_t>(fcdCacheFileSize(cacheFolder_, files[first]), 0);
    std::size_t end = first + 1;
    while (end < files.size()) {
      const int64_t bytes = std::max<int64_t>(fcdCacheFileSize(cacheFolder_, files[end]), 0);
      if (groupBytes + bytes > kCompactedFileBytes) {
        break;
      }
      groupBytes += bytes;
      ++end;
    }
    const std::vector<std::string> group(files.begin() + static_cast<std::ptrdiff_t>(first),
                                         files.begin() + static_cast<std::ptrdiff_t>(end));
    first = end;
    // A one-file group is kept as it is, with no rewrite.
    if (group.size() == 1) {
      compacted.push_back(group.front());
      continue;
    }
    compactGroup(tripId, group, compacted);
  }
  // The new list keeps the trip's chunk order.
  files = std::move(compacted);
  updateCacheMeta();
}

void FcdRecorder::compactGroup(const std::string& tripId, const std::vector<std::string>& group,
                               std::vector<std::string>& compacted) {
  // A member that cannot be read is removed now: the sending pass would remove it anyway.
  std::vector<std::string> members;
  std::vector<std::shared_ptr<FcdPacket>> packets;
  for (const std::string& name : group) {
    // Chunk id 0 is only a placeholder, because the uri is rebuilt when the file is read again for
    // sending.
    std::shared_ptr<FcdPacket> packet = readCachedPacket(tripId, 0, name);
    if (packet == nullptr) {
      engineLog(EngineLogModule::Fcd, "Removing file %s, that cannot be read", name.c_str());
      removeFcdCacheFile(cacheFolder_, name);
      continue;
    }
    members.push_back(name);
    packets.push_back(std::move(packet));
  }
  // Merging needs at least two readable members; packets accumulate into the first one.
  bool merged = members.size() >= 2;
  for (std::size_t member = 1; merged && member < packets.size(); ++member) {
    // Stops at the first refused append. The front packet may already hold earlier merges, but it
    // is then never written.
    merged = packets.front()->append(*packets[member]);
  }
  const std::string target = merged ? uniqueFileName() : std::string();
  // Unmerged, or the merge not written: the members stay as they were, nothing is lost.
  if (!merged || !packets.front()->writeToFile(cacheFolder_ + target)) {
    compacted.insert(compacted.end(), members.begin(), members.end());
    return;
  }
  // Members are removed only after the merged file is written, so a crash in between leaves
  // duplicates, never losses.
  for (const std::string& name : members) {
    engineLog(EngineLogModule::Fcd, "Removing file %s, that was compacted into %s", name.c_str(),
              target.c_str());
    removeFcdCacheFile(cacheFolder_, name);
  }
  compacted.push_back(target);
}

void FcdRecorder::cleanCache(const std::string& currentTripId) {
  engineLog(EngineLogModule::Fcd, "cleanCache() with current tripId=%s", currentTripId.c_str());
  // Trips with no files are dropped, but the current trip keeps its counter so its chunk numbering
  // goes on.
  std::erase_if(index_.tripFiles, [](const auto& entry) { return entry.second.empty(); });
  std::erase_if(index_.chunkCounters, [&](const auto& entry) {
    return entry.first != currentTripId && index_.tripFiles.count(entry.first) == 0;
  });
  updateCacheMeta();
}

void FcdRecorder::updateCacheMeta() {
  engineLog(EngineLogModule::Fcd, "updateCacheMeta()");
  if (cacheFolder_.empty()) {
    return;
  }
  // A failure is only logged; the in-memory index stays as it is.
  if (!index_.write(cacheFolder_)) {
    engineLog(EngineLogModule::Fcd, "The cache index could not be written");
  }
}

std::string FcdRecorder::uniqueFileName() {
  // Starts at the current second (clamped at 0) and counts up until no entry has that name, so
  // names grow with time and never collide.
  for (uint64_t seconds = static_cast<uint64_t>(std::max<int64_t>(nowSeconds(), 0));; ++seconds) {
    std::string name = std::to_string(seconds);
    struct stat status {};
    // Any entry of that name, a link or a folder too, takes the name.
    if (::lstat((cacheFolder_ + name).c_str(), &status) != 0) {
      return name;
    }
  }
}

// The totals come from the files listed in the index, not from a scan of the folder.
void FcdRecorder::makeRoomInCache(const std::string& currentTripId, int64_t incomingBytes) {
  int64_t totalBytes = 0;
  std::size_t fileCount = 0;
  for (const auto& entry : index_.tripFiles) {
    for (const std::string& name : entry.second) {
      totalBytes += std::max<int64_t>(fcdCacheFileSize(cacheFolder_, name), 0);
      ++fileCount;
    }
  }
  bool removed = false;
  // fileCount + 1 reserves a slot for the file about to be written.
  while (totalBytes + incomingBytes > kMaxCacheBytes || fileCount + 1 > kMaxCacheFiles) {
    std::vector<std::string>* oldest = nullptr;
    // Picks, among other trips, the one whose first file is oldest.
    for (auto& [tripId, files] : index_.tripFiles) {
      if (tripId != currentTripId && !files.empty() &&
          (oldest == nullptr || isOlderName(files.front(), oldest->front()))) {
        oldest = &files;
      }
    }
    // The current trip gives up its own oldest file only when no other trip has files left. If it
    // has none either, the loop stops and the write goes ahead over the limit.
    if (oldest == nullptr) {
      const auto current = index_.tripFiles.find(currentTripId);
      if (current == index_.tripFiles.end() || current->second.empty()) {
        break;
      }
      oldest = &current->second;
    }
    const std::string name = oldest->front();
    engineLog(EngineLogModule::Fcd, "Cache full: removing file %s", name.c_str());
    // The size is read again before removal, matching what was added to the total.
    totalBytes -= std::max<int64_t>(fcdCacheFileSize(cacheFolder_, name), 0);
    --fileCount;
    removeFcdCacheFile(cacheFolder_, name);
    oldest->erase(oldest->begin());
    removed = true;
  }
  if (removed) {
    updateCacheMeta();
  }
}

bool FcdRecorder::hasServerAddress(const std::string& tripId) {
  if (fcdUrlHasHost(parameters().serverUrl)) {
    return true;
  }
  // Logs only once per trip, tracked through tripWithoutAddress_, instead of once per chunk.
  if (tripWithoutAddress_ != tripId) {
    engineLog(EngineLogModule::Fcd, "No FCD server address");
    tripWithoutAddress_ = tripId;
  }
  return false;
}

std::shared_ptr<FcdPacket> FcdRecorder::readCachedPacket(const std::string& tripId, int32_t chunkId,
                                                         const std::string& name) {
  // Only a regular file directly in the folder, never a link planted under the name.
  if (fcdCacheFileSize(cacheFolder_, name) <= 0) {
    return nullptr;
  }
  return FcdPacket::readFromFile(tripId, chunkId, parameters(), cacheFolder_ + name);
}

int64_t FcdRecorder::nowSeconds() const {
  const int64_t micros = seams_.nowMicros();
  // Floors toward negative infinity instead of truncating: 1500000 gives 1, while -1500000 gives
  // -2 and -1 gives -1.
  return micros / 1000000 - (micros % 1000000 < 0 ? 1 : 0);
}

bool fcdUrlHasHost(const std::string& url) {
  HttpUrl parsed;
  // True only when the url parses and names a non-empty host.
  return parseHttpUrl(url, parsed) && !parsed.host.empty();
}
