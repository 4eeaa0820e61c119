#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"

class CompiledMapTiles;

namespace mapc {

// One road segment of a compiled road tile as traffic sees it: a traffic tile id is the
// road tile id and the segment index the road tile's.
struct TrafficRoadSegment {
  int32_t tileId = 0;
  int32_t segmentIndex = 0;
  int32_t elementIndex = 0;
  // The tree level of the road tile, 1 (major) to 5.
  int32_t roadLevel = 0;
  int32_t type = 0;
  bool carsAllowed = false;
  bool oneWay = false;
  // The legal speed in km/h (an mph limit converted); 0 when the road has none.
  int32_t legalSpeed = 0;
  std::string name;
  // World units, node A first.
  std::vector<MercatorPosition> points;
  double lengthMetres = 0.0;
};

// A road element: a run of segments of one tile sharing attributes and values.
struct TrafficRoadElement {
  int32_t tileId = 0;
  int32_t elementIndex = 0;
  int32_t roadLevel = 0;
  // Indices into TrafficRoads::segments.
  std::vector<std::size_t> segments;
};

struct TrafficRoadTile {
  int32_t tileId = 0;
  int32_t roadLevel = 0;
};

// The road network of a compiled map version, tile by tile in tree order.
struct TrafficRoads {
  std::vector<TrafficRoadTile> tiles;
  std::vector<TrafficRoadSegment> segments;
  std::vector<TrafficRoadElement> elements;
};

// Reads every road tile of the compiled map. False with `error` set when a tile or a name
// cannot be read.
bool readTrafficRoads(const CompiledMapTiles& map, TrafficRoads& roads, std::string& error);

// The point halfway along a polyline, by ground distance.
MercatorPosition polylineMiddle(const std::vector<MercatorPosition>& points);

}  // namespace mapc
