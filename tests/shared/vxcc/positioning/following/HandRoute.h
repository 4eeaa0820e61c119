#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/formats/SegmentForMatching.h"
#include "shared/vxcc/positioning/records/MatchedPosition.h"
#include "shared/vxcc/router/route/CRoute.h"

// Routes drawn by hand for route following: items eastwards along one parallel off Monaco's
// harbour, each a segment of tile 100 travelled forward.
namespace hand_route {

inline constexpr double kLatitude = 43.735;
inline constexpr double kStartLongitude = 7.42;
// About 48 m along the parallel.
inline constexpr double kItemDegrees = 0.0006;
inline constexpr int32_t kTile = 100;

inline MercatorPosition mercatorAt(double longitude, double latitude = kLatitude) {
  const vec2<double> world = gpsToMercator(longitude, latitude);
  return {static_cast<int32_t>(world.x), static_cast<int32_t>(world.y)};
}

// A finished route of `itemCount` two-point items, its totals at 10 m/s.
inline std::shared_ptr<CRoute> straight(int32_t id, std::size_t itemCount,
                                        const std::string& folderRoot = std::string()) {
  auto route = std::make_shared<CRoute>(id, folderRoot);
  route->setStatus(eSUCCESS);
  route->source = CRouterOutput::kSourceOnboard;
  route->completed = true;
  const double itemMetres = 48.3;
  for (std::size_t i = 0; i < itemCount; ++i) {
    auto item = std::make_shared<RouteItem>(kTile, static_cast<int32_t>(i << 1 | 1));
    item->index = static_cast<uint32_t>(i);
    item->points = {mercatorAt(kStartLongitude + kItemDegrees * i),
                    mercatorAt(kStartLongitude + kItemDegrees * (i + 1))};
    item->distanceToDestination = static_cast<int32_t>(itemMetres * (itemCount - i));
    item->timeToDestination = item->distanceToDestination / 10;
    item->countryCode[0] = 'M';
    item->countryCode[1] = 'C';
    for (const MercatorPosition& point : item->points) {
      route->mercBBox.add(point);
    }
    route->items.push_back(item);
    route->mercatorPoints.push_back(item->points[0].x);
    route->mercatorPoints.push_back(item->points[0].y);
  }
  route->routeLength = static_cast<float>(itemMetres * itemCount);
  route->duration = route->routeLength / 10.0f;
  const MercatorPosition end = mercatorAt(kStartLongitude + kItemDegrees * itemCount);
  route->destinationX = end.x;
  route->destinationY = end.y;
  return route;
}

// The road of route item i of `straight`, a two-way car road (tile 100, index i) from node
// i + 1 to node i + 2, as the matcher's buffer holds it.
inline SegmentForMatching roadOfItem(std::size_t i, int16_t roadType, uint8_t speedByte,
                                     int16_t country) {
  SegmentForMatching road;
  road.tileId = kTile;
  road.segmentIndex = static_cast<int32_t>(i);
  road.nodeA = i + 1;
  road.nodeB = i + 2;
  road.points = {mercatorAt(kStartLongitude + kItemDegrees * i),
                 mercatorAt(kStartLongitude + kItemDegrees * (i + 1))};
  road.pieceHeadings = {90.0, -1.0};
  road.lengthMetres = 48.3;
  road.roadLevel = 1;
  road.roadType = roadType;
  road.speedLimitCode = speedByte;
  road.countryCode = country;
  return road;
}

// A position on the parallel heading east at 10 m/s, matched to item `item` of the route.
inline MatchedPosition onRoute(const CRoute& route, double longitude, std::size_t item,
                               double course = 90.0) {
  MatchedPosition position;
  position.longitude = longitude;
  position.latitude = kLatitude;
  const MercatorPosition world = mercatorAt(longitude);
  position.x = world.x;
  position.y = world.y;
  position.course = course;
  position.speed = 10.0;
  position.advanced = true;
  if (item < route.items.size()) {
    position.routeItem = route.items[item];
  }
  return position;
}

}  // namespace hand_route
