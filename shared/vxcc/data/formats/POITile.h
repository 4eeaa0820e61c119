#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/data/formats/TileBox.h"

namespace POITileDecodeOptions {
// Exactly this value: categories and positions only, in file order.
inline constexpr uint32_t kPositionsOnly = 0x40;
inline constexpr uint32_t kAlternativeRanking = 0x20;
}  // namespace POITileDecodeOptions

struct POIRecord {
  uint16_t category = 0;
  // As stored, "#" and "$" parts included.
  std::string name;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t groupWord = 0;
  int64_t rank = 0;
  uint32_t hashNumber = 0;
  uint32_t dollarNumber = 0;
};

struct POICategoryRange {
  uint16_t first = 0;
  uint16_t count = 0;
};

// Bit k of flags set: texts[k] was stored (0 wikipedia, 1 website, 2 phone, 3 opening
// hours, 4 street and house number).
struct POIExtraTexts {
  uint8_t flags = 0;
  std::array<std::string, 5> texts;
};

// The points of interest of one tile, decoded from a ".spt" body.
//
// Body: head (an extended head of minor version and patch, and from minor 8 patch 2 on a
// word whose bit 0 says POIs may carry extra texts), box, then groups (a parent-link word)
// of subgroups (a category) of POIs: a position delta, a name and, when texts are
// flagged, a flag byte and up to five texts. The decoder ranks every POI from the numbers
// in its name and lists the POIs by category, ascending.
//
// The body comes from a download or a package: counts and lengths are checked against
// the bytes left before anything is allocated, a tile holds at most 65,535 POIs (its
// index map keeps 16 bits), and damage makes decode answer false.
class POITile {
 public:
  static constexpr size_t kMaxPOIs = 65535;

  // Decodes the body at the stream's cursor. An empty stream prints "Cannot open POI tile
  // %d!" and keeps what the tile held. False when the body is empty or damaged; a damaged
  // tile must be dropped.
  bool decode(MemoryStream& stream, int32_t tileId, uint32_t options);

  // The rank of a POI from its category, numbers and index in its subgroup.
  static int64_t rankOf(uint16_t category, uint32_t hashNumber, uint32_t dollarNumber,
                        uint32_t indexInSubgroup, bool alternativeRanking);
  // Splits "base#hash$dollar" (each part optional) and applies the special names.
  static void readNameNumbers(const std::string& name, uint16_t category, uint32_t& hashNumber,
                              uint32_t& dollarNumber);

  uint8_t version = 0;
  uint8_t minorVersion = 0;
  uint8_t patch = 0;
  bool hasTexts = false;
  TileBox box;
  std::unordered_map<uint16_t, POICategoryRange> categoryIndex;
  std::vector<POIRecord> pois;
  // For the POI at file position k, its index in pois.
  std::vector<uint16_t> indexMap;
  std::unordered_map<uint16_t, POIExtraTexts> extraTexts;
};
