// The crossroads of a route's items filled after the walk, the crossroad where an item meets
// a match point, and the time to the destination read back from an item at a position.

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/PositionCode.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteSegment.h"
#include "shared/vxcc/router/solver/RouteSolver.h"

namespace {

// A match point this near (map units, each way) to the segment's node is at the node.
constexpr int32_t kAtNode = 3;

uint32_t globalId(const RouteItem& item) {
  return (static_cast<uint32_t>(item.tileId) << 13 & 0x7FFFFFFFu) |
         (static_cast<uint32_t>(item.segDir) & 0x1FFFu);
}

// Moves the crossroads collected on a scratch item to the route's item.
void appendCrossroads(RouteItem& item, RouteItem& collected) {
  item.allowedCrossroads.insert(item.allowedCrossroads.end(), collected.allowedCrossroads.begin(),
                                collected.allowedCrossroads.end());
  item.otherCrossroads.insert(item.otherCrossroads.end(), collected.otherCrossroads.begin(),
                              collected.otherCrossroads.end());
}

}  // namespace

RouteStatus RouteSolver::addMatchCrossroad(RouteItem& item, const SSegmentForRoutingMatching& match,
                                           bool atStart) {
  if (match.direction != 1 && match.direction != 2)
    return eINVALID_PARAMS;
  RoutingGraphTables& tables = *routingTiles;
  if (match.tileId < 0 || match.segmentIndex < 0)
    return eINVALID_PARAMS;
  const auto tile = static_cast<uint32_t>(match.tileId);
  if (!tables.isLoaded(tile) && tile < tileLoadTried.size())
    tryLoadTile(tile);
  if (!tables.isLoaded(tile)) {
    missingTiles.insert(tile);
    return eTILE_NOT_AVAILABLE;
  }
  const auto index = static_cast<uint32_t>(match.segmentIndex);
  if (item.tileId != match.tileId || (item.segDir >> 1) != match.segmentIndex ||
      index >= tables.tileSegments[tile].size())
    return eINVALID_PARAMS;
  const RoutingSegment& segment = tables.tileSegments[tile][index];
  const uint32_t itemId = globalId(item);
  // At the start the item leaves its entry node, at the destination it arrives at its exit.
  const bool forward = (itemId & 1) != 0;
  const uint32_t node = atStart == forward ? segment.startNode() : segment.endNode();
  MercatorPosition at;
  BitDeinterleaveTables::deinterleave(tables.nodes.key(node) >> 2, at.x, at.y);
  if (std::abs(int64_t{at.x} - match.projected.x) <= kAtNode &&
      std::abs(int64_t{at.y} - match.projected.y) <= kAtNode) {
    if (atStart)
      addNodeCrossroads(&item, itemId ^ 1, static_cast<int32_t>(itemId), nullptr);
    else
      addNodeCrossroads(&item, itemId, -1, nullptr);
    return eSUCCESS;
  }
  // The segment's other direction from the match point.
  const uint32_t other = itemId ^ 1;
  const int32_t startPoint = std::max(0, match.pointIndex) + ((other & 1) != 0 ? 1 : 0);
  std::shared_ptr<Crossroad> crossroad = makeCrossroad(other, startPoint);
  if (!crossroad)
    return eSUCCESS;
  const uint32_t attribute = segment.roadType();
  const bool twoWay =
      attribute < drivingDirections.size() && (drivingDirections[attribute] & 2) != 0;
  (twoWay && atStart ? item.allowedCrossroads : item.otherCrossroads)
      .push_back(std::move(crossroad));
  return eSUCCESS;
}

RouteStatus RouteSolver::fillCrossings(CRoute* route, int32_t firstItem, int32_t lastItem) {
  if (route == nullptr)
    return eINVALID_PARAMS;
  std::vector<std::shared_ptr<RouteItem>> items;
  {
    std::shared_lock<std::shared_mutex> read(route->lock);
    items = route->items;
  }
  if (items.empty() || firstItem < 0 || static_cast<std::size_t>(firstItem) >= items.size())
    return eINVALID_PARAMS;
  const auto count = static_cast<int32_t>(items.size());
  if (lastItem < 0 || lastItem >= count)
    lastItem = count - 1;
  for (int32_t i = firstItem; i <= lastItem; ++i) {
    RouteItem& item = *items[static_cast<std::size_t>(i)];
    RouteItem collected(item.tileId, item.segDir);
    const uint32_t itemId = globalId(item);
    if (i == firstItem) {
      RouteStatus status = eSUCCESS;
      const bool onStartMatch =
          startMatch.tileId == item.tileId && startMatch.segmentIndex == (item.segDir >> 1);
      const bool turningBack =
          i > 0 && (globalId(*items[static_cast<std::size_t>(i) - 1]) >> 1) == (itemId >> 1);
      if ((item.matchMarks & RouteItem::kBeginsAtStartMatch) != 0 && onStartMatch) {
        status = addMatchCrossroad(collected, startMatch, true);
      } else {
        const uint32_t previousId = i > 0 ? globalId(*items[static_cast<std::size_t>(i) - 1]) : 0;
        if (turningBack) {
          // Turning back into the segment the route came along: the node's crossroads.
          addNodeCrossroads(&collected, previousId, static_cast<int32_t>(itemId), nullptr);
        } else {
          // Continuing an earlier leg: a match at the item's first point.
          SSegmentForRoutingMatching continued;
          continued.reset();
          continued.tileId = item.tileId;
          continued.segmentIndex = item.segDir >> 1;
          continued.direction = 2 - (item.segDir & 1);
          if (!item.points.empty())
            continued.projected = item.points.front();
          status = addMatchCrossroad(collected, continued, true);
        }
      }
      if (status != eSUCCESS)
        return status;
    }
    if (i + 1 < count) {
      addNodeCrossroads(&collected, itemId,
                        static_cast<int32_t>(globalId(*items[static_cast<std::size_t>(i) + 1])),
                        nullptr);
    }
    std::unique_lock<std::shared_mutex> write(route->lock);
    appendCrossroads(item, collected);
  }
  return eSUCCESS;
}

int32_t RouteSolver::interpolateItemTotal(const CRoute* route, int32_t x, int32_t y,
                                          int32_t itemIndex, int32_t& value) const {
  if (route == nullptr || route->items.empty() || itemIndex < 0 ||
      static_cast<std::size_t>(itemIndex) >= route->items.size())
    return eINVALID_PARAMS;
  const RouteItem& item = *route->items[static_cast<std::size_t>(itemIndex)];
  MercatorPosition projected;
  int32_t piece = 0;
  double along = 0.0;
  double total = 0.0;
  if (!MapAccess::distanceToPolyline(x, y, item.points, projected, piece, along, total))
    return eCOMPUTATION_ERROR;
  // The item's points run in travel order, so the share before the projection is travelled.
  const double share = total > 0.0 ? along / total : 0.0;
  const std::size_t nextIndex = static_cast<std::size_t>(itemIndex) + 1;
  const double after =
      nextIndex < route->items.size() ? route->items[nextIndex]->timeToDestination : 0;
  const double atStart = item.timeToDestination;
  value = static_cast<int32_t>(std::lround(atStart - (atStart - after - item.nodeTime) * share));
  return eSUCCESS;
}
