#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shared/vxcc/data/access/TileTrafficInfo.h"
#include "shared/vxcc/data/formats/RoadAttributeTable.h"

class MapAccess;

// What the road and traffic builds read besides the road tile: the version's attribute
// table, the texts of names and references, and the traffic of a tile. The map access
// answers by default; tests hand in their own records.
struct RoadDataSource {
  // The attribute table of a version slot; count 0 while it is not loaded.
  std::function<RoadAttributeTable(std::size_t slot)> attributes;
  // The text of an id into `text`, at most 1,023 bytes. False without text; `missing` tells
  // that its bucket must be downloaded first (its download is then queued).
  std::function<bool(std::size_t slot, uint32_t textId, std::string& text, bool& missing)> readText;
  // The traffic of a road tile at a zoom; empty when there is none.
  std::function<std::shared_ptr<const TileTrafficInfo>(uint32_t tileId, int zoom)> trafficInfo;

  // Reads through the map access; with none every answer is empty.
  static RoadDataSource fromMapAccess(MapAccess* access);
};
