// Road pages: the tiles a route runs through, the tiles around its crossings and the
// elevation tiles it needs, recorded while the route is walked; the crossroads at each
// crossing of a route; and the corridor tiles around a route.

#include <memory>
#include <set>
#include <shared_mutex>
#include <span>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/PositionCode.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteSegment.h"
#include "shared/vxcc/router/solver/RouteSolver.h"

namespace {

// Half-side in map units of the square around a crossing whose tiles are looked up.
constexpr int32_t kCrossingReach = 3;
// With resident levels the finest roads, of this level and above, make no crossroads.
constexpr uint32_t kLowestRoadLevel = 4;
// Corridor pages: road tiles up to this level of the roads tree (one more without resident
// levels), shape and POI tiles up to the last one; tile keys are id * 4 + kind.
constexpr int32_t kCorridorRoadLevel = 4;
constexpr int32_t kCorridorOtherLevel = 19;
constexpr int32_t kPoiKeyKind = 0;
constexpr int32_t kRoadKeyKind = 1;
constexpr int32_t kShapeKeyKind = 2;

const RoutingSegment* segmentOf(const RoutingGraphTables& tables, uint32_t directedId) {
  const uint32_t tile = RoutingSegmentId::tileOfDirected(directedId);
  const uint32_t index = RoutingSegmentId::indexOfDirected(directedId);
  if (!tables.isLoaded(tile) || index >= tables.tileSegments[tile].size())
    return nullptr;
  return &tables.tileSegments[tile][index];
}

// The node a directional segment is left at; bit 1 travels from the first node to the second.
uint32_t exitNode(const RoutingSegment& segment, uint32_t directedId) {
  return (directedId & 1) != 0 ? segment.endNode() : segment.startNode();
}

}  // namespace

bool RouteSolver::useFunctionalClasses() const {
  return routingMap->levelCount() > 0;
}

std::shared_ptr<Crossroad> RouteSolver::makeCrossroad(uint32_t directedId,
                                                      int32_t startPointIndex) {
  const RoutingSegment* segment = segmentOf(*routingTiles, directedId);
  if (segment == nullptr)
    return nullptr;
  auto crossroad = std::make_shared<Crossroad>();
  crossroad->takeRoadAttributes(mapAccess->getAttributes(mapSlot), segment->words[2]);
  const std::shared_ptr<RoadTile> tile =
      getRoadTile(static_cast<int32_t>(RoutingSegmentId::tileOfDirected(directedId)));
  crossroad->takeGeometry(tile.get(),
                          static_cast<int32_t>(RoutingSegmentId::indexOfDirected(directedId)),
                          (directedId & 1) != 0, startPointIndex);
  return crossroad;
}

