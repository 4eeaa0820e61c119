#pragma once

#include <cstdint>

#include "shared/vxcc/data/formats/RoadTile.h"

// The kind in the low three bits of a restriction record's kind byte; the bits above it
// name the vehicles the record holds for.
enum class RestrictionKind : uint8_t {
  kBarrier = 0,
  kMandatoryTurn = 1,
  kProhibitedTurn = 2,
  kNodeCost = 3,
};

inline RestrictionKind restrictionKindOf(const RoadPointRecord& record) {
  return static_cast<RestrictionKind>(record.bytes[0] & 0x7);
}
