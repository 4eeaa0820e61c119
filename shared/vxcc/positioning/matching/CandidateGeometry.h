#pragma once

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/formats/SegmentForMatching.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"

// What matching reads of a candidate's matched piece.

// The piece from point `pointIndex` to the next; false when the candidate has no such piece.
bool candidatePiece(const SegmentForMatching& candidate, MercatorPosition& from,
                    MercatorPosition& to);

// The candidate travelled the other way: its heading turned by 180 degrees and its
// direction inverted.
void turnAround(SegmentForMatching& candidate);

// A world point's longitude and latitude written into a position, for the bearings and
// distances that read degrees; nothing else of the position changes.
void setDegreesOf(GpsPosition& position, MercatorPosition point);

// Longitude (x) and latitude (y) of the ends of the candidate's matched piece, in point
// order or, with travelOrder, in its direction of travel; false without a piece.
bool pieceDegrees(const SegmentForMatching& candidate, bool travelOrder, vec2<double>& from,
                  vec2<double>& to);
