#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/vxcc/view/VXViewState.h"

// Tile kinds as they appear in render tile keys.
enum TileKind : int {
  kTileKindPlaces = 0,
  kTileKindRoads = 1,
  kTileKindShapes = 2,
};

// Tiles of one kind found by a tree query: parallel lists of ids, boxes (min x, min y,
// max x, max y in Mercator units) and level bytes. A query result holds the trees' tile
// ids; the visible-tile selection holds them in slot form (id << 3 | version slot).
struct TileGroup {
  explicit TileGroup(int groupKind) : kind(groupKind) {}

  int kind;
  std::vector<int32_t> ids;
  std::vector<std::array<int32_t, 4>> boxes;
  std::vector<uint8_t> bytes;

  std::size_t size() const { return ids.size(); }
  void append(int32_t id, const std::array<int32_t, 4>& box, uint8_t byte);
  // Empties the lists and keeps their storage for the next query.
  void clear();
};

// The tree query results of one loaded map version, refreshed only when the view
// leaves the cached box or the level limits change.
struct TileQueryResult {
  TileGroup roads{kTileKindRoads};
  TileGroup shapes{kTileKindShapes};
  TileGroup places{kTileKindPlaces};
  // The doubled query box the results cover; empty until the first query.
  MercatorBox bounds{};
  int32_t roadsMaxLevel = 0;
  int32_t shapesMaxLevel = 0;
  int32_t placesMaxLevel = 0;

  void clearLists();
};
