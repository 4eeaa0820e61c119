/*
 * Map-free measures on routes to places: Mercator and bearing conversions, readings of the advice
 * list (the last turn, and the turns and U-turns ahead), arrival alignment, and whole-metre
 * distance along a polyline. Polylines are flat x, y pairs read through pointAt. bestFittingPiece
 * places a position on a polyline with the same distance plus half heading score that
 * findPoiOnRoute uses.
 */
#include "shared/vxcc/positioning/tracker/PoiRouteRules.h"

#include <cstddef>

#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/config/AdviceDirection.h"
#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/projection/PolylineDistance.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"

namespace {

// Relies on the destination advice kinds being numbered in one contiguous range.
bool isDestinationAdvice(int32_t type) {
  return type >= kAdviceDestination && type <= kAdviceDestinationRoundabout;
}

bool isTurnDirection(int32_t direction) {
  switch (direction) {
    case kDirectionLeft:
    case kDirectionRight:
    case kDirectionHardRight:
    case kDirectionHardLeft:
    case kDirectionTStreet:
      return true;
    default:
      return false;
  }
}

// Point i is stored at 2i and 2i + 1, so i must stay below half the vector's size.
MercatorPosition pointAt(const std::vector<int32_t>& polyline, std::size_t index) {
  return {polyline[2 * index], polyline[2 * index + 1]};
}

double metresBetween(MercatorPosition a, MercatorPosition b) {
  return greatCircleMetres(a.x, a.y, b.x, b.y);
}

// The first piece with the least distance plus half the heading difference.
std::size_t bestFittingPiece(const std::vector<int32_t>& polyline, std::size_t pieceCount,
                             MercatorPosition point, double heading) {
  std::size_t best = 0;
  double bestScore = 0.0;
  for (std::size_t piece = 0; piece < pieceCount; ++piece) {
    const MercatorPosition from = pointAt(polyline, piece);
    const MercatorPosition to = pointAt(polyline, piece + 1);
    const double score =
        pieceDistance(point, from, to) + 0.5 * headingDifference(heading, pieceBearing(from, to));
    // Piece 0 seeds the best, and strict comparison keeps the earliest piece on a tie.
    if (piece == 0 || score < bestScore) {
      best = piece;
      bestScore = score;
    }
  }
  return best;
}

}  // namespace

// gpsToMercator takes longitude first, and both coordinates are truncated toward zero.
MercatorPosition mercatorPointOf(double latitude, double longitude) {
  const vec2<double> mercator = gpsToMercator(longitude, latitude);
  return {static_cast<int32_t>(mercator.x), static_cast<int32_t>(mercator.y)};
}

double bearingBetween(double fromLatitude, double fromLongitude, double toLatitude,
                      double toLongitude) {
  GpsPosition from;
  from.latitude = fromLatitude;
  from.longitude = fromLongitude;
  GpsPosition to;
  to.latitude = toLatitude;
  to.longitude = toLongitude;
  return movementBearing(from, to);
}

int32_t distanceFromLastTurn(const std::vector<std::shared_ptr<TsAdvice>>& advices) {
  // Walking from the end, the first turn found is the route's last one; for example, 1500 to
  // destination minus 1200 to the maneuver gives 300.
  for (auto advice = advices.rbegin(); advice != advices.rend(); ++advice) {
    if (*advice == nullptr) {
      continue;
    }
    const AdviceInfo& info = (*advice)->info;
    if (isDestinationAdvice(info.type)) {
      continue;
    }
    if (info.type == kAdviceUTurn || info.type == kAdviceRoundabout ||
        isTurnDirection(info.direction)) {
      return info.distanceToDestination - info.distanceToManeuver;
    }
  }
  return 0;
}

