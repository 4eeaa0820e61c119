/*
 * Estimates a road tile's memory for the LRU cache. It sums fixed per-tile, per-segment and
 * per-element sizes with the allocated capacity, not the size, of the tile's other lists.
 */
#include "shared/vxcc/data/cache/RoadTileMap.h"

namespace {

constexpr uint64_t kTileBytes = 700;
constexpr uint64_t kSegmentBytes = 52;
constexpr uint64_t kElementBytes = 32;

template <typename T>
uint64_t allocatedBytes(const std::vector<T>& list) {
  return static_cast<uint64_t>(list.capacity()) * sizeof(T);
}

}  // namespace

uint64_t RoadTileWeight::operator()(const std::shared_ptr<RoadTile>& tile) const {
  if (!tile) {
    // A null handle still weighs the fixed part, so it counts toward the cache's capacity.
    return kTileBytes;
  }
  return kTileBytes + kSegmentBytes * tile->segments.size() +
         kElementBytes * tile->elements.size() + allocatedBytes(tile->attributeRuns) +
         allocatedBytes(tile->companionRecords) + allocatedBytes(tile->pointRecordsA) +
         allocatedBytes(tile->pointRecordsB) + allocatedBytes(tile->points) +
         allocatedBytes(tile->linkRecords);
}
