#pragma once

#include <cstddef>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"

// Measures of a position against the pieces (consecutive point pairs) of a polyline in
// world units, as matching compares them: in float from the integer differences.

// Distance from P to the piece A-B: to the foot of the perpendicular when it falls within
// the piece, else to the nearer end.
float pieceDistance(MercatorPosition p, MercatorPosition a, MercatorPosition b);

// The point of the piece A-B nearest to (x, y), all in world units, in double so that an
// unrounded place keeps its fraction; `along` is how far along the piece it lies (0 at A, 1 at
// B, 0 for a piece of no length).
struct PieceFoot {
  double x = 0.0;
  double y = 0.0;
  double along = 0.0;
};
PieceFoot footOnPiece(double x, double y, MercatorPosition a, MercatorPosition b);

// The first piece of least distance to P (the index of its first point) with that distance;
// false, nothing written, for fewer than two points.
bool nearestPiece(MercatorPosition p, const std::vector<MercatorPosition>& points,
                  std::size_t& piece, float& distance);

// Compass bearing in degrees [0, 360) of the piece from A to B, from the world-unit
// differences (y grows southward).
double pieceBearing(MercatorPosition a, MercatorPosition b);
