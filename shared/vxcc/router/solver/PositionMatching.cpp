// Matching a position onto the routing graph: the start and destination of a route, its via
// points and the start of a reachable area.

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/access/RoadGeometry.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"

namespace {

// The radius, in metres, within which road pieces are gathered as candidates around the position.
constexpr float kCandidateRadiusMetres = 100.0f;
// Map units: main roads count as this much nearer for cars, roads bicycles avoid as this
// much farther; candidates beyond twice the nearest distance plus this are not looked at.
constexpr float kPreferenceDistance = 20.0f;
// Road levels below this count as main roads for the car preference.
constexpr uint32_t kMainRoadLevels = 4;
constexpr uint16_t kBicyclesForbiddenFlag = 1u << 9;
// Headings from 0 to this value are used; any other value, such as -1, means that no heading is
// given.
constexpr int32_t kLargestHeading = 359;
// A heading counts fully on pieces of at least this many metres.
constexpr float kFullHeadingPieceMetres = 15.0f;
// Each degree between the heading and the road adds this many map units on a piece at least 15 m
// long.
constexpr float kHeadingWeight = 0.5f;

int32_t angleBetween(int32_t heading, int32_t bearing) {
  // For example, heading 350 and bearing 10 give a difference of 340, which folds to 20.
  const int32_t difference = std::abs(heading % 360 - bearing % 360);
  return difference > 180 ? 360 - difference : difference;
}

}  // namespace

// Candidates come ordered by distance. Each usable one gets a score: its distance, adjusted for
// the road type and for the heading, with the candidate then projected. The lowest score wins if
// it lies within maxDistanceMetres; otherwise the match is reset and false is returned.
bool RouteSolver::matchPosition(int32_t x, int32_t y, int32_t heading, float maxDistanceMetres,
                                const SRouteProfile& profile, SSegmentForRoutingMatching& match,
                                int32_t level) {
  SegmentsByDistance candidates;
  // Outside the world no scale of metres holds, and no road lies there.
  const bool inWorld = x >= 0 && x < kMercatorWorldSize && y >= 0 && y < kMercatorWorldSize;
  if (!inWorld || mapAccess == nullptr ||
      !mapAccess->getRoadTilesAround(mapSlot, x, y, candidates, level, kCandidateRadiusMetres, 0,
                                     &missingTiles, kRouterComponent, &keepRunning) ||
      !keepRunning) {
    match.reset();
    return false;
  }
  const RoadAttributeTable attributes = mapAccess->getAttributes(mapSlot);
  const bool headingGiven = heading >= 0 && heading <= kLargestHeading;
  const float metresPerUnit = 1.0f / metresToMapUnits(y, 1.0f);
  // Candidates are sorted, so the loop can stop at the first one past this limit. For example, a
  // nearest distance of 30 gives a limit of 2 × (30 + 20) = 100.
  const float walkLimit = 2.0f * (candidates.begin()->first + kPreferenceDistance);
  float best = std::numeric_limits<float>::infinity();
  SSegmentForRoutingMatching bestMatch;
  for (const auto& [distance, candidate] : candidates) {
    if (distance > walkLimit || !keepRunning)
      break;
    const auto tileId = static_cast<uint32_t>(candidate.tileReference);
    if (candidate.tileReference <= 0 || tileId > tileCount() || !tryLoadTile(tileId))
      continue;
    const std::vector<RoutingSegment>& segments = routingTiles->tileSegments[tileId];
    if (candidate.segmentIndex < 0 ||
        static_cast<std::size_t>(candidate.segmentIndex) >= segments.size()) {
      continue;
    }
    const RoutingSegment& segment = segments[candidate.segmentIndex];
    const uint32_t attribute = segment.roadType();
    if (!attributes.contains(attribute))
      continue;
    const uint8_t country = segment.countryByte();
    // A country byte beyond the table falls back to profile 0.
    const int32_t profileIndex = country < profileOfCountry.size() ? profileOfCountry[country] : 0;
    // A road type whose cost factor is zero cannot be used. When the profile tables cannot be
    // made, only segments of length zero are kept.
    if (ensureProfileTables(profileIndex) == eSUCCESS) {
      const std::vector<float>& costTable = costFactors[profileIndex];
      if (attribute >= costTable.size() || costTable[attribute] == 0.0f)
        continue;
    } else if (segment.length() != 0) {
      continue;
    }
    float d = distance;
    if (isCarProfile(profile.profile) && segment.level() < kMainRoadLevels)
      d -= kPreferenceDistance;
    if (isBicycleProfile(profile.profile) &&
        ((attributes.flags(attribute) & kBicyclesForbiddenFlag) != 0 ||
         attributes.type(attribute) == 24 || attributes.type(attribute) == 25)) {
      d += kPreferenceDistance;
    }
    // The heading can only add to the score, so a candidate already no better than the best is
    // skipped before its costly projection.
    if (d >= best)
      continue;
    RoadPosition position;
    position.tileId = candidate.tileReference;
    position.segmentIndex = candidate.segmentIndex;
    position.subSegmentIndex = candidate.subSegment;
    if (!mapAccess->locateOnRoad(mapSlot, {x, y}, position, &missingTiles, kRouterComponent))
      continue;
    SSegmentForRoutingMatching found;
    found.tileId = candidate.tileReference;
    found.segmentIndex = candidate.segmentIndex;
    found.takeProjection(position);
    found.bearing = position.heading;
    found.direction = SDirectionalBriefSegment::kEitherDirection;
    // On a two-way road, a heading more than 90° off matches the opposite direction and the angle
    // is mirrored. For example, heading 10 and bearing 200 give an angle of 170, so direction 2
    // with angle 10; on a 6 m piece this adds 0.5 × 10 × 0.4 = 2.
    if (headingGiven && position.heading != -1) {
      int32_t angle = angleBetween(heading, position.heading);
      const bool bothWays =
          attribute < drivingDirections.size() && (drivingDirections[attribute] & 2) != 0;
      if (angle > 90 && bothWays) {
        found.direction = 2;
        angle = 180 - angle;
      } else {
        found.direction = 1;
      }
      const float pieceMetres = position.subSegmentLength * metresPerUnit;
      d += kHeadingWeight * static_cast<float>(angle) *
           std::min(pieceMetres / kFullHeadingPieceMetres, 1.0f);
    }
    if (d < best) {
      best = d;
      found.distance = d;
      bestMatch = found;
    }
  }
  // The best score is in map units, so the metre limit is converted at this latitude before the
  // comparison.
  if (best < metresToMapUnits(y, maxDistanceMetres) && keepRunning) {
    match = bestMatch;
    return true;
  }
  match.reset();
  return false;
}

bool RouteSolver::matchPointOnGivenSegment(int32_t x, int32_t y, int32_t tileId,
                                           int32_t segmentIndex, int32_t direction,
                                           SSegmentForRoutingMatching& match) {
  if (mapAccess == nullptr || tileId <= 0 || segmentIndex < 0)
    return false;
  RoadPosition position;
  position.tileId = tileId;
  position.segmentIndex = segmentIndex;
  if (!mapAccess->locateOnRoad(mapSlot, {x, y}, position, &missingTiles, kRouterComponent))
    return false;
  // The match is reset only after locateOnRoad succeeds, so a failure leaves the caller's match
  // untouched. The distance field is left at its reset value.
  match.reset();
  match.tileId = tileId;
  match.segmentIndex = segmentIndex;
  match.direction = direction;
  match.takeProjection(position);
  match.bearing = position.heading;
  return true;
}
