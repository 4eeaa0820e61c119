#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/formats/RoadAttributeTable.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/data/formats/TileBox.h"

// The searches that combine several road tiles. Where the tiles come from is the caller's
// business: a fetch answers a tile by id, or none when it is not available now (its
// download is then the fetch's concern), and a tree query lists the tile ids of a box.
using RoadTileFetch = std::function<std::shared_ptr<const RoadTile>(uint32_t tileId)>;
using RoadTreeQuery = std::function<void(const TileBox& box, std::vector<uint32_t>& ids)>;

// Segments by distance in map units, nearest first.
using SegmentsByDistance = std::multimap<float, NearSegment>;

// Adds the segments of the tiles `ids` nearer to (x, y) than `radius` map units to `found`
// (emptied first). With fallback 1 a tile with nothing in range offers its nearest segment;
// those offers are dropped again when any segment lay in range, and only the nearest offer
// stays when none did. Ids of tiles not available go to `missing` when given. False when
// `found` ends empty, or when keepRunning reads false after a tile.
bool collectSegmentsAround(const std::vector<uint32_t>& ids, const RoadTileFetch& fetch, int32_t x,
                           int32_t y, float radius, int32_t fallback, std::set<uint32_t>* missing,
                           const std::atomic<bool>* keepRunning, SegmentsByDistance& found);

// The nearest segment with a name or a road number.
struct NearestRoad {
  int32_t tileId = 0;
  // Country | group value << 9.
  int32_t classValue = 0;
  // Value A, or value B when A names no text.
  uint32_t textId = 0;
  // The subgroup word of the element holding the segment.
  uint32_t elementWord = 0;
};

// Searches squares of half-size 10, 20, ... 640 units round P; the first square whose tiles
// hold a named segment ends the search, with the nearest of them (the first among equals).
// The square only selects tiles: a nearer road in a tile outside it is not seen. Answers
// the tile id, 0 when none was found; `nearest` is written only when one was.
int32_t findNearestNamedRoad(MercatorPosition p, const RoadTreeQuery& query,
                             const RoadTileFetch& fetch, const RoadAttributeTable& attributes,
                             NearestRoad& nearest);
