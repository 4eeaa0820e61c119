// Penalties from earlier routes: the roads of a reference route become dearer for the next
// search, as alternatives and the route layer ask.

#include "shared/vxcc/router/solver/RoutePenalties.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <shared_mutex>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/access/RoadPosition.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/solver/RouteSolver.h"

namespace {

// A one-way factor grows by further references only while the product stays below this.
constexpr float kMaxCumulatedOneWayFactor = 2.0199999809f;
// The map access slot of the current map version.
constexpr std::size_t kCurrentSlot = 0;

// The index in the route's Mercator values where the polyline of elements [first, last]
// begins and the index past its end.
std::pair<std::size_t, std::size_t> pointRange(const CRoute& route, std::size_t first,
                                               std::size_t last) {
  const std::size_t size = route.mercatorPoints.size() & ~std::size_t{1};
  // An element's point index names its last value, the y of its last point.
  const auto pointStart = [&](std::size_t element) -> std::size_t {
    if (element == 0)
      return 0;
    const int32_t lastValue = route.elements[element - 1].pointIndex;
    return lastValue >= 1 ? std::min<std::size_t>(static_cast<std::size_t>(lastValue) - 1, size)
                          : 0;
  };
  std::size_t end = size;
  if (last + 1 < route.elements.size() && route.elements[last].pointIndex >= 0)
    end = std::min<std::size_t>(static_cast<std::size_t>(route.elements[last].pointIndex) + 1, size);
  const std::size_t begin = std::min(pointStart(first), end);
  return {begin, end};
}

// The polyline's start moved to the input's start point projected onto the imposed start
// segment, when that projection is one of the first element's points.
void startAtProjection(const SRouteSolverInput& input, MapAccess& mapAccess,
                       const CRoute& route, std::size_t firstElement,
                       std::vector<int32_t>& polyline, std::size_t begin) {
  const RouteElement& element = route.elements[firstElement];
  const int32_t segmentIndex = (element.segDir & 0x1FFF) >> 1;
  if (element.tileId != input.startSegment.tileId || segmentIndex != input.startSegment.segmentIndex)
    return;
  RoadPosition position;
  position.tileId = input.startSegment.tileId;
  position.segmentIndex = input.startSegment.segmentIndex;
  if (!mapAccess.locateOnRoad(kCurrentSlot, {input.startMercator[0], input.startMercator[1]},
                              position, nullptr, RouteSolver::kRouterComponent)) {
    return;
  }
  const std::size_t elementEnd =
      std::min<std::size_t>(begin + polyline.size(),
                            static_cast<std::size_t>(std::max(element.pointIndex, 0)) + 1);
  for (std::size_t i = begin; i + 1 < elementEnd; i += 2) {
    if (route.mercatorPoints[i] == position.projected.x &&
        route.mercatorPoints[i + 1] == position.projected.y) {
      polyline.erase(polyline.begin(), polyline.begin() + static_cast<std::ptrdiff_t>(i - begin));
      polyline[0] = position.projected.x;
      polyline[1] = position.projected.y;
      return;
    }
  }
}

}  // namespace

void applyRoutePenalties(SRouteSolverInput& input, MapAccess* mapAccess) {
  for (RouteReference& reference : input.routeReferences) {
    if (!reference.route)
      continue;
    const CRoute& route = *reference.route;
    std::shared_lock<std::shared_mutex> read(route.lock);
    const std::size_t first = static_cast<std::size_t>(std::max(reference.firstElement, 0));
    std::size_t taken = first;
    if (first < route.elements.size() && reference.distance >= 0) {
      const int64_t end = int64_t{route.elements[first].distance} + reference.distance;
      while (taken < route.elements.size() && route.elements[taken].distance <= end)
        ++taken;
    }
    const float factor = reference.factor;
    const bool usable = !std::isnan(factor) && factor >= 0.0f;
    for (std::size_t i = first; usable && i < taken; ++i) {
      const int32_t id = route.elements[i].globalSegmentId();
      if (reference.oneWay != 0) {
        const auto [entry, added] = input.oneWayFactors.emplace(id, factor);
        if (!added && entry->second * factor < kMaxCumulatedOneWayFactor)
          entry->second *= factor;
      } else {
        input.bothWayFactors[id] = factor;
        input.bothWayFactors[id ^ 1] = factor;
      }
    }
    if (reference.oneWay == 0 && taken > first && route.mercatorPoints.size() >= 2) {
      const auto [begin, end] = pointRange(route, first, taken - 1);
      std::vector<int32_t> polyline(route.mercatorPoints.begin() + static_cast<std::ptrdiff_t>(begin),
                                    route.mercatorPoints.begin() + static_cast<std::ptrdiff_t>(end));
      if (mapAccess != nullptr && polyline.size() >= 2)
        startAtProjection(input, *mapAccess, route, first, polyline, begin);
      input.penaltyPolylines.push_back(std::move(polyline));
    }
    if (first < route.elements.size())
      reference.firstSegment = route.elements[first].globalSegmentId();
    read.unlock();
    reference.route.reset();
    reference.firstElement = -1;
  }
}
