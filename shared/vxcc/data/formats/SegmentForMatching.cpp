/*
 * Matches a position and an optional heading to the nearest piece of one candidate segment's
 * polyline, and writes the winner into the segment's own fields. Each piece costs its distance
 * plus half its heading gap. On a two-way road, a gap over 90 degrees is matched as travel against
 * the piece. On a one-way road, such a gap costs a flat 180. The kept flag is set only when the
 * polyline has a piece to score.
 */
#include "shared/vxcc/data/formats/SegmentForMatching.h"

#include <cmath>

#include "shared/vxcc/base/projection/PolylineDistance.h"

namespace {

// The smaller angle between two bearings, 0 to 180 degrees.
double angleDifference(double a, double b) {
  // Example: bearings 80 and 350 differ by 270 after fmod, which folds to 90.
  double difference = std::fmod(std::fabs(a - b), 360.0);
  return difference > 180.0 ? 360.0 - difference : difference;
}

}  // namespace

SegmentForMatching::SegmentForMatching() {
  // A candidate starts on its first piece, unlike the -1 of a plain segment.
  pointIndex = 0;
}

void SegmentForMatching::matchPosition(MercatorPosition position, double headingDegrees) {
  bool found = false;
  float bestScore = 0.0f;
  // With fewer than two points the loop never runs, and no field changes.
  for (std::size_t piece = 0; piece + 1 < points.size(); ++piece) {
    const float pieceDistanceValue = pieceDistance(position, points[piece], points[piece + 1]);
    // A piece without a stored bearing scores on distance alone.
    const double pieceHeading = piece < pieceHeadings.size() ? pieceHeadings[piece] : -1.0;
    bool alongPiece = true;
    double matchedHeading = pieceHeading;
    double difference = 0.0;
    float score = pieceDistanceValue;
    if (headingDegrees != -1.0 && pieceHeading != -1.0) {
      difference = angleDifference(headingDegrees, pieceHeading);
      if (difference > 90.0) {
        if (oneWay) {
          // A one-way road cannot be travelled backwards, so the full 180 penalty applies.
          // Example: heading 10 against a piece at 200 adds 90 to the distance.
          difference = 180.0;
        } else {
          alongPiece = false;
          // Example: heading 10 on a two-way piece at 200 gives the gap 170. It is reversed to
          // bearing 20 with gap 10, so the score is the distance plus 5.
          matchedHeading = std::fmod(pieceHeading + 180.0, 360.0);
          difference = 180.0 - difference;
        }
      }
      score = pieceDistanceValue + static_cast<float>(0.5 * difference);
    }
    if (!found || score < bestScore) {
      found = true;
      bestScore = score;
      pointIndex = static_cast<int32_t>(piece);
      distance = pieceDistanceValue;
      forward = alongPiece;
      heading = matchedHeading;
      headingDifference = difference;
    }
  }
  // Kept stays true once set; a later call with no pieces does not clear it.
  if (found) {
    kept = true;
  }
}
