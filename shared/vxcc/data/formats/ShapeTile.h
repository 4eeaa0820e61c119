#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/data/formats/TileBox.h"

// Where the lines and polygons of one feature code lie in a shape tile.
struct ShapeFeatureRange {
  int16_t firstLine = 0;
  int16_t lineCount = 0;
  int16_t firstPolygon = 0;
  int16_t polygonCount = 0;
};

struct ShapeLine {
  int32_t firstPoint = 0;
  int32_t pointEnd = 0;
  int32_t firstMark = 0;
  int32_t markEnd = 0;
  // 1-based into the names; 0 for none.
  int32_t nameIndex = 0;
};

struct ShapePolygon {
  int32_t firstPoint = 0;
  std::vector<int16_t> ringSizes;
  int32_t firstMark = 0;
  int32_t markEnd = 0;
};

// The area and line features of one tile, decoded from a ".sng" body.
//
// Body: head (extended head skipped), box, the names (zero-terminated), then groups of one
// feature code (K + 1000) with their lines and polygons. Points are running-code deltas
// that continue through the whole tile; marks are 16-bit values coded as a first value and
// deltas. Lines of the named codes start with a 1-based name index.
//
// The body comes from a download or a package: counts are checked against the bytes left
// before anything is allocated, rings and feature ranges keep to 16 bits, and damage makes
// decode answer false.
class ShapeTile {
 public:
  static constexpr int32_t kMaxElements = 32767;

  // Decodes the body at the stream's cursor. An empty stream prints "Cannot open shape
  // tile %u!" and keeps what the tile held. False when the body is empty or damaged; a
  // damaged tile must be dropped.
  bool decode(MemoryStream& stream, uint32_t tileId);

  void getElementRange(int32_t line, int32_t& first, int32_t& end) const;
  // The line's marks; true when there are any.
  bool getElementPoints(int32_t line, const int16_t*& begin, const int16_t*& end) const;
  // The polygon's first point and one past its last ring.
  void getPolygonRange(int32_t polygon, int32_t& first, int32_t& end) const;
  bool getPolygonPoints(int32_t polygon, const int16_t*& begin, const int16_t*& end) const;
  // 1 for a line without a name (an index of 0 or past the names counts as none); else
  // copies the name and answers the number after its first '#' (saturated to 32 bits), or
  // 1 when there is none.
  int32_t getElementNameNumber(int32_t line, std::string& name) const;

  static bool isNamedCode(uint32_t featureCode);

  uint8_t version = 0;
  TileBox box;
  std::unordered_map<uint16_t, ShapeFeatureRange> featureIndex;
  std::vector<ShapeLine> lines;
  std::vector<ShapePolygon> polygons;
  // Relative to the box's minimum corner.
  std::vector<MercatorPosition> points;
  std::vector<int16_t> marks;
  std::vector<std::string> names;
};
