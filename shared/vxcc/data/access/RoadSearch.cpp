/*
 * Runs searches that span several road tiles, fetched by id through the caller's fetch.
 * collectSegmentsAround pools every tile's segments within a radius into one distance-ordered
 * multimap, then trims the fallback offers. findNearestNamedRoad doubles a square round the point,
 * asking the tree query for its tiles each time, until one of them yields a named segment.
 */
#include "shared/vxcc/data/access/RoadSearch.h"

#include <cstddef>
#include <iterator>

namespace {

constexpr uint32_t kTextNumberMask = 0xFFFFF;
constexpr int32_t kFirstHalfSize = 10;
constexpr int32_t kHalfSizeLimit = 1000;
constexpr int kGroupShift = 9;

TileBox squareAround(MercatorPosition p, int32_t halfSize) {
  return {p.x - halfSize, p.y - halfSize, p.x + halfSize, p.y + halfSize};
}

}  // namespace

bool collectSegmentsAround(const std::vector<uint32_t>& ids, const RoadTileFetch& fetch, int32_t x,
                           int32_t y, float radius, int32_t fallback, std::set<uint32_t>* missing,
                           const std::atomic<bool>* keepRunning, SegmentsByDistance& found) {
  found.clear();
  std::size_t tilesWithoutNear = 0;
  for (const uint32_t id : ids) {
    const std::shared_ptr<const RoadTile> tile = fetch(id);
    if (!tile) {
      if (missing != nullptr) {
        missing->insert(id);
      }
    } else if (!tile->findSegmentsNear(x, y, found, radius, static_cast<int32_t>(id), fallback,
                                       keepRunning)) {
      ++tilesWithoutNear;
    }
    // This is checked after each tile: a stop answers false and leaves found holding whatever was
    // collected so far.
    if (keepRunning != nullptr && !keepRunning->load(std::memory_order_relaxed)) {
      return false;
    }
  }
  // Example: of tiles A, B and C, only A has two segments in range. found then holds those two
  // plus the offers of B and C as the two farthest, and dropping 2 keeps A's pair. With nothing in
  // range, found holds three offers and the drop is capped at 2, keeping the nearest.
  if (fallback == 1 && tilesWithoutNear != 0 && !found.empty()) {
    // Each tile without a near segment offered one fallback, farther than every segment in
    // range; when nothing was in range the nearest offer stays.
    std::size_t drop = tilesWithoutNear;
    if (drop >= found.size()) {
      drop = found.size() - 1;
    }
    found.erase(std::prev(found.end(), static_cast<std::ptrdiff_t>(drop)), found.end());
  }
  return !found.empty();
}

int32_t findNearestNamedRoad(MercatorPosition p, const RoadTreeQuery& query,
                             const RoadTileFetch& fetch, const RoadAttributeTable& attributes,
                             NearestRoad& nearest) {
  std::vector<uint32_t> ids;
  // Half-sizes run 10, 20, ... 640; doubling to 1280 passes the limit, so at most seven squares
  // are queried, each listing its tiles afresh.
  for (int32_t halfSize = kFirstHalfSize; halfSize < kHalfSizeLimit; halfSize *= 2) {
    ids.clear();
    query(squareAround(p, halfSize), ids);
    bool found = false;
    float bestDistance = 0.0f;
    NearestRoad best;
    for (const uint32_t id : ids) {
      const std::shared_ptr<const RoadTile> tile = fetch(id);
      uint32_t segmentIndex = 0;
      float distance = 0.0f;
      if (!tile || !tile->findNearestSegment(p.x, p.y, segmentIndex, distance, attributes)) {
        continue;
      }
      // Because the comparison is strict, the earlier tile stays among equal distances.
      if (found && !(distance < bestDistance)) {
        continue;
      }
      const RoadSegment& segment = tile->segments[segmentIndex];
      uint32_t elementIndex = 0;
      const RoadElement* element = tile->getElementOfSegment(segmentIndex, elementIndex);
      found = true;
      bestDistance = distance;
      best.tileId = static_cast<int32_t>(id);
      // Only valueA's low 20 bits decide, but when they are non-zero the whole of valueA is kept.
      best.textId = (segment.valueA & kTextNumberMask) != 0 ? segment.valueA : segment.valueB;
      best.classValue = static_cast<int32_t>(segment.country) |
                        (static_cast<int32_t>(segment.groupValue) << kGroupShift);
      best.elementWord = element != nullptr ? element->subgroupWord : 0;
    }
    if (found) {
      nearest = best;
      return best.tileId;
    }
  }
  return 0;
}
