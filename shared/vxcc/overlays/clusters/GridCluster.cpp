/*
 * Widens and overlap-tests raster cell ranges, and settles a cluster once all its members have
 * joined. finalize first clears every hidden flag. It then hides map places that sit on a custom
 * place, and hides repeated type-and-name map places. Only after that does it count the members
 * left visible and choose the leader and the representative from them, so the passes must keep
 * this order. The leader's position becomes the cluster's world position.
 */
#include "shared/vxcc/overlays/clusters/GridCluster.h"

#include <algorithm>
#include <cstdlib>

#include "shared/vxcc/overlays/clusters/ClusterGrid.h"

void CellRange::widen(const CellRange& other) {
  firstColumn = std::min(firstColumn, other.firstColumn);
  firstRow = std::min(firstRow, other.firstRow);
  lastColumn = std::max(lastColumn, other.lastColumn);
  lastRow = std::max(lastRow, other.lastRow);
}

// Both ends are inclusive, so ranges that share only a border column or row intersect; the default
// empty range fails the first test against any range whose last column is below the int32 maximum.
bool CellRange::intersects(const CellRange& other) const {
  return firstColumn <= other.lastColumn && firstRow <= other.lastRow &&
         lastColumn >= other.firstColumn && lastRow >= other.firstRow;
}

namespace {

// Manhattan distance in 64 bits, so differences of extreme int32 coordinates cannot overflow; for
// example (0,0) and (1,0) are within 1, but (1,1) is not, with a sum of 2.
bool within(const ClusterItem& a, const ClusterItem& b, int64_t distance) {
  return std::llabs(static_cast<int64_t>(a.x) - b.x) +
             std::llabs(static_cast<int64_t>(a.y) - b.y) <=
         distance;
}

// Leaders go by type, then by position; on one position the later member wins.
bool leadsBefore(const ClusterItem& candidate, const ClusterItem& leader) {
  // Codes compare as signed 16-bit values, so a code of 0x8000 or more turns negative and leads
  // before small codes.
  const auto candidateType = static_cast<int16_t>(candidate.typeCode);
  const auto leaderType = static_cast<int16_t>(leader.typeCode);
  if (candidateType != leaderType) {
    return candidateType < leaderType;
  }
  if (candidate.x != leader.x) {
    return candidate.x < leader.x;
  }
  // The <= makes an equal position return true, which lets a later member on the leader's spot
  // replace it in finalize's loop.
  return candidate.y <= leader.y;
}

}  // namespace

void GridCluster::finalize() {
  for (ClusterItem& member : members) {
    member.hidden = false;
  }
  // A map place under a custom place would draw the same spot twice.
  for (const ClusterItem& custom : members) {
    if (custom.kind != ClusterItem::kCustomPlace) {
      continue;
    }
    for (ClusterItem& other : members) {
      // The break means each custom place hides at most one map place: the first one in member
      // order within one unit.
      if (other.kind != ClusterItem::kCustomPlace && within(custom, other, 1)) {
        other.hidden = true;
        break;
      }
    }
  }
  // One named place is often stored more than once; only the named type 303 keeps them all.
  for (size_t i = 0; i < members.size(); ++i) {
    const ClusterItem& member = members[i];
    // Hidden members are skipped so that a hidden copy hides nothing, which keeps the first
    // visible member of each type-and-name group.
    if (member.hidden || member.kind == ClusterItem::kCustomPlace ||
        member.typeCode == ClusterGrid::kUnmergedNameTypeCode) {
      continue;
    }
    for (size_t j = 0; j < members.size(); ++j) {
      ClusterItem& other = members[j];
      if (j != i && !other.hidden && other.kind != ClusterItem::kCustomPlace &&
          other.typeCode == member.typeCode && other.name == member.name) {
        other.hidden = true;
      }
    }
  }
  int32_t visible = 0;
  hasCustomMember = false;
  leader = -1;
  representative = -1;
  for (size_t i = 0; i < members.size(); ++i) {
    const ClusterItem& member = members[i];
    if (member.hidden) {
      continue;
    }
    ++visible;
    hasCustomMember = hasCustomMember || member.kind == ClusterItem::kCustomPlace;
    const auto index = static_cast<int32_t>(i);
    if (leader < 0 || leadsBefore(member, members[static_cast<size_t>(leader)])) {
      leader = index;
    }
    // The strict < keeps the earliest member on equal priorities; for priorities 5, 3, 3 the
    // representative is index 1.
    if (representative < 0 ||
        member.priority < members[static_cast<size_t>(representative)].priority) {
      representative = index;
    }
  }
  // With no visible member, leader stays −1, the count minus one is −1, and worldX and worldY keep
  // their earlier values.
  visibleCountMinusOne = visible - 1;
  if (leader >= 0) {
    worldX = members[static_cast<size_t>(leader)].x;
    worldY = members[static_cast<size_t>(leader)].y;
  }
}
