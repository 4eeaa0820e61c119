#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/codecs/LzmaStream.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/data/cache/TileCache.h"
#include "shared/vxcc/data/downloads/TileDownloader.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/support/Eventually.h"
#include "tools/mapdata_service/MapDataService.h"

// A downloader over a fresh data folder, fed by the map data stand-in, with every slot it
// reports through recorded in arrival order ("35 v k size", "34 kind id v", "11 v",
// "29 id ok", "1").
namespace downloader_test {

using namespace std::chrono_literals;

inline constexpr uint32_t kVersion = 20150413;

inline std::mutex eventMutex;
inline std::vector<std::string> events;
inline std::atomic<std::time_t> fakeNow{0};

inline void record(const std::string& event) {
  std::lock_guard lock(eventMutex);
  events.push_back(event);
}
inline std::vector<std::string> recorded() {
  std::lock_guard lock(eventMutex);
  return events;
}

// The reports run after the entry leaves the pending list, so tests wait for them.
inline std::vector<std::string> recordedAtLeast(std::size_t count) {
  eventually([count] { return recorded().size() >= count; });
  return recorded();
}

inline void onTileFileWritten(uint32_t version, uint32_t key, int64_t size) {
  record("35 " + std::to_string(version) + " " + std::to_string(key) + " " + std::to_string(size));
}
inline void onTileDownloaded(int kind, int id, int version) {
  record("34 " + std::to_string(kind) + " " + std::to_string(id) + " " + std::to_string(version));
}
inline void onMetadataReady(int version) {
  record("11 " + std::to_string(version));
}
inline void onTerrainTile(int id, int success) {
  record("29 " + std::to_string(id) + " " + std::to_string(success));
}

// The engine's LZMA container of the bytes.
inline std::string lzma(const std::string& raw) {
  std::string copy = raw;
  MemoryStream source(reinterpret_cast<uint8_t*>(copy.data()), copy.size());
  MemoryStream packed(1024);
  if (!lzmaCompress(source, packed)) {
    return {};
  }
  return std::string(reinterpret_cast<const char*>(packed.start()), packed.size());
}

// Paths under the folder whose names end with a temporary suffix of the downloader.
inline std::vector<std::string> leftovers(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored)) {
    const std::string name = entry.path().string();
    if (name.ends_with(".tszdownload") || name.ends_with(".unpack")) {
      found.push_back(name);
    }
  }
  return found;
}

class DownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::Options options;
    options.waitLimit = 60s;
    service.start(options);
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    downloader.setFolders(service.mapServerUrl() + "v1/", root);
    VXCallbackRegistry& slots = VXCallbackRegistry::instance();
    slots.set(TileCache::kTileFileWrittenSlot, &onTileFileWritten);
    slots.set(kTileDownloadedSlot, &onTileDownloaded);
    slots.set(kMetadataIsReadySlot, &onMetadataReady);
    slots.set(kTerrainTileForPositionDownloadedSlot, &onTerrainTile);
  }
  // Every transfer ends before the downloader does: the HTTP manager reports to it.
  void TearDown() override {
    service.releaseHeld();
    EXPECT_TRUE(eventually([&] {
      for (const std::string& name : watched) {
        if (downloader.isPending(name, 255)) {
          return false;
        }
      }
      return true;
    }));
    VXCallbackRegistry::instance().clearAll();
  }

  // The service path of a downloader name.
  static std::string served(const std::string& name) { return "v1/" + name; }
  std::string local(const std::string& name) const { return root + name; }
  void watch(const std::string& name) { watched.push_back(name); }
  bool settles(const std::string& name) {
    watch(name);
    return eventually([&] { return !downloader.isPending(name, 255); });
  }

  standin::MapDataService service;
  ScratchFolder scratch;
  std::string root = scratch / "v1/";
  TileDownloader downloader{[] { return fakeNow.load(); }};
  std::vector<std::string> watched;
};

}  // namespace downloader_test
