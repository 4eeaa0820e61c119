#pragma once

// The Monaco version that the map compiler writes at build time (under YPK_DATA_DIR), read
// once into memory: every stored tile file with its expanded body, and the road attribute
// table. A benchmark that finds it empty skips with kMonacoMissing.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/data/formats/RoadAttributeTable.h"
#include "shared/vxcc/data/formats/StoredTileFile.h"

inline constexpr uint32_t kMonacoVersion = 20150413;
inline constexpr const char* kMonacoMissing =
    "compiled Monaco data missing (build monaco_maps and set YPK_DATA_DIR, or run scripts/bench)";

// Tile kinds in the order of the cache key's low bits.
enum class MonacoKind : uint32_t { kPOI = 0, kRoad = 1, kShape = 2 };

struct MonacoTile {
  uint32_t id = 0;
  std::string stored;  // the file as on disk: flag byte, then LZMA or raw body
  std::string body;    // the expanded body
};

struct MonacoData {
  std::filesystem::path versionFolder;  // <data>/maps/v1/20150413
  std::vector<MonacoTile> tiles[3];     // by MonacoKind, ascending id
  std::vector<uint8_t> attributes;

  bool loaded() const { return !tiles[0].empty() && !tiles[1].empty() && !tiles[2].empty(); }
  std::vector<MonacoTile>& of(MonacoKind kind) { return tiles[static_cast<uint32_t>(kind)]; }
  RoadAttributeTable attributeTable() const {
    return {attributes.data(), attributes.size() / RoadAttributeTable::kRecordBytes};
  }
  size_t bodyBytes(MonacoKind kind) {
    size_t total = 0;
    for (const MonacoTile& tile : of(kind)) {
      total += tile.body.size();
    }
    return total;
  }
};

inline std::string readMonacoFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline MonacoData loadMonacoData() {
  MonacoData data;
  const char* dataDir = std::getenv("YPK_DATA_DIR");
  if (dataDir == nullptr) {
    return data;
  }
  data.versionFolder = std::filesystem::path(dataDir) / "maps/v1" / std::to_string(kMonacoVersion);
  std::error_code error;
  if (!std::filesystem::is_directory(data.versionFolder / "cache", error)) {
    return data;
  }
  const std::string attributes = readMonacoFile(data.versionFolder / "meta/attributes");
  data.attributes.assign(attributes.begin(), attributes.end());
  data.attributes.resize(data.attributes.size() -
                         data.attributes.size() % RoadAttributeTable::kRecordBytes);
  MemoryStream expanded(65536);
  for (const auto& entry :
       std::filesystem::directory_iterator(data.versionFolder / "cache", error)) {
    const std::string extension = entry.path().extension().string();
    const MonacoKind kind = extension == ".rng"   ? MonacoKind::kRoad
                            : extension == ".sng" ? MonacoKind::kShape
                                                  : MonacoKind::kPOI;
    if (extension != ".rng" && extension != ".sng" && extension != ".spt") {
      continue;
    }
    MonacoTile tile;
    tile.id = static_cast<uint32_t>(std::strtoul(entry.path().stem().c_str(), nullptr, 10));
    tile.stored = readMonacoFile(entry.path());
    if (!decodeStoredTile(reinterpret_cast<const uint8_t*>(tile.stored.data()), tile.stored.size(),
                          expanded)) {
      continue;
    }
    tile.body.assign(reinterpret_cast<const char*>(expanded.start()), expanded.size());
    data.of(kind).push_back(std::move(tile));
  }
  for (std::vector<MonacoTile>& tiles : data.tiles) {
    std::sort(tiles.begin(), tiles.end(),
              [](const MonacoTile& a, const MonacoTile& b) { return a.id < b.id; });
  }
  return data;
}

inline MonacoData& monacoData() {
  static MonacoData data = loadMonacoData();
  return data;
}
