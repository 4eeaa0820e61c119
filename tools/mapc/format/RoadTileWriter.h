#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/TileBox.h"

namespace mapc {

// A road node: its Mercator position and the two low bits that keep apart distinct nodes
// landing on one position.
struct RoadNode {
  int32_t x = 0;
  int32_t y = 0;
  uint8_t key = 0;
};

struct RoadSegmentSource {
  std::vector<RoadNode> innerPoints;  // written without their key bits
  RoadNode end;
};

// Values of 0 are not written (the reader's default).
struct RoadElementSource {
  uint32_t attributeIndex = 0;
  uint32_t valueA = 0;
  uint32_t valueB = 0;
  uint32_t valueC = 0;
  uint32_t valueD = 0;
  // tile << 12 | element index, 0 for none.
  uint32_t elementLink = 0;
  RoadNode first;
  std::vector<RoadSegmentSource> segments;
};

struct RoadSubgroupSource {
  uint32_t parentLink = 0;  // kind | file position << 2 | tile << 14
  std::vector<RoadElementSource> elements;
};

struct RoadGroupSource {
  uint32_t groupWord = 0;  // country | state << 9
  std::vector<RoadSubgroupSource> subgroups;
};

struct RoadPointRecordSource {
  RoadNode nodes[3];
  uint8_t bytes[2] = {0, 0};
};

struct LinkRecordSource {
  uint16_t v = 0;
  uint32_t w = 0;
  uint32_t y = 0;
};

struct LinkEntrySource {
  uint32_t elementIndex = 0;
  std::vector<LinkRecordSource> records;  // at most 255
};

struct RoadTileSource {
  TileBox box;
  uint32_t highIdPart = 0;
  std::vector<RoadGroupSource> groups;
  std::vector<RoadPointRecordSource> recordsA;  // byte 0 only
  std::vector<LinkEntrySource> linkEntries;
  std::vector<RoadPointRecordSource> recordsB;
};

// The ".rng" body: major version 3 with the extended head (minor 10), the trailing
// sections always present so every decode option finds them.
std::string writeRoadTile(const RoadTileSource& tile);

}  // namespace mapc
