/*
 * Keeps the candidate buffer around the fix. bufferSegments refills it through collectCandidates
 * when the fix nears the buffer's edge or the last fill was incomplete, then has every candidate
 * re-measure itself against the fix under the mutex.
 */
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/positioning/following/RouteFollower.h"
#include "shared/vxcc/positioning/matching/SegmentMatcher.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"

namespace {

// The corner of the buffer at the bearing from the position, in world units (unrounded).
vec2<double> bufferCorner(const GpsPosition& position, double distanceMetres, double bearing) {
  const GpsPosition corner = advancedPosition(position, distanceMetres, bearing);
  return gpsToMercator(corner.longitude, corner.latitude);
}

}  // namespace

int SegmentMatcher::bufferSegments(const GpsPosition& position) {
  engineLog(EngineLogModule::MapMatcher, "Buffering matching segments for (%f, %f, ->%f)",
            position.latitude, position.longitude, position.course);
  // An empty buffer drops its centre so the old one no longer decides when to refill.
  if (candidates_.empty()) {
    bufferCentre = GpsPosition();
  }
  int response = 1;
  // A buffering that missed a tile is repeated, so tiles arriving later are seen at once.
  if (bufferIncomplete_ ||
      positionDistanceMetres(bufferCentre, position) > bufferRadius - bufferMargin) {
    engineLog(EngineLogModule::MapMatcher, "Buffering initiated");
    bufferCentre = position;
    std::vector<SegmentForMatching> list;
    BufferArea area{};
    response = collectCandidates(position, list, area) ? 1 : 0;
    engineLog(EngineLogModule::MapMatcher, "Received %ld segments with response %d",
              static_cast<long>(list.size()), response);
    // A failed collection still replaces the buffer with what was gathered, and response 0 makes
    // the next call refill again.
    bufferIncomplete_ = response != 1;
    replaceCandidates(std::move(list), area);
  }
  const MercatorPosition at{position.x, position.y};
  // Pedestrians are measured with course -1, which matching elsewhere treats as no course.
  const double course = follower_.pedestrianRoute ? -1.0 : position.course;
  std::lock_guard lock(mutex_);
  for (SegmentForMatching& candidate : candidates_) {
    candidate.matchPosition(at, course);
  }
  return response;
}

bool SegmentMatcher::collectCandidates(const GpsPosition& position,
                                       std::vector<SegmentForMatching>& list, BufferArea& area) {
  // 1.414 approximates the square root of 2, so the corners at 315 and 135 degrees bound a square
  // reaching bufferRadius on each side of the fix.
  const double diagonal = bufferRadius * 1.414;
  const vec2<double> northWest = bufferCorner(position, diagonal, 315.0);
  const vec2<double> southEast = bufferCorner(position, diagonal, 135.0);
  // The area is set before the map check, so the caller gets it even when collection fails.
  area = {northWest.x, northWest.y, southEast.x, southEast.y};
  if (mapAccess_ == nullptr) {
    return false;
  }
  const TileBox tileBox{position.x - tileBoxHalfSize, position.y - tileBoxHalfSize,
                        position.x + tileBoxHalfSize, position.y + tileBoxHalfSize};
  // Tiles are loaded first around the fix, then segments are read from the area within
  // bufferRadius + bufferMargin.
  mapAccess_->loadRoadTilesInBox(0, tileBox, kLoadLevels, kMatchingComponent);
  const TileBox areaBox{static_cast<int32_t>(area[0]), static_cast<int32_t>(area[1]),
                        static_cast<int32_t>(area[2]), static_cast<int32_t>(area[3])};
  std::vector<RoadPointRecord> pointRecords;
  return mapAccess_->getRoadTilesAroundPosition(
      0, areaBox, position.x, position.y, static_cast<float>(bufferRadius + bufferMargin), list,
      pointRecords, kCandidateLevels, kMatchingComponent);
}
