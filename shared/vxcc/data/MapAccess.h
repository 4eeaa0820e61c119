#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared/vxcc/data/MapVersionList.h"
#include "shared/vxcc/data/MapVersionSlot.h"
#include "shared/vxcc/data/TileDownloader.h"

struct VXInitParameters;
class MapVersionRegistry;

// Access to the map data of the loaded map versions. One instance per process,
// created by engine start-up and kept until exit.
class MapAccess {
 public:
  static constexpr std::size_t kSlotCount = 8;

  // Moves older undated layouts of each configured data folder into the current one;
  // runs before the engine's map access exists.
  static void migrateDataFolders(const VXInitParameters& parameters);

  // The instance, built on the first call with the engine's version registry.
  static MapAccess* createInstance(const VXInitParameters& parameters, uint32_t textCacheCapacity);
  // Null before createInstance.
  static MapAccess* getInstance();

  // Tests build their own instance over a registry of their own. The text cache comes
  // with tile access; its capacity is taken now so callers need not change.
  MapAccess(const VXInitParameters& parameters, uint32_t textCacheCapacity,
            MapVersionRegistry& registry);
  MapAccess(const MapAccess&) = delete;
  MapAccess& operator=(const MapAccess&) = delete;

  // Re-reads the installed versions of the current data folder into the slots, newest
  // first. No other thread may use the slots meanwhile.
  void reloadMapVersions();

  // Replaces the list from the local file when it holds at least one usable record.
  void readMapVersionList();
  // Fetches the service's list and stores it when it names a newer version than slot 0's
  // or when no local list exists; true when a new list was stored. The list is re-read
  // in every case. A body over the list limit is refused and stores nothing.
  bool downloadMapVersionList();
  // The list record of the version in `slot`; false when the slot is empty or unlisted.
  bool getMapVersionInfo(std::size_t slot, MapVersionRecord& record);
  // The list index of `version`, with the record copied out; -1 when the version is not
  // listed or needs a newer engine than this one.
  int findMapVersionRecord(uint32_t version, MapVersionRecord& record);
  std::vector<MapVersionRecord> mapVersionList();
  bool hasMapVersionList();

  // 0 for a slot past the loaded count.
  uint32_t slotVersion(std::size_t slot) const;
  uint32_t currentVersion() const { return slotVersion(0); }
  int slotCount() const { return slotCount_; }

  // The map server address followed by "v1/"; set on the interface thread during start-up,
  // and handed to the tile downloader as its base address.
  void setServerBase(const std::string& serverBase);
  const std::string& serverBase() const { return serverBase_; }
  TileDownloader& tileDownloader() { return tileDownloader_; }
  MapVersionRegistry& versionRegistry() { return registry_; }

 private:
  // The download and store of downloadMapVersionList, without the final re-read.
  bool fetchNewerMapVersionList();

  MapVersionRegistry& registry_;
  std::string serverBase_;
  std::array<MapVersionSlot, kSlotCount> slots_{};
  std::vector<MapVersionRecord> versionList_;  // under versionListMutex_
  int slotCount_ = 0;
  TileDownloader tileDownloader_;
  std::mutex versionListMutex_;
};
