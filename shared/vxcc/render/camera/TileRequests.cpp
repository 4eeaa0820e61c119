/*
 * Turns the visible-tile groups into build requests. queueTileRequests asks the owner's
 * tileNeedsUpdate about every tile of the roads, shapes and places groups and gathers the tiles
 * answered 1 into the selector. It then merges them into a TileRequestSet, which keeps one request
 * per key in priority order. issueTileRequests hands the keys in that order to both owner reports.
 */
#include "shared/vxcc/render/camera/TileRequests.h"

#include <cmath>
#include <tuple>

namespace {

constexpr uint8_t kUrgentBit = 0x80;
constexpr uint8_t kPriorityBits = 0x1F;

const TileGroup& groupOf(const TileQueryResult& result, TileKind kind) {
  switch (kind) {
    case kTileKindRoads:
      return result.roads;
    case kTileKindShapes:
      return result.shapes;
    default:
      return result.places;
  }
}

// Boxes are inclusive [minX, minY, maxX, maxY], so a tile ending at x = 100 meets a query starting
// at x = 100.
bool boxesMeet(const std::array<int32_t, 4>& tile, const MercatorBox& query) {
  return query.maxX >= tile[0] && query.maxY >= tile[1] && tile[2] >= query.minX &&
         tile[3] >= query.minY;
}

}  // namespace

// The key comes last so two requests with different keys never compare equal; without it the set
// would drop a second tile with the same urgency, priority and distance. Example: byte 0x83
// (urgent, priority 3) sorts before 0x01 (not urgent, priority 1), because !urgent false precedes
// true.
bool TileRequestOrder::operator()(const TileRequest& a, const TileRequest& b) const {
  const bool aUrgent = (a.byte & kUrgentBit) != 0;
  const bool bUrgent = (b.byte & kUrgentBit) != 0;
  return std::make_tuple(!aUrgent, a.byte & kPriorityBits, a.distance, a.key) <
         std::make_tuple(!bUrgent, b.byte & kPriorityBits, b.distance, b.key);
}

bool TileRequestSet::insert(const TileRequest& request) {
  // keys_ deduplicates by key alone. ordered_ also compares the byte and distance, so the same key
  // with another byte would otherwise enter twice. The first request for a key wins.
  if (!keys_.insert(request.key).second) {
    return false;
  }
  ordered_.insert(request);
  return true;
}

void TileRequestSet::clear() {
  ordered_.clear();
  keys_.clear();
}

void selectTilesInBox(const std::vector<TileQueryResult>& results, std::size_t slot,
                      const MercatorBox& query, TileKind kind, TileGroup& out) {
  if (slot >= results.size()) {
    return;
  }
  const TileGroup& group = groupOf(results[slot], kind);
  for (std::size_t i = 0; i < group.size(); ++i) {
    if (boxesMeet(group.boxes[i], query)) {
      out.append(group.ids[i], group.boxes[i], group.bytes[i]);
    }
  }
}

uint32_t tileDistance(const std::array<int32_t, 4>& box, int32_t centerX, int32_t centerY) {
  // Sums in 64 bits: boxes near the world's edge would overflow in 32.
  const auto boxCenterX = static_cast<int32_t>((int64_t{box[0]} + box[2]) / 2);
  const auto boxCenterY = static_cast<int32_t>((int64_t{box[1]} + box[3]) / 2);
  // Example: box [0, 0, 10, 20] against centre (0, 0) has its centre at (5, 10); sqrt(125) ≈ 11.18
  // truncates to 11.
  const auto dx = static_cast<float>(int64_t{boxCenterX} - centerX);
  const auto dy = static_cast<float>(int64_t{boxCenterY} - centerY);
  return static_cast<uint32_t>(std::sqrt(dx * dx + dy * dy));
}

void collectTileRequests(TileRequestSelector& selector, const TileGroup& group,
                         const VXViewState& view, int32_t centerX, int32_t centerY, int mode) {
  if (!selector.callbacks.tileNeedsUpdate) {
    return;
  }
  for (std::size_t i = 0; i < group.size(); ++i) {
    const uint32_t key =
        static_cast<uint32_t>(group.kind & 3) | (static_cast<uint32_t>(group.ids[i]) << 2);
    // Only an answer of exactly 1 queues the tile; any other value skips it.
    if (selector.callbacks.tileNeedsUpdate(key, view, mode) == 1) {
      selector.requests.push_back(
          {key, group.bytes[i], tileDistance(group.boxes[i], centerX, centerY)});
    }
  }
}

void queueTileRequests(TileRequestSelector& selector, const VXViewState& view,
                       const TileGroup& roads, const TileGroup& shapes, const TileGroup& places,
                       TileRequestSet& requestSet, int mode) {
  const auto centerX = static_cast<int32_t>(view.centerX);
  const auto centerY = static_cast<int32_t>(view.centerY);
  // Mode 1 keeps the requests already pending. The set is not cleared here, so keys it already
  // holds are refused when merged.
  if (mode != 1) {
    selector.requests.clear();
  }
  collectTileRequests(selector, roads, view, centerX, centerY, mode);
  collectTileRequests(selector, shapes, view, centerX, centerY, mode);
  collectTileRequests(selector, places, view, centerX, centerY, mode);
  for (const TileRequest& request : selector.requests) {
    requestSet.insert(request);
  }
}

int issueTileRequests(TileRequestSelector& selector, const VXViewState& view,
                      const TileRequestSet& requestSet, int mode) {
  std::vector<uint32_t> keys;
  keys.reserve(requestSet.size());
  // ordered() iterates in TileRequestOrder, so both reports see urgent keys first, then by
  // priority and nearness.
  for (const TileRequest& request : requestSet.ordered()) {
    keys.push_back(request.key);
  }
  if (selector.callbacks.onLayersUpdate) {
    selector.callbacks.onLayersUpdate(keys, view);
  }
  return selector.callbacks.onTileUpdated ? selector.callbacks.onTileUpdated(keys, view, mode) : 0;
}
