// A driven route timed again with the segment times in force now, live traffic included,
// along its own elements and without a new search.

#include <cmath>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteElement.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/solver/RoutingLocks.h"
#include "shared/vxcc/router/vocabulary/RouteCostConstants.h"

namespace {

// Maps up to this one keep no time at nodes.
constexpr uint32_t kLastMapWithoutNodeTimes = 20131112;

// Sums the straight distances between consecutive points, so no points or one point gives 0; for
// example (0,0), (3,4), (3,10) gives 5 + 6 = 11.
double polylineLength(const std::vector<MercatorPosition>& points) {
  double length = 0.0;
  for (std::size_t k = 1; k < points.size(); ++k) {
    length += std::hypot(static_cast<double>(points[k].x) - points[k - 1].x,
                         static_cast<double>(points[k].y) - points[k - 1].y);
  }
  return length;
}

}  // namespace

// Adds two parts: the barrier class time, when node classes are present and the class index is
// non-negative and inside barrierClassTimes, and the restricted-node seconds, when car rules apply
// and the node has a cost record. With neither, the result is 0.
float RouteSolver::nodeTime(uint32_t node, uint32_t tileId) const {
  float seconds = 0.0f;
  if (nodeClasses) {
    const int32_t barrierClass = barrierClassAt(node, tileId);
    if (barrierClass >= 0 && static_cast<std::size_t>(barrierClass) < barrierClassTimes.size())
      seconds += static_cast<float>(barrierClassTimes[static_cast<std::size_t>(barrierClass)]);
  }
  if (carRules && hasNodeCostRecord(node, tileId))
    seconds += routeCostConstants().restrictedNodeSeconds;
  return seconds;
}

// Times the route again without a new search. Its elements are walked in order, and an item is
// consumed each time an element has that item's tile and segDir. Segment and node times are summed
// into running, and each item's time to the destination is the total minus the time before it.
RouteStatus RouteSolver::updateRouteTimes(const std::shared_ptr<CRoute>& route) {
  if (!route || route->items.empty())
    return eINVALID_PARAMS;
  // The tables and the shared cost constants are another solver's too while it computes.
  std::lock_guard<std::mutex> onboard(*gAntiMultiThreadingMutexPtr);
  const SRouteSolverInput request = route->input;
  // The traffic lock is taken only when the profile asks for live traffic, and it is then held
  // until the method returns.
  std::shared_lock<std::shared_mutex> traffic;
  if ((request.routeProfile.useLiveTraffic || request.routeProfile.useLiveTrafficETA) &&
      routingMapLock != nullptr)
    traffic = std::shared_lock<std::shared_mutex>(*routingMapLock);

  costScaleFactor = costScaleForMap(request.routeProfile);
  const RouteStatus status = SetRouteMode(request, nullptr, false);
  // lastStatus keeps a failed mode setup too, and the route is then left untouched.
  lastStatus = status;
  if (status != eSUCCESS)
    return status;

  // Only the routing thread writes the route: it is read here without the lock.
  const std::vector<RouteElement>& elements = route->elements;
  const std::vector<std::shared_ptr<RouteItem>>& items = route->items;
  // Only maps newer than the constant keep node times, so version 20131112 itself adds none.
  const bool nodeTimes = mapAccess->slotVersion(mapSlot) > kLastMapWithoutNodeTimes;
  const RoutingGraphTables& tables = *routingTiles;
  double running = 0.0;
  double runningNoTraffic = 0.0;
  // Per item, the duration of the route before it.
  std::vector<double> before(items.size(), 0.0);
  std::size_t current = 0;
  // The walk stops once every item is consumed, so any elements past the last item add nothing.
  for (std::size_t e = 0; e < elements.size() && current < items.size(); ++e) {
    const RouteElement& element = elements[e];
    const auto tile = static_cast<uint32_t>(element.tileId);
    if (element.tileId <= 0 || tile >= tileLoadTried.size())
      return eTILE_NOT_AVAILABLE;
    // A load is tried only for a tile never tried before; a tile that failed once is reported
    // missing here.
    if (tileLoadTried[tile] == 0)
      tryLoadTile(tile);
    // The low 13 bits of segDir hold the segment index and the direction bit; for example 0x0005
    // is index 2, direction bit 1.
    const auto index = static_cast<uint32_t>(element.segDir & 0x1FFF) >> 1;
    if (!tables.isLoaded(tile) || index >= tables.tileSegments[tile].size()) {
      missingTiles.insert(tile);
      return eTILE_NOT_AVAILABLE;
    }
    const RoutingSegment& segment = tables.tileSegments[tile][index];
    const auto directedId = static_cast<uint32_t>(element.globalSegmentId());
    const RouteItem& item = *items[current];
    const bool itemsSegment = item.tileId == element.tileId && item.segDir == element.segDir;

    // An item marked at a match point covers only part of its segment, so the time is scaled by
    // the item's length over the segment's length; 40 of a 100-long segment counts 0.4 of the
    // segment's time.
    double share = 1.0;
    if (itemsSegment && item.matchMarks != 0)
      share = polylineLength(item.points) / segment.length();
    const auto length = static_cast<float>(segment.length());
    running += share * segmentTime(segment, directedId, length, 1.0f, liveTrafficEta);
    if (liveTrafficEta)
      runningNoTraffic += share * segmentTime(segment, directedId, length, 1.0f, false);
    const bool endsAtDestination =
        itemsSegment && (item.matchMarks & RouteItem::kEndsAtDestinationMatch) != 0;
    // The node left behind at the end of travel is passed: the end node for an odd directed id,
    // else the start node. The destination's last element passes none. Its seconds are cut to
    // whole seconds and added to both totals.
    if (nodeTimes && !endsAtDestination) {
      const uint32_t node = (directedId & 1) != 0 ? segment.endNode() : segment.startNode();
      const double seconds = std::trunc(nodeTime(node, tile));
      running += seconds;
      runningNoTraffic += seconds;
    }
    if (itemsSegment) {
      // The next item starts after this element and its node time, so its "before" includes them.
      if (current + 1 < before.size())
        before[current + 1] = running;
      ++current;
    }
  }

  const float noTraffic = static_cast<float>(liveTrafficEta ? runningNoTraffic : running);
  std::unique_lock<std::shared_mutex> writing(route->lock);
  // For example, items taking 30 and 20 seconds give a total of 50 and before values of 0 and 30,
  // so their times to the destination are 50 and 20.
  for (std::size_t k = 0; k < items.size(); ++k)
    items[k]->timeToDestination = static_cast<int32_t>(running - before[k]);
  route->duration = static_cast<float>(running);
  // A new no-traffic duration of 0 replaces an old one only if the old one was 0 too.
  if (route->durationNoTraffic == 0.0f || noTraffic > 0.0f)
    route->durationNoTraffic = noTraffic;
  return eSUCCESS;
}