void countTurnsAhead(PoiRouteEntry& entry) {
  entry.uTurn = false;
  entry.turns = 0;
  const auto count = static_cast<int64_t>(entry.advices.size());
  // An out-of-range advice index leaves zero turns and no U-turn.
  if (entry.adviceIndex < 0 || entry.adviceIndex >= count) {
    return;
  }
  engineLog(EngineLogModule::MapMatcher, "Advancing to %d index", entry.adviceIndex);
  int64_t first = entry.adviceIndex;
  // Skips advice whose maneuver lies on an item before the car's; adviceIndex only moves forward,
  // so later calls start from there.
  while (first < count && (entry.advices[first] == nullptr ||
                           entry.advices[first]->info.maneuverIndex < entry.currentItem)) {
    ++first;
  }
  if (first == count) {
    return;
  }
  entry.adviceIndex = static_cast<int32_t>(first);
  for (int64_t index = first; index < count; ++index) {
    if (entry.advices[index] == nullptr) {
      continue;
    }
    const AdviceInfo& info = entry.advices[index]->info;
    engineLog(EngineLogModule::MapMatcher, "%d %d", info.type, info.direction);
    if (isDestinationAdvice(info.type) || info.type == kAdviceRoundabout) {
      continue;
    }
    // U-turn advice sets uTurn but is not counted as a turn, even with a left or right direction.
    if (info.type == kAdviceUTurn || info.direction == kDirectionUTurn) {
      entry.uTurn = true;
    } else if (isTurnDirection(info.direction)) {
      ++entry.turns;
    }
  }
}

bool arrivesAligned(const std::vector<int32_t>& polyline, double placeHeading) {
  const std::size_t pointCount = polyline.size() / 2;
  if (placeHeading == -1.0 || pointCount < 2) {
    return true;
  }
  // Walks backwards to the last piece longer than 10 m, so short pieces at the very end do not set
  // the arrival heading.
  for (std::size_t end = pointCount - 1; end > 0; --end) {
    const MercatorPosition from = pointAt(polyline, end - 1);
    const MercatorPosition to = pointAt(polyline, end);
    if (metresBetween(from, to) > 10.0) {
      // Both the bearing and the difference are truncated, so a difference of 90.8 counts as 90
      // and is aligned.
      const auto bearing = static_cast<double>(static_cast<int32_t>(pieceBearing(from, to)));
      return static_cast<int32_t>(headingDifference(placeHeading, bearing)) <= 90;
    }
  }
  return true;
}

bool endsTowardsPlace(MercatorPosition car, MercatorPosition routeEnd, double placeHeading) {
  return headingDifference(placeHeading, pieceBearing(car, routeEnd)) < 75.0;
}

int32_t distanceAlongRoute(const std::vector<int32_t>& polyline, MercatorPosition car,
                           double carHeading, MercatorPosition place, double placeHeading) {
  const std::size_t pointCount = polyline.size() / 2;
  if (pointCount < 2) {
    return 0;
  }
  const std::size_t pieceCount = pointCount - 1;
  const std::size_t carPiece = bestFittingPiece(polyline, pieceCount, car, carHeading);
  const std::size_t placePiece = bestFittingPiece(polyline, pieceCount, place, placeHeading);
  // A place on an earlier piece than the car is behind it.
  if (placePiece < carPiece) {
    return 0;
  }
  // On the same piece both are measured from its start and truncated: a place 120.9 m away and a
  // car 40.2 m away give 120 - 40 = 80.
  if (placePiece == carPiece) {
    const MercatorPosition start = pointAt(polyline, carPiece);
    const auto remaining = static_cast<int64_t>(metresBetween(start, place)) -
                           static_cast<int64_t>(metresBetween(start, car));
    return remaining > 0 ? static_cast<int32_t>(remaining) : 0;
  }
  // Summed whole: truncating each piece would lose up to a metre per piece, tens of metres
  // over a town's short pieces.
  double metres = metresBetween(car, pointAt(polyline, carPiece + 1));
  for (std::size_t piece = carPiece + 1; piece < placePiece; ++piece) {
    metres += metresBetween(pointAt(polyline, piece), pointAt(polyline, piece + 1));
  }
  metres += metresBetween(pointAt(polyline, placePiece), place);
  // Clamped so that a very long sum cannot overflow the int32_t result.
  return metres >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(metres);
}
