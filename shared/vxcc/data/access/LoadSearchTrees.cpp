/*
 * Caches, per version slot, the tile ids that the roads, shapes and places index trees return for
 * a view box. loadSearchTrees reuses the cached result while its bounds still cover the requested
 * box and all three maximum levels match. Otherwise it stores the box widened to twice its extent
 * about its centre and refills the three tile groups through queryInto.
 */
#include "shared/vxcc/data/access/LoadSearchTrees.h"

#include <algorithm>
#include <limits>

#include "shared/vxcc/data/access/MapAccess.h"

namespace {

bool covers(const MercatorBox& outer, const MercatorBox& inner) {
  return inner.minX >= outer.minX && inner.minY >= outer.minY && inner.maxX <= outer.maxX &&
         inner.maxY <= outer.maxY;
}

int32_t clampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// [centre - extent, centre + extent] along one axis, in 64 bits so that no view box
// overflows.
void doubleAxis(int32_t low, int32_t high, int32_t& outLow, int32_t& outHigh) {
  // Integer division truncates toward zero. Example: low 0, high 100 gives centre 50 and extent
  // 100, so the new axis is [-50, 150].
  const int64_t centre = (int64_t{low} + high) / 2;
  const int64_t extent = int64_t{high} - low;
  outLow = clampToInt32(centre - extent);
  outHigh = clampToInt32(centre + extent);
}

void queryInto(const TileIndexTree& tree, const TileBox& box, int32_t maxLevel, TileGroup& group) {
  // The buffers keep their capacity between calls on the same thread; each call clears them before
  // querying.
  thread_local std::vector<uint32_t> ids;
  thread_local std::vector<TileBox> boxes;
  thread_local std::vector<uint8_t> levels;
  ids.clear();
  boxes.clear();
  levels.clear();
  tree.queryWithBoxes(box, maxLevel, ids, boxes, levels);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const TileBox& tile = boxes[i];
    group.append(static_cast<int32_t>(ids[i]), {tile.x0, tile.y0, tile.x1, tile.y1}, levels[i]);
  }
}

}  // namespace

bool loadSearchTrees(std::vector<TileQueryResult>& results, MapAccess& access, std::size_t slot,
                     const MercatorBox& box, int32_t roadsMaxLevel, int32_t shapesMaxLevel,
                     int32_t placesMaxLevel) {
  if (slot >= results.size()) {
    return true;
  }
  // Version 0 still runs a query, but a real version whose trees are not all loaded leaves the
  // cache untouched.
  if (access.slotVersion(slot) != 0 && !access.hasSearchTrees(slot)) {
    return true;
  }
  TileQueryResult& cached = results[slot];
  if (roadsMaxLevel == cached.roadsMaxLevel && shapesMaxLevel == cached.shapesMaxLevel &&
      placesMaxLevel == cached.placesMaxLevel && covers(cached.bounds, box)) {
    // Nothing is requeried: the cached groups still serve this view.
    return false;
  }
  // The groups are emptied first because queryInto only appends to them.
  cached.clearLists();
  doubleAxis(box.minX, box.maxX, cached.bounds.minX, cached.bounds.maxX);
  doubleAxis(box.minY, box.maxY, cached.bounds.minY, cached.bounds.maxY);
  cached.roadsMaxLevel = roadsMaxLevel;
  cached.shapesMaxLevel = shapesMaxLevel;
  cached.placesMaxLevel = placesMaxLevel;
  const TileBox query{cached.bounds.minX, cached.bounds.minY, cached.bounds.maxX,
                      cached.bounds.maxY};
  queryInto(access.getRoadsTree(slot), query, roadsMaxLevel, cached.roads);
  queryInto(access.getShapesTree(slot), query, shapesMaxLevel, cached.shapes);
  queryInto(access.getPoisTree(slot), query, placesMaxLevel, cached.places);
  return true;
}