int32_t RouteSolver::addNodeCrossroads(RouteItem* item, uint32_t arriving, int32_t leaving,
                                       std::set<int32_t>* context) {
  if (item == nullptr && context == nullptr)
    return 0;
  const RoutingGraphTables& tables = *routingTiles;
  const RoutingSegment* arrivingSegment = segmentOf(tables, arriving);
  if (arrivingSegment == nullptr)
    return 0;
  const uint32_t node = exitNode(*arrivingSegment, arriving);
  const bool functionalClasses = useFunctionalClasses();

  const int32_t resident = functionalClasses ? 3 : 4;
  if (item != nullptr && routingMap->levelCount() < resident && mapAccess != nullptr) {
    MercatorPosition at;
    BitDeinterleaveTables::deinterleave(tables.nodes.key(node) >> 2, at.x, at.y);
    std::vector<uint32_t> ids;
    mapAccess->getRoadsTree(mapSlot).queryMode1(
        {at.x - kCrossingReach, at.y - kCrossingReach, at.x + kCrossingReach,
         at.y + kCrossingReach},
        resident + 1, ids);
    for (const uint32_t tileId : ids) {
      if (tables.isLoaded(tileId))
        continue;
      // Online, only the pages the answer listed may be read.
      if (onlineMode && (tileId >= tileFlags2.size() || tileFlags2[tileId] == 0))
        continue;
      if (!tryLoadTile(tileId)) {
        engineLog(EngineLogModule::Router, "%s cross road-page not available! Ignore! This is missing: %d",
                  onlineMode ? "Online" : "Onboard: ", static_cast<int>(tileId));
      }
    }
  }

  // The route's own two segments end where they leave the crossing from.
  const uint32_t arrivingFar = (arriving & 1) != 0 ? arrivingSegment->startNode()
                                                  : arrivingSegment->endNode();
  const RoutingSegment* leavingSegment =
      leaving >= 0 ? segmentOf(tables, static_cast<uint32_t>(leaving)) : nullptr;
  const int64_t leavingFar =
      leavingSegment != nullptr ? int64_t{exitNode(*leavingSegment, static_cast<uint32_t>(leaving))}
                                : -1;
  const bool restricted = tables.nodes.mark(node, RoutingNodeMark::kRestriction) != 0;

  // The node's list may grow while tiles load: it is read after the loads, by copy.
  const std::span<const uint32_t> listed = tables.nodes.directedIds(node);
  const std::vector<uint32_t> arrivals(listed.begin(), listed.end());
  for (const uint32_t listedId : arrivals) {
    const uint32_t candidate = listedId ^ 1;
    const RoutingSegment* road = segmentOf(tables, candidate);
    if (road == nullptr)
      continue;
    if (functionalClasses && road->level() >= kLowestRoadLevel)
      continue;
    const uint32_t far = exitNode(*road, candidate);
    if (far == arrivingFar || int64_t{far} == leavingFar)
      continue;
    if (context != nullptr)
      context->insert(static_cast<int32_t>(RoutingSegmentId::tileOfDirected(candidate)));
    if (item == nullptr)
      continue;
    std::shared_ptr<Crossroad> crossroad = makeCrossroad(candidate, -1);
    if (!crossroad)
      continue;
    const uint32_t attribute = road->roadType();
    const bool enterable =
        (candidate & 1) != 0 ||
        (attribute < drivingDirections.size() && (drivingDirections[attribute] & 2) != 0);
    const bool turnAllowed = !restricted || !manoeuvreForbidden(node, arriving, candidate);
    (enterable && turnAllowed ? item->allowedCrossroads : item->otherCrossroads)
        .push_back(std::move(crossroad));
  }
  return 0;
}

void RouteSolver::addPageElement(CRoute& route, bool firstOfRoute, int32_t previousId,
                                 uint32_t directedId, float runningDuration, bool pageBreak) {
  if ((route.contentFlags & CRoute::kPagesContent) == 0)
    return;
  if (firstOfRoute)
    pageInProgress = RoadPage();
  if ((route.contentFlags & CRoute::kItemsContent) == 0 &&
      (route.contentFlags & CRoute::kCrossPagesContent) != 0 && previousId >= 0) {
    addNodeCrossroads(nullptr, static_cast<uint32_t>(previousId), static_cast<int32_t>(directedId),
                      &pageInProgress.crossPages);
  }
  const auto tile = static_cast<int32_t>(RoutingSegmentId::tileOfDirected(directedId));
  const auto segDir = static_cast<int32_t>(directedId & 0x1FFF);
  if (pageInProgress.page >= 0 && (tile != pageInProgress.page || pageBreak))
    closePage(route);
  if (pageInProgress.page < 0) {
    pageInProgress.page = tile;
    pageInProgress.inSegDir = segDir;
  }
  pageInProgress.outSegDir = segDir;
  pageInProgress.segDirs.push_back(segDir);
  pageInProgress.segTimes.push_back(runningDuration);
}

void RouteSolver::closePage(CRoute& route) {
  if (pageInProgress.page < 0)
    return;
  {
    std::unique_lock<std::shared_mutex> writing(route.lock);
    route.addPage(pageInProgress, true);
  }
  pageInProgress = RoadPage();
}

void RouteSolver::collectCorridorPages(const TileBox& corridor, CRoute& route) {
  if (mapAccess == nullptr)
    return;
  std::vector<int32_t> keys;
  std::vector<uint32_t> ids;
  const auto collect = [&](const TileIndexTree& tree, int32_t level, int32_t kind) {
    ids.clear();
    tree.queryMode1(corridor, level, ids);
    for (const uint32_t id : ids)
      keys.push_back(static_cast<int32_t>(id << 2) | kind);
  };
  collect(mapAccess->getRoadsTree(mapSlot),
          useFunctionalClasses() ? kCorridorRoadLevel : kCorridorRoadLevel + 1, kRoadKeyKind);
  collect(mapAccess->getShapesTree(mapSlot), kCorridorOtherLevel, kShapeKeyKind);
  collect(mapAccess->getPoisTree(mapSlot), kCorridorOtherLevel, kPoiKeyKind);
  std::unique_lock<std::shared_mutex> writing(route.lock);
  for (const int32_t key : keys) {
    if (route.corridorPageSet.insert(key).second)
      route.corridorPages.push_back(key);
  }
}
