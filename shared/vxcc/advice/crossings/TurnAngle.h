#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "shared/vxcc/advice/config/AngleIntervals.h"
#include "shared/vxcc/base/projection/Mercator.h"

class CRoute;
class Crossroad;
class RouteItem;

// What a turn measurement takes from the advisor for one advance: the route, the angle
// intervals of the configuration the advance works on (none: angles stay unclassified)
// and the crossing distance. The caller holds the route's read lock while it measures.
struct TurnContext {
  static constexpr int32_t kDefaultCrossingDistance = 60;

  CRoute* route = nullptr;
  const std::vector<AngleInterval>* angleIntervals = nullptr;
  int32_t crossingDistance = kDefaultCrossingDistance;
};

// One measured and classified turn angle at a crossing of a route. Angles are whole
// degrees from -179 to 180, positive to the right, in the Mercator frame whose y grows
// southward. Route item indices outside the route raise std::out_of_range.
class TurnAngle {
 public:
  // The length that means the crossing distance, with the walk kept to the one item.
  static constexpr int32_t kCrossingLength = -1;
  // The list kind of measureToListedRoad that reads the allowed roads; any other reads
  // the forbidden ones.
  static constexpr int32_t kAllowedList = 1;

  explicit TurnAngle(const TurnContext& context) : context(context) {}

  // The turn from the incoming item into the outgoing one. An incoming reference that
  // coincides with the crossing gives 0 and leaves the record unclassified.
  void measureBetween(std::shared_ptr<RouteItem> incoming, std::shared_ptr<RouteItem> outgoing,
                      int32_t length);
  // measureBetween for the route's items index and index + 1.
  void measureAtItem(std::size_t index, int32_t length);
  // The angle from the incoming item to another road leaving where the outgoing item
  // begins: its point 60 m along when a length is given, else its reference point.
  void measureToRoad(std::shared_ptr<RouteItem> incoming, const RouteItem& outgoing,
                     const Crossroad& road, int32_t length);
  // measureToRoad for the n-th road of the outgoing item's allowed or forbidden list;
  // nothing is measured when that list is empty.
  void measureToListedRoad(std::shared_ptr<RouteItem> incoming, const RouteItem& outgoing,
                           std::size_t n, int32_t listKind, int32_t length);
  // The angle between the start of a roundabout item, looking back along it, and a road
  // leaving there: a road to the right of travel gives a negative angle.
  void measureRoundaboutExit(const RouteItem& roundaboutItem, const Crossroad& road);
  // The turn from direction P->Q to direction Q->R, stored unclassified and returned.
  float sideAngle(MercatorPosition p, MercatorPosition q, MercatorPosition r);
  // Direction class and the three interval answers of `angle`; nothing without intervals.
  void classify();

  bool valid = false;
  bool isTStreet = false;
  int32_t angle = 0;
  bool isBifurcation = false;
  // An AdviceDirection; kDirectionNone when no interval holds the angle.
  int32_t direction = 0;
  bool isNegligible = false;
  TurnContext context;
};

// The heading from `from` to `to` in degrees, 0 to below 360, clockwise from +x.
float headingDegrees(MercatorPosition from, MercatorPosition to);

// The whole-degree turn from one heading to another, each the direction from a to b.
int32_t turnBetween(MercatorPosition a1, MercatorPosition b1, MercatorPosition a2,
                    MercatorPosition b2);

// The crossing point and a reference point on a route item: fromEnd takes the reference
// behind the item's last point (first = reference, second = crossing), else ahead of its
// first point (first = crossing, second = reference), `length` metres along the route.
// kCrossingLength walks the crossing distance of the record's context within the item;
// other lengths continue into neighbouring items as a plain road goes on, and `item` then
// names the item the walk ended in. An empty polyline gives (0, 0) for both.
void referencePointsAlongItem(const TurnAngle& record, std::shared_ptr<RouteItem>& item,
                              MercatorPosition& first, MercatorPosition& second, bool fromEnd,
                              int32_t length);

// The first vertex of the road at or beyond `length` metres from its start, or its last
// vertex; the road's reference point when it has fewer than two points or no positive
// length is asked for.
void pointAlongRoad(MercatorPosition& point, const Crossroad& road, int32_t length);
