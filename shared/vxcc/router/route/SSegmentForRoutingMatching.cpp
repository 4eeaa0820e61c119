/*
 * Copies a road position's projection fields into the match, and resets it by assigning a
 * default-constructed object.
 */
#include "shared/vxcc/router/route/SSegmentForRoutingMatching.h"

#include "shared/vxcc/data/access/RoadPosition.h"

void SSegmentForRoutingMatching::reset() {
  *this = SSegmentForRoutingMatching();
}

void SSegmentForRoutingMatching::takeProjection(const RoadPosition& road) {
  pointIndex = road.subSegmentIndex;
  position = road.point;
  pieceOffset = road.ratio;
  fraction = road.fraction;
  projected = road.projected;
  heading = road.heading;
  pieceLength = road.subSegmentLength;
}
