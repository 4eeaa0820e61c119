// The road geometry queries of MapAccess: tile selection through the slot's roads tree,
// the fetch, and the searches of RoadGeometry and RoadSearch.

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/access/RoadGeometry.h"

namespace {

constexpr int32_t kLowestTreeLevel = 1;
// The deepest tree level searched by findNearestRoad.
constexpr int32_t kNearestRoadLevels = 5;
constexpr uint32_t kWithPointRecords = RoadTileDecodeOptions::kPointRecordsA;
// Added to the matching radius to get the point record search radius.
constexpr float kPointRecordMarginMetres = 1000.0f;

// The bounds are computed in double, so x ± halfSize cannot overflow int32 before conversion.
TileBox squareAround(int32_t x, int32_t y, double halfSize) {
  return {saturatingTruncate(x - halfSize), saturatingTruncate(y - halfSize),
          saturatingTruncate(x + halfSize), saturatingTruncate(y + halfSize)};
}

}  // namespace

// `found` is always cleared. The metre radius is converted to map units at row y. Tiles come from
// tree levels 1 to maximumLevel and are fetched without caching in roadTileMap_. The result and
// any missing ids come from collectSegmentsAround.
bool MapAccess::getRoadTilesAround(std::size_t slot, int32_t x, int32_t y,
                                   SegmentsByDistance& found, int32_t maximumLevel,
                                   float radiusMetres, int32_t fallback,
                                   std::set<uint32_t>* missing, uint8_t components,
                                   const std::atomic<bool>* keepRunning) {
  found.clear();
  const float radius = metresToMapUnits(y, radiusMetres);
  std::vector<uint32_t> ids;
  getRoadsTree(slot).query(squareAround(x, y, radius), kLowestTreeLevel, maximumLevel, ids);
  const RoadTileFetch fetch = [&](uint32_t id) -> std::shared_ptr<const RoadTile> {
    return getRoadTile(slot, id, components, 0);
  };
  return collectSegmentsAround(ids, fetch, x, y, radius, fallback, missing, keepRunning, found);
}

// Only the tile named by position.tileId is used. If it is not available (not loaded, queued, or
// without attributes), its id goes into `missing` and false is returned.
bool MapAccess::locateOnRoad(std::size_t slot, MercatorPosition point, RoadPosition& position,
                             std::set<uint32_t>* missing, uint8_t components) {
  const auto tileId = static_cast<uint32_t>(position.tileId);
  const std::shared_ptr<RoadTile> tile = getRoadTile(slot, tileId, components, 0);
  if (!tile) {
    if (missing != nullptr) {
      missing->insert(tileId);
    }
    return false;
  }
  return locateOnTileSegment(*tile, point, position);
}

// Uses neither a slot nor a tile. The outputs are written only when the projection succeeds.
bool MapAccess::distanceToPolyline(int32_t x, int32_t y,
                                   const std::vector<MercatorPosition>& points,
                                   MercatorPosition& projected, int32_t& subSegment, double& along,
                                   double& total) {
  PolylineProjection projection;
  if (!projectOntoPolyline({x, y}, points.data(), points.size(), projection)) {
    return false;
  }
  projected = projection.point;
  subSegment = projection.subSegment;
  along = projection.along;
  total = projection.total;
  return true;
}

// Fills roadTileMap_ ahead of use. Tiles already in it are skipped. Tiles not yet available are
// skipped without a report, so a later call retries them.
void MapAccess::loadRoadTilesInBox(std::size_t slot, const TileBox& box, int32_t maximumLevel,
                                   uint8_t components) {
  std::vector<uint32_t> ids;
  getRoadsTree(slot).query(box, kLowestTreeLevel, maximumLevel, ids);
  for (const uint32_t id : ids) {
    if (roadTileMap_.find(id, false)) {
      continue;
    }
    if (std::shared_ptr<RoadTile> tile = getRoadTile(slot, id, components, 0)) {
      roadTileMap_.insert(id, std::move(tile));
    }
  }
}

bool MapAccess::getRoadTilesAroundPosition(std::size_t slot, const TileBox& box, int32_t x,
                                           int32_t y, float radiusMetres,
                                           std::vector<SegmentForMatching>& matching,
                                           std::vector<RoadPointRecord>& pointRecords,
                                           int32_t maximumLevel, uint8_t components) {
  std::vector<uint32_t> ids;
  getRoadsTree(slot).query(box, kLowestTreeLevel, maximumLevel, ids);
  // Loaded once and shared by all tiles in the loop.
  const RoadAttributeTable attributes = getAttributes(slot);
  // Example: a 50 m radius gives 1050 for the point record search.
  const int32_t pointRecordRadius =
      saturatingTruncate(static_cast<double>(radiusMetres) + kPointRecordMarginMetres);
  bool allAvailable = true;
  // Returns false if any tile was unavailable. Segments and point records from the available tiles
  // are still collected.
  for (const uint32_t id : ids) {
    // The map's lock is released before a fetch, which may take long.
    std::shared_ptr<RoadTile> tile = roadTileMap_.find(id, true);
    if (!tile) {
      tile = getRoadTile(slot, id, components, kWithPointRecords);
      if (!tile) {
        allAvailable = false;
        continue;
      }
      // Stored so that the next call finds the tile without a fetch.
      roadTileMap_.insert(id, tile);
    }
    tile->collectSegmentsForMatching(attributes, static_cast<int32_t>(id), x, y, radiusMetres,
                                     matching);
    tile->findPointRecordsNear(x, y, pointRecordRadius, pointRecords);
  }
  return allAvailable;
}

// Uses the caller's cache instead of roadTileMap_. Returns the tile id of the nearest named road,
// or 0. The three outputs are written only when the id is not 0.
int32_t MapAccess::findNearestRoad(std::size_t slot, MercatorPosition point, int32_t& classValue,
                                   uint32_t& textId, uint32_t& elementWord, RoadTileMap& cache,
                                   uint8_t components) {
  const TileIndexTree& roads = getRoadsTree(slot);
  const RoadTreeQuery query = [&](const TileBox& box, std::vector<uint32_t>& ids) {
    roads.query(box, kLowestTreeLevel, kNearestRoadLevels, ids);
  };
  const RoadTileFetch fetch = [&](uint32_t id) -> std::shared_ptr<const RoadTile> {
    if (std::shared_ptr<RoadTile> cached = cache.find(id, true)) {
      return cached;
    }
    std::shared_ptr<RoadTile> tile = getRoadTile(slot, id, components, 0);
    if (tile) {
      cache.insert(id, tile);
    }
    return tile;
  };
  NearestRoad nearest;
  const int32_t tileId = findNearestNamedRoad(point, query, fetch, getAttributes(slot), nearest);
  if (tileId != 0) {
    classValue = nearest.classValue;
    textId = nearest.textId;
    elementWord = nearest.elementWord;
  }
  return tileId;
}
