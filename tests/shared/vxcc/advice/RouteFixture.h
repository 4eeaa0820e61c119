#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/advice/config/AngleIntervals.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteSegment.h"

// Routes for advice tests, built over the route objects the solver fills: items with
// their polylines, attribute bits set through the setters, road types, totals, texts and
// the roads that leave each crossing. Points are Mercator units; a unit is about 1.19 m
// at the equator, where the fixtures lie.
// The angle intervals of an "angle_intervals.adv" given as its key and value pairs.
inline std::vector<AngleInterval> angleIntervalsOf(
    std::initializer_list<std::pair<const char*, const char*>> lines) {
  std::vector<AngleInterval> made;
  for (const auto& [key, value] : lines) {
    made.push_back(*angleIntervalFromPair(key, value));
  }
  return made;
}

class RouteFixture {
 public:
  // Near the equator, away from the world's edges.
  static constexpr MercatorPosition kOrigin{1 << 24, 1 << 24};

  explicit RouteFixture(bool rightHandTraffic = true)
      : route(std::make_shared<CRoute>(0, std::string())), rightHandTraffic_(rightHandTraffic) {}

  // A point `east`, `south` units from the origin.
  static MercatorPosition at(int32_t east, int32_t south) {
    return {kOrigin.x + east, kOrigin.y + south};
  }

  // Appends an item through the points with the fixture's traffic side and road type 13.
  RouteItem& item(std::vector<MercatorPosition> points, int32_t roadType = 13) {
    const auto index = static_cast<int32_t>(route->items.size());
    auto made = std::make_shared<RouteItem>(1, index * 2 + 1);
    made->points = std::move(points);
    made->index = static_cast<uint32_t>(index);
    made->setRightHandTraffic(rightHandTraffic_);
    made->setOsmType(roadType);
    route->items.push_back(made);
    return *made;
  }

  // An item on the roundabout.
  RouteItem& roundaboutItem(std::vector<MercatorPosition> points) {
    RouteItem& made = item(std::move(points));
    made.setAttributeFlag1(true);
    return made;
  }

  // A road leaving where `outgoing` begins, through the points after the crossing, which
  // the route may take (allowed) or not.
  static Crossroad& allowed(RouteItem& outgoing, std::vector<MercatorPosition> points,
                            int32_t roadType = 13) {
    return addRoad(outgoing.allowedCrossroads, std::move(points), roadType);
  }
  static Crossroad& forbidden(RouteItem& outgoing, std::vector<MercatorPosition> points,
                              int32_t roadType = 13) {
    return addRoad(outgoing.otherCrossroads, std::move(points), roadType);
  }

  // Distances and times to the destination from each item's start, at 10 m/s, and the
  // last item marked as the destination and the end of the leg.
  CRoute& finish() {
    int32_t distance = 0;
    for (auto each = route->items.rbegin(); each != route->items.rend(); ++each) {
      RouteItem& current = **each;
      for (std::size_t i = 1; i < current.points.size(); ++i) {
        distance +=
            static_cast<int32_t>(mercatorDistanceMeters(current.points[i - 1], current.points[i]));
      }
      current.distanceToDestination = distance;
      current.timeToDestination = distance / 10;
    }
    route->finalize();
    return *route;
  }

  std::shared_ptr<CRoute> route;

 private:
  static Crossroad& addRoad(std::vector<std::shared_ptr<Crossroad>>& roads,
                            std::vector<MercatorPosition> points, int32_t roadType) {
    auto road = std::make_shared<Crossroad>();
    road->setOsmType(roadType);
    if (!points.empty()) {
      road->firstPoint = points.front();
    }
    road->points = std::move(points);
    roads.push_back(road);
    return *road;
  }

  bool rightHandTraffic_;
};

// Four arms round a circle of radius 200 about the origin, entered from the south. With
// right-hand traffic the circle turns counter-clockwise on the map (east, north, west);
// with left-hand traffic it is the mirror image. `exitNumber` counts exits from the entry.
inline std::shared_ptr<CRoute> fourArmRoundabout(bool rightHand, int exitNumber) {
  const int32_t side = rightHand ? 1 : -1;
  const int32_t r = 200;
  const int32_t d = 141;  // r / sqrt(2)
  // The arms after the south one, in driving order, each with the arc's middle before it.
  const MercatorPosition arms[] = {RouteFixture::at(side * r, 0), RouteFixture::at(0, -r),
                                   RouteFixture::at(-side * r, 0), RouteFixture::at(0, r)};
  const MercatorPosition middles[] = {RouteFixture::at(side * d, d), RouteFixture::at(side * d, -d),
                                      RouteFixture::at(-side * d, -d),
                                      RouteFixture::at(-side * d, d)};
  const auto outward = [](MercatorPosition arm, int32_t factor) {
    const MercatorPosition o = RouteFixture::kOrigin;
    return MercatorPosition{o.x + (arm.x - o.x) * factor, o.y + (arm.y - o.y) * factor};
  };

  RouteFixture fixture(rightHand);
  const MercatorPosition south = RouteFixture::at(0, r);
  fixture.item({outward(south, 3), south});
  MercatorPosition from = south;
  for (int arc = 0; arc < exitNumber; ++arc) {
    RouteItem& onCircle = fixture.roundaboutItem({from, middles[arc], arms[arc]});
    if (arc == 0) {
      // Entering, the circle also leads back against its direction.
      Crossroad& back = RouteFixture::forbidden(onCircle, {middles[3], south});
      back.setAttributeFlag1(true);
    } else {
      // The arm passed before this arc is an exit not taken.
      RouteFixture::allowed(onCircle, {outward(from, 2), outward(from, 3)});
    }
    from = arms[arc];
  }
  RouteItem& exit = fixture.item({from, outward(from, 3)});
  Crossroad& onward = RouteFixture::allowed(exit, {middles[exitNumber], arms[exitNumber]});
  onward.setAttributeFlag1(true);
  fixture.finish();
  return fixture.route;
}
