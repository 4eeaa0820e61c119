#pragma once

#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/items/pipeline/ItemBox.h"

// Where the joining of one attribute run's elements into polylines stands: the pass, the
// element looked at, the run's end, and the first and last points of the elements that
// share the current name and reference.
struct RoadChainCursor {
  static constexpr uint64_t kNoKey = std::numeric_limits<uint64_t>::max();

  int pass = 0;
  uint32_t element = 0;
  uint32_t runEnd = 0;
  uint64_t key = kNoKey;
  // Point (x in the high half, y in the low half) -> element; the first element wins.
  std::unordered_map<uint64_t, uint32_t> starts;
  std::unordered_map<uint64_t, uint32_t> ends;
  // One byte per element of the tile: already part of a polyline.
  std::vector<uint8_t> visited;

  static uint64_t pointKey(vec2<int32_t> p) {
    return static_cast<uint64_t>(static_cast<uint32_t>(p.x)) << 32 | static_cast<uint32_t>(p.y);
  }
};

// A joined polyline: [first, end) of the builder's points, its box in Mercator units, and
// the element it starts with.
struct RoadChainPart {
  int first = 0;
  int end = 0;
  ItemBox box;
  uint32_t firstElement = 0;

  int pointCount() const { return end - first; }
};
