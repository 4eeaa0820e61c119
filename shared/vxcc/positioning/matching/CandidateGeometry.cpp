/*
 * Helpers over a candidate's matched piece, the points at pointIndex and pointIndex + 1: fetching
 * it within bounds, reversing the candidate, and turning world points into degrees. pieceDegrees
 * rests on candidatePiece, so both refuse the same candidates.
 */
#include "shared/vxcc/positioning/matching/CandidateGeometry.h"

#include <utility>

bool candidatePiece(const SegmentForMatching& candidate, MercatorPosition& from,
                    MercatorPosition& to) {
  // The negative test comes first so the size_t cast cannot wrap; pointIndex 3 needs at least 5
  // points.
  if (candidate.pointIndex < 0 ||
      static_cast<std::size_t>(candidate.pointIndex) + 1 >= candidate.points.size()) {
    return false;
  }
  from = candidate.points[static_cast<std::size_t>(candidate.pointIndex)];
  to = candidate.points[static_cast<std::size_t>(candidate.pointIndex) + 1];
  return true;
}

void turnAround(SegmentForMatching& candidate) {
  candidate.heading += 180.0;
  // Heading 270 becomes 450, then 90.
  if (candidate.heading > 360.0) {
    candidate.heading -= 360.0;
  }
  candidate.forward = !candidate.forward;
}

void setDegreesOf(GpsPosition& position, MercatorPosition point) {
  const vec2<double> degrees = mercatorToGPS(point.x, point.y);
  position.longitude = degrees.x;
  position.latitude = degrees.y;
}

bool pieceDegrees(const SegmentForMatching& candidate, bool travelOrder, vec2<double>& from,
                  vec2<double>& to) {
  MercatorPosition first;
  MercatorPosition second;
  if (!candidatePiece(candidate, first, second)) {
    return false;
  }
  if (travelOrder && !candidate.forward) {
    std::swap(first, second);
  }
  from = mercatorToGPS(first.x, first.y);
  to = mercatorToGPS(second.x, second.y);
  return true;
}
