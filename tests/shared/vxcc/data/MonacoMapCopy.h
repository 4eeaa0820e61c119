#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/formats/TileBox.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

// A private copy of the compiled Monaco map version (20150413) as the only version of a
// scratch data folder, so that tests may add, touch and delete cache files. The elevation
// tiles and the world texture tiles, which the data folder's versions share, come along in
// its "world" and "textures" folders.
class MonacoMapCopy {
 public:
  static constexpr uint32_t kVersion = 20150413;

  MonacoMapCopy() {
    const char* dataDir = std::getenv("YPK_DATA_DIR");
    const std::filesystem::path source =
        std::filesystem::path(dataDir != nullptr ? dataDir : "") / "maps" / "v1" / "20150413";
    available_ = std::filesystem::is_directory(source / "meta");
    if (available_) {
      std::filesystem::create_directories(scratch_ / "data/v1");
      std::filesystem::copy(source, scratch_ / "data/v1/20150413",
                            std::filesystem::copy_options::recursive);
      for (const char* shared : {"world", "textures"}) {
        if (std::filesystem::is_directory(source.parent_path() / shared)) {
          std::filesystem::copy(source.parent_path() / shared, std::filesystem::path(scratch_ / "data/v1") / shared,
                                std::filesystem::copy_options::recursive);
        }
      }
    }
    parameters.dataPaths[0] = scratch_ / "data";
    parameters.preinstalledMapsPath = scratch_ / "bundle";
  }

  bool available() const { return available_; }
  std::string versionFolder() const { return scratch_ / "data/v1/20150413/"; }
  std::string cacheFolder() const { return versionFolder() + "cache/"; }
  std::string elevationFolder() const { return scratch_ / "data/v1/world/"; }
  const ScratchFolder& scratch() const { return scratch_; }
  // The ids of the cache's tile files of one kind (".sng", ".spt", ".rng"), ascending.
  std::vector<uint32_t> tileIds(const std::string& extension) const {
    std::vector<uint32_t> ids;
    for (const auto& entry : std::filesystem::directory_iterator(cacheFolder())) {
      if (entry.path().extension() == extension) {
        ids.push_back(
            static_cast<uint32_t>(std::strtoul(entry.path().stem().c_str(), nullptr, 10)));
      }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  // The extract's box.
  static TileBox box() {
    const vec2<double> southWest = gpsToMercator(7.349, 43.71);
    const vec2<double> northEast = gpsToMercator(7.491, 43.77);
    return {static_cast<int32_t>(southWest.x), static_cast<int32_t>(northEast.y),
            static_cast<int32_t>(northEast.x), static_cast<int32_t>(southWest.y)};
  }
  static MercatorPosition at(double longitude, double latitude) {
    const vec2<double> p = gpsToMercator(longitude, latitude);
    return {static_cast<int32_t>(p.x), static_cast<int32_t>(p.y)};
  }

  VXInitParameters parameters;

 private:
  ScratchFolder scratch_;
  bool available_ = false;
};
