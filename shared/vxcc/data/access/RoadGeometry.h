#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/access/RoadPosition.h"

class RoadTile;

// Plane geometry of the road queries on absolute map coordinates. Coordinates reach 2^25,
// so differences, dot products and squared lengths are taken in 64-bit integers and
// doubles, never in int or float.

// The foot of P on the sub-segment A-B, clamped to its ends.
struct SubSegmentProjection {
  // 0 at A, 1 at B; 0 for a sub-segment of zero length, whose foot is A.
  double ratio = 0.0;
  // Truncated toward zero.
  MercatorPosition point;
  double length = 0.0;
};

SubSegmentProjection projectOntoSubSegment(MercatorPosition p, MercatorPosition a,
                                           MercatorPosition b);

double subSegmentLength(MercatorPosition a, MercatorPosition b);

// P's distance to the nearer end when its foot falls outside A-B, the perpendicular
// distance otherwise; |P - A| for a sub-segment of zero length.
double distanceToSubSegment(MercatorPosition p, MercatorPosition a, MercatorPosition b);

// Whole compass degrees from A to B, 0 north and 90 east (y grows southward), rounded half
// away from zero and capped at 359; -1 when A and B are 3 units apart or less.
int32_t compassHeading(MercatorPosition a, MercatorPosition b);

// A ground radius in metres as map units at row y, in the single precision of the tile
// searches: 40,040,000 metres round the equator, scaled by the cosine of the latitude.
float metresToMapUnits(int32_t y, float metres);

// P projected onto a polyline: the nearest of its sub-segments that have length, the first
// among equals.
struct PolylineProjection {
  MercatorPosition point;
  // Index in the list of the nearest sub-segment's start point.
  int32_t subSegment = 0;
  // Length of the polyline before the foot.
  double along = 0.0;
  double total = 0.0;
};

// False for fewer than two points or when all points are equal.
bool projectOntoPolyline(MercatorPosition p, const MercatorPosition* points, std::size_t count,
                         PolylineProjection& projection);

// Projects P onto the tile segment that `position` names and fills the position's outputs.
// A negative sub-segment index picks the nearest sub-segment. False, with nothing written,
// when the segment or sub-segment does not exist in the tile.
bool locateOnTileSegment(const RoadTile& tile, MercatorPosition p, RoadPosition& position);
