#pragma once

#include <array>
#include <cstdint>

#include "tools/mapc/osm/MapFeatures.h"

namespace mapc {

// What a road element's tags give beside its type: the 8-byte attribute record and the
// 8-byte bike-attribute record. MAPPING.md documents every bit.
struct RoadAttributes {
  std::array<uint8_t, 8> record{};
  std::array<uint8_t, 8> bikeRecord{};  // all zero: no bike attributes
  bool reversed = false;                // oneway=-1: the geometry is written backwards
  bool carsAllowed = false;
  bool speedInMph = false;  // the record's speed byte is in mph
};

struct RoadContext {
  uint16_t type = 0;
  bool urban = false;
  bool bicycleRoute = false;
};

RoadAttributes roadAttributesOf(const OsmTags& tags, const RoadContext& context);

}  // namespace mapc
