#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/data/access/SegmentTraffic.h"

// One road segment's traffic in a tile: which segment and direction, its current speed
// (km/h, 1 when closed, 0 unknown), how many change points of the tile's list are its own,
// and the level after the last of them.
struct TrafficSegmentEntry {
  static constexpr uint8_t kNoLevel = 255;

  // Direction in bit 0, the segment index of the road tile in bits 1-15.
  uint16_t reference = 0;
  uint8_t speed = 0;
  uint8_t changePointCount = 0;
  uint8_t finalLevel = kNoLevel;
};

// Where along its segment (in 1/255 of the length) the level becomes `level`; -1 is none.
struct TrafficChangePoint {
  uint8_t position = 0;
  int8_t level = -1;
};

// The traffic of one road tile at one zoom, as the traffic manager hands it out. Each
// entry takes as many change points, in order, as its count says.
struct TileTrafficInfo {
  std::vector<TrafficSegmentEntry> entries;
  std::vector<TrafficChangePoint> changePoints;

  // Appends every entry, in order, to the element of its reference: its change points as
  // splits and levels, then the final level, and sets the speed. Change points past the
  // end of the list are left out.
  void exportSegmentSpeeds(SegmentSpeeds& speeds) const;
};
