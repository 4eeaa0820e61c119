#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mapc {

// A point in osmium's fixed-point unit (1e-7 degree), relative to the extract's
// south-west corner.
struct ExtractPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;

  friend bool operator==(const ExtractPoint&, const ExtractPoint&) = default;
};

// An assembled area: its rings one after another (each outer ring followed by its
// holes), open (the closing point is not repeated), outer rings counter-clockwise and
// holes clockwise.
struct ExtractArea {
  std::int64_t osmId = 0;
  bool fromWay = true;  // a closed way; otherwise a multipolygon relation
  std::vector<std::uint16_t> ringSizes;
  std::vector<ExtractPoint> points;
};

struct ExtractRoad {
  std::int64_t osmId = 0;
  bool oneway = false;  // drawn in point order
  std::vector<ExtractPoint> points;
};

struct ExtractShapes {
  std::int32_t originLon = 0;  // south-west corner, 1e-7 degree
  std::int32_t originLat = 0;
  std::vector<ExtractArea> areas;
  std::vector<ExtractRoad> roads;
  std::size_t droppedAreas = 0;  // assembler problems, rings too long or not simple
  std::size_t droppedRoads = 0;  // missing node locations
};

// Reads areas (closed ways and multipolygon relations, through osmium's area
// assembler) and highway ways from an OSM file. Throws std::exception on read errors.
ExtractShapes readExtractShapes(const std::string& path);

}  // namespace mapc
