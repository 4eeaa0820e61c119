// Road tile bodies from outside through the routing map's packing step: decode with the
// restriction and bicycle tables, bind, pack into a fresh map without levels.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/state/VXInitParameters.h"

namespace {

constexpr uint32_t kTileId = 7;
constexpr uint32_t kLargestTileId = 16;
constexpr uint32_t kAttributeCount = 300;

// Road type i has the OSM type i, so the ferry types and the flag bits are both reached.
const RoadAttributeTable& attributes() {
  static const std::vector<uint8_t> records = [] {
    std::vector<uint8_t> bytes(kAttributeCount * RoadAttributeTable::kRecordBytes, 0);
    for (uint32_t i = 0; i < kAttributeCount; ++i) {
      bytes[i * RoadAttributeTable::kRecordBytes] = static_cast<uint8_t>(i & 3);
      bytes[i * RoadAttributeTable::kRecordBytes + 4] = static_cast<uint8_t>(i);
      bytes[i * RoadAttributeTable::kRecordBytes + 5] = static_cast<uint8_t>(i >> 8);
    }
    return bytes;
  }();
  static const RoadAttributeTable table{records.data(), kAttributeCount};
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CRoutingMap& map = *CRoutingMap::createInstance(nullptr, 0, VxRouterInitParameters{});
  std::vector<uint8_t> bytes(data, data + size);
  MemoryStream stream(bytes.data(), bytes.size());
  RoadTile tile;
  const uint32_t options =
      RoadTileDecodeOptions::kPointRecordsA | RoadTileDecodeOptions::kPointRecordsB;
  if (!tile.decode(stream, kTileId, options) || !tile.bindAttributes(attributes())) {
    return 0;
  }
  std::lock_guard<std::mutex> lock(CRoutingMap::tileLock());
  map.prepareTileTables(kLargestTileId);
  if (CRoutingMap::tables().countryCodes.empty())
    map.buildCountryTables();
  TileLoadOptions load;
  load.withBicycleData = (size & 1) != 0;
  map.packTile(tile, kTileId, attributes(), load);
  // Again with geometry and names: the geometry-only path of a loaded tile.
  load.withGeometry = true;
  load.withNames = true;
  map.packTile(tile, kTileId, attributes(), load);
  return 0;
}
