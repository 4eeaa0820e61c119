// The route walk: from the start down the labels the backward run left (or along a preset
// path) to the destination, one directional segment a step, each step appending its route
// element with the item, points, elevation points, corridor tiles, page and country it makes.

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <span>

#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/base/projection/MercatorScale.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/elevation/ElevationManager.h"
#include "shared/vxcc/data/formats/PositionCode.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteSegment.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteCostConstants.h"

namespace {

// Node times count on maps after this date.
constexpr uint32_t kLastMapWithoutNodeTimes = 20131112;
// Attribute record: the toll flag of its flag word; the elevation point flag of its fourth
// byte; road types of motorways, ferries and the type whose points are marked.
constexpr uint16_t kTollFlag = 0x8;
constexpr uint8_t kPointFlagBit = 3;
constexpr int16_t kRoadType20 = 20;
// The same level goes to getElevationRaw and to tileIdAt, so the recorded missing tiles and
// terrain pages use the grid the heights were read from.
constexpr int32_t kElevationLevel = 1;
constexpr uint8_t kRouterComponent = RouteSolver::kRouterComponent;

// Checked only for offline walks with a route, where a match sets route->hasHighWays.
bool isMotorway(int32_t type) {
  return type == 9 || type == 10;
}
bool isFerry(int32_t type) {
  return type == 5 || type == 310;
}

// The low bit of a directed id gives the direction. An odd id leaves its segment by the end node
// and an even id by the start node, so 7 exits at endNode() and 6 at startNode().
uint32_t exitNode(const RoutingSegment& segment, uint32_t directedId) {
  return (directedId & 1) != 0 ? segment.endNode() : segment.startNode();
}

// The node key is shifted right two bits before its bits are deinterleaved into x and y.
MercatorPosition nodePosition(const RoutingGraphTables& tables, uint32_t node) {
  MercatorPosition position;
  BitDeinterleaveTables::deinterleave(tables.nodes.key(node) >> 2, position.x, position.y);
  return position;
}

// The share of the directional segment between the match and the end it is left by, as the
// search charges it.
double shareAfterMatch(uint32_t directedId, const SSegmentForRoutingMatching& match) {
  // The fraction is clamped to [0, 1] first. An even id keeps the fraction and an odd id takes the
  // rest, so 0.3 gives 0.7 for an odd id.
  const double fraction = std::clamp(static_cast<double>(match.fraction), 0.0, 1.0);
  return (directedId & 1) != 0 ? 1.0 - fraction : fraction;
}

// Returns true when some point differs from the first. On an empty list the lambda never runs, so
// front() is never read and the result is false.
bool hasTwoDifferentPoints(const std::vector<MercatorPosition>& points) {
  return std::any_of(points.begin(), points.end(),
                     [&](const MercatorPosition& point) { return point != points.front(); });
}

// Clamps to the int16_t range, then truncates toward zero: 12.9 gives 12 and -3.7 gives -3.
int16_t wholeMetres(float elevation) {
  const float clamped = std::clamp(elevation, -32768.0f, 32767.0f);
  return static_cast<int16_t>(std::trunc(clamped));
}

}  // namespace

// The item's second id packs the segment index with the direction bit, so index 5 on an odd id
// gives 11. Every path returns 0. When the road tile or its record is missing, the item keeps its
// attributes and remaining totals but gets no country or texts.
int32_t RouteSolver::makeRouteItem(uint32_t tileId, uint32_t segmentIndex, uint32_t directedId,
                                   const RoutingSegment& segment, float runningLength,
                                   float runningDuration, std::shared_ptr<RouteItem>& item) {
  item = std::make_shared<RouteItem>(static_cast<int32_t>(tileId),
                                     static_cast<int32_t>(segmentIndex << 1 | (directedId & 1)));
  item->takeItemAttributes(mapAccess->getAttributes(mapSlot), segment.words[2]);
  item->distanceToDestination = static_cast<int32_t>(totals.length - runningLength);
  item->timeToDestination = static_cast<int32_t>(totals.duration - runningDuration);
  // The advisor may ask for the short pieces of road it merges into one manoeuvre.
  const std::shared_ptr<TsAdvisorConfiguration> advice = currentAdvisor()->configuration.load();
  if (advice && advice->shortSegmentCheck()) {
    const MercatorPosition start = nodePosition(*routingTiles, segment.startNode());
    // Segment length is in map units. It is converted to metres with the scale at the start node's
    // latitude before it is compared with the advisor's length.
    if (segment.length() * metresPerUnitAt(start.y) < advice->shortSegmentLength())
      item->shortSegment = 1;
  }
  const std::shared_ptr<RoadTile> roadTile = getRoadTile(static_cast<int32_t>(tileId));
  if (!roadTile || segmentIndex >= roadTile->segments.size())
    return 0;
  const RoadSegment& record = roadTile->segments[segmentIndex];
  const auto country = static_cast<uint16_t>(record.country);
  const std::vector<std::string>& codes = routingTiles->countryCodes;
  // The country index must fall inside the code table, and its code needs at least two characters.
  // Only the first two are copied.
  if (country < codes.size() && codes[country].size() >= 2) {
    item->countryCode[0] = codes[country][0];
    item->countryCode[1] = codes[country][1];
  }
  engineLog(EngineLogModule::Router, "Route Item: get texts from map access");
  // The text ids are stored even when their texts are not ready. Names are only set when
  // isTextBucketReady returns true.
  item->nameTextId = static_cast<int32_t>(record.valueA);
  item->refTextId = static_cast<int32_t>(record.valueB);
  std::string text;
  if (mapAccess->isTextBucketReady(mapSlot, record.valueA, kRouterComponent, text))
    item->setName(text);
  // Cleared so the second lookup starts from an empty string rather than the name just read.
  text.clear();
  if (mapAccess->isTextBucketReady(mapSlot, record.valueB, kRouterComponent, text))
    item->setRefText(text);
  return 0;
}

// Walks one directional segment per step until no successor is found. Each step builds the item
// and geometry, adds length and time to the running totals, and appends an element under the
// route's lock. After the loop it settles the totals, country codes and the final element, then
// closes the page and prefetches traffic. Cancellation, a missing tile, a dead end away from the
// targets and a near U-turn each end the walk with their own status.
RouteStatus RouteSolver::ResolveRouteImpl(const std::vector<int32_t>& startIds,
                                          const std::vector<int32_t>& targets,
                                          std::vector<RouteElement>& elements, bool firstLeg,
                                          bool lastLeg, bool forbidNearUTurn, bool keepLastElement,
                                          CRoute* route, const PresetPath* preset) {
  RoutingGraphTables& tables = *routingTiles;
  const RouteCostConstants& constants = routeCostConstants();

  // A preset path: ids with, when given, durations and builder indexes of the same length.
  const std::vector<int32_t>* presetIds = preset != nullptr ? preset->ids : nullptr;
  // Durations or builder indexes without ids are rejected, and so are lists whose length differs
  // from the ids. An empty id list passes here and makes the walk follow the search labels.
  if (preset != nullptr) {
    if (presetIds == nullptr && (preset->durations != nullptr || preset->builderIndexes != nullptr))
      return eINVALID_PARAMS;
    if (presetIds != nullptr &&
        ((preset->durations != nullptr && preset->durations->size() != presetIds->size()) ||
         (preset->builderIndexes != nullptr &&
          preset->builderIndexes->size() != presetIds->size())))
      return eINVALID_PARAMS;
  }
  const bool presetWalk = presetIds != nullptr && !presetIds->empty();
  // Only looks up the segment. An unloaded tile or an out-of-range index gives null, and nothing
  // is loaded.
  const auto segmentOf = [&](uint32_t directedId) -> const RoutingSegment* {
    const uint32_t tile = RoutingSegmentId::tileOfDirected(directedId);
    const uint32_t index = RoutingSegmentId::indexOfDirected(directedId);
    if (!tables.isLoaded(tile) || index >= tables.tileSegments[tile].size())
      return nullptr;
    return &tables.tileSegments[tile][index];
  };
  // The segment of a preset id, its tile loaded first.
  const auto loadedSegmentOf = [&](int32_t directedId) -> const RoutingSegment* {
    const uint32_t tile = RoutingSegmentId::tileOfDirected(static_cast<uint32_t>(directedId));
    // Negative ids give null without a load. A load is only tried for tiles that tileLoadTried
    // covers.
    if (directedId >= 0 && !tables.isLoaded(tile) && tile < tileLoadTried.size())
      tryLoadTile(tile);
    return directedId >= 0 ? segmentOf(static_cast<uint32_t>(directedId)) : nullptr;
  };

  uint32_t cur = 0;
  if (presetWalk) {
    if (loadedSegmentOf(presetIds->front()) == nullptr)
      return eTILE_NOT_AVAILABLE;
    cur = static_cast<uint32_t>(presetIds->front());
  } else {
    if (startIds.empty() || startIds.front() < 0 ||
        segmentOf(static_cast<uint32_t>(startIds.front())) == nullptr)
      return eROUTE_CAN_NOT_BE_CALCULATED;
    cur = static_cast<uint32_t>(startIds.front());
  }
  // cost always holds the label of the current segment. startCost minus cost is the cost walked so
  // far, which the near U-turn check uses.
  const int32_t startCost = storedCost(costs, cur);
  int64_t cost = startCost;

  const uint32_t flags = route != nullptr ? route->contentFlags : 0;
  const SRouteSolverInput& routeInput = route != nullptr ? route->input : input;
  const bool hasVias = !routeInput.viaPoints.empty();
  const bool wantItems = route != nullptr && (flags & CRoute::kItemsContent) != 0;
  const bool wantPoints = route != nullptr && (flags & CRoute::kMercatorPointsContent) != 0;
  const bool wantGps = route != nullptr && (flags & CRoute::kGpsPointsContent) != 0;
  const bool wantPages = route != nullptr && (flags & CRoute::kPagesContent) != 0;
  const bool wantCorridor = route != nullptr && (flags & CRoute::kCorridorContent) != 0;
  // Countries are only gathered offline.
  const bool wantCountries =
      route != nullptr && !onlineMode && (flags & CRoute::kCountriesContent) != 0;
  // Crossroads are built during the walk unless the route asks for them separately.
  const bool crossroadsNow = wantItems && (flags & CRoute::kCrossroadsSeparately) == 0;
  // Node times are only added on maps whose slot version is newer than the constant.
  const bool nodeTimes = mapAccess->slotVersion(mapSlot) > kLastMapWithoutNodeTimes;
  const RoadAttributeTable attributes = mapAccess->getAttributes(mapSlot);
  ElevationManager& elevations = mapAccess->elevationManager();
  std::set<int32_t>* pageContext = wantPages ? &pageInProgress.crossPages : nullptr;

  // The junction with the previous leg keeps its crossroads.
  int64_t previousId = -1;
  if (!firstLeg && !elements.empty()) {
    previousId = elements.back().globalSegmentId();
    const uint32_t tile = RoutingSegmentId::tileOfDirected(static_cast<uint32_t>(previousId));
    // The previous leg's last tile is loaded so its crossroads toward this leg can be read.
    if (!tables.isLoaded(tile) && tile < tileLoadTried.size())
      tryLoadTile(tile);
    // With vias, a previous element on the same segment in the other direction drops the junction.
    // For example, 40 followed by 41 adds no crossroads.
    if (hasVias && (previousId >> 1) == (cur >> 1) && previousId != cur)
      previousId = -1;
  }
  if (!onlineMode)
    startMatch.direction = 2 - static_cast<int32_t>(cur & 1);
  // The junction's crossroads are gathered into a scratch item and appended to the previous leg's
  // last item, under the write lock, so that item describes the turn into this leg.
  if (crossroadsNow && previousId >= 0 && !route->items.empty()) {
    RouteItem junction(0, 0);
    addNodeCrossroads(&junction, static_cast<uint32_t>(previousId), static_cast<int32_t>(cur),
                      pageContext);
    std::unique_lock<std::shared_mutex> write(route->lock);
    RouteItem& last = *route->items.back();
    last.allowedCrossroads.insert(last.allowedCrossroads.end(), junction.allowedCrossroads.begin(),
                                  junction.allowedCrossroads.end());
    last.otherCrossroads.insert(last.otherCrossroads.end(), junction.otherCrossroads.begin(),
                                junction.otherCrossroads.end());
  }

  engineLog(EngineLogModule::Router, "Start WHILE in ResolveRouteImpl.");
  // Remembered so traffic prefetch at the end starts at this leg's first element.
  const std::size_t firstNewElement = elements.size();
  // Items inherit the last item's builder index unless a preset supplies one for each step.
  int32_t builderIndex =
      route != nullptr && !route->items.empty() ? route->items.back()->builderIndex : -1;
  float noTraffic = totals.durationNoTraffic;
  std::size_t presetPosition = 0;
  bool firstStep = true;
  std::vector<int32_t> segmentPoints;
  // keepRunning is read once per step. A cancelled walk keeps what it has already appended and
  // returns eCOMPUTATION_CANCELED after the loop.
  while (keepRunning.load(std::memory_order_relaxed)) {
    const uint32_t tileId = RoutingSegmentId::tileOfDirected(cur);
    const uint32_t index = RoutingSegmentId::indexOfDirected(cur);
    // Every value cur takes was accepted by segmentOf or loadedSegmentOf before it became current.
    const RoutingSegment& segment = tables.tileSegments[tileId][index];
    const uint32_t node = exitNode(segment, cur);

    // The next segment: the preset path's, else the one whose label the step's cost leads to.
    int64_t next = -1;
    if (presetWalk) {
      // A preset's next id is the following entry. After the last entry next stays -1, which ends
      // the walk without the targets check.
      if (presetPosition + 1 < presetIds->size()) {
        next = (*presetIds)[presetPosition + 1];
        if (loadedSegmentOf(static_cast<int32_t>(next)) == nullptr)
          return eTILE_NOT_AVAILABLE;
      }
    } else {
      int64_t own = segmentCost(segment, cur);
      if (firstStep && (firstLeg || (hasVias && !onlineMode)))
        own = std::max<int64_t>(1, static_cast<int64_t>(shareAfterMatch(cur, startMatch) * own));
      const int64_t walked = int64_t{startCost} - cost;
      const int32_t forwardCost = storedCost(otherCosts, cur);
      const bool restrictedNode = tables.nodes.mark(node, RoutingNodeMark::kRestriction) != 0;
      const std::span<const uint32_t> arrivals = tables.nodes.directedIds(node);
      // Each candidate is the opposite direction of a segment arriving at the node, which is a
      // segment leaving it. Pass 0 wants a label exactly equal to the expected cost. Pass 1
      // accepts any smaller label and waives restrictions for level-1 segments under car rules.
      for (int pass = 0; pass < 2 && next < 0; ++pass) {
        for (const uint32_t arriving : arrivals) {
          const uint32_t candidate = arriving ^ 1;
          if (segmentOf(candidate) == nullptr)
            continue;
          const int32_t turn = turnCost(cur, candidate);
          if (turn == kForbiddenTurn)
            continue;
          int64_t penalty = 0;
          // A turn with bit 8 set is charged a turning-back penalty while the forward label is
          // below the limit. The penalty is base minus multiplier times forward cost, floored at
          // 0, so a base of 600, a multiplier of 2 and a forward cost of 100 give 400.
          if ((turn & 8) != 0 && forwardCost < constants.turningBackPenaltyCostLimit) {
            penalty = std::max<int64_t>(
                0, constants.turningBackPenaltyBase -
                       int64_t{constants.turningBackPenaltyMultiplier} * forwardCost);
          }
          const uint32_t candidateTile = RoutingSegmentId::tileOfDirected(candidate);
          // The label the search would have left on the candidate. A cost of 5000 minus own 1000,
          // node pass 50, turn 20 and penalty 0 expects 3930.
          const int64_t expected =
              cost - own - nodePassCost(node, candidateTile, false) - turn - penalty;
          const int32_t label = storedCost(costs, candidate);
          if (label >= kUnreachedCost)
            continue;
          if (pass == 0 ? label != expected : label >= expected)
            continue;
          const bool restrictionsWaived =
              pass == 1 && carRules && segmentOf(candidate)->level() == 1;
          if (restrictedNode && !restrictionsWaived && manoeuvreForbidden(node, cur, candidate))
            continue;
          // Checked only after the candidate has matched, so the whole walk fails when its chosen
          // turn back comes within the limit of the start.
          if (forbidNearUTurn && (turn & 8) != 0 && walked < constants.turningBackPenaltyCostLimit)
            return eTOO_NEAR_UTURN;
          next = candidate;
          break;
        }
      }
      // With no successor, the walk may only end on one of the targets.
      if (next < 0 &&
          std::find(targets.begin(), targets.end(), static_cast<int32_t>(cur)) == targets.end())
        return eROUTE_CAN_NOT_BE_CALCULATED;
    }
    const bool isLast = next < 0;

    const MercatorPosition nodeAt = nodePosition(tables, node);
    const double unitMetres = metresPerUnitAt(nodeAt.y);
    const bool forward = (cur & 1) != 0;
    // Geometry is cut at a match only on the first step of a first leg or the last step of a last
    // leg, or on either end of every leg when there are vias.
    const bool fromMatch = firstStep && (firstLeg || hasVias);
    const bool toMatch = isLast && (lastLeg || hasVias);
    const uint32_t geometryFlags =
        (fromMatch ? kFromStartMatch : 0u) | (toMatch ? kToDestinationMatch : 0u);
    const std::shared_ptr<RoadTile> roadTile = getRoadTile(static_cast<int32_t>(tileId));
    const RoadSegment* roadSegment =
        roadTile && index < roadTile->segments.size() ? &roadTile->segments[index] : nullptr;

    // The segment's geometry, into its item or a plain point list.
    segmentPoints.clear();
    // Reset before geometry is collected. It is read below to size the share of a cut piece.
    pieceLength = 0.0f;
    std::shared_ptr<RouteItem> item;
    if (wantItems) {
      makeRouteItem(tileId, index, cur, segment, totals.runningLength, totals.runningDuration,
                    item);
      // Cut geometry goes through a collector that also returns the match marks. Uncut geometry is
      // appended to the item directly.
      if (geometryFlags != 0) {
        GeometryCollector collector;
        appendSegmentGeometry(&collector, segmentPoints, roadTile.get(), index, forward,
                              geometryFlags);
        item->points = std::move(collector.points);
        item->matchMarks = static_cast<uint8_t>(collector.flags);
      } else {
        item->appendGeometry(segmentPoints, roadTile.get(), static_cast<int32_t>(index), forward);
      }
      if (crossroadsNow) {
        if ((item->matchMarks & RouteItem::kBeginsAtStartMatch) != 0) {
          const RouteStatus status = addMatchCrossroad(*item, startMatch, true);
          if (status != eSUCCESS)
            return status;
        }
        // Crossroads toward the next segment are added only when there is one.
        if (!isLast)
          addNodeCrossroads(item.get(), cur, static_cast<int32_t>(next), pageContext);
      }
      if (presetWalk && preset->builderIndexes != nullptr)
        builderIndex = (*preset->builderIndexes)[presetPosition];
      item->builderIndex = builderIndex;
    } else if (geometryFlags != 0) {
      appendSegmentGeometry(nullptr, segmentPoints, roadTile.get(), index, forward, geometryFlags);
    } else if (wantPoints || wantGps) {
      appendTilePoints(segmentPoints, roadTile.get(), index, forward, false);
    }
    // A piece that begins where the route so far ends does not repeat that point.
    if (route != nullptr && segmentPoints.size() >= 2 && route->mercatorPoints.size() >= 2 &&
        segmentPoints[0] == route->mercatorPoints[route->mercatorPoints.size() - 2] &&
        segmentPoints[1] == route->mercatorPoints.back()) {
      // Points are stored as x,y pairs, so erasing two values drops exactly one point, the one
      // matching the route's current last point.
      segmentPoints.erase(segmentPoints.begin(), segmentPoints.begin() + 2);
    } else if ((geometryFlags & kFromStartMatch) == 0 && geometryFlags != 0 &&
               segmentPoints.size() >= 2) {
      // A piece cut only at the destination match also loses its first point, whether or not it
      // matches the route's last point.
      segmentPoints.erase(segmentPoints.begin(), segmentPoints.begin() + 2);
    }

    // Geographic points with the ground's height.
    std::vector<RouteGpsPoint> gpsPoints;
    const uint32_t attribute = segment.roadType();
    const bool knownAttribute = attributes.contains(attribute);
    // An attribute missing from the table gives road type 0 and no flags.
    const int16_t roadType = knownAttribute ? attributes.type(attribute) : 0;
    if (wantGps) {
      const uint8_t pointFlag =
          knownAttribute
              ? static_cast<uint8_t>((attributes.flagByte(attribute) >> kPointFlagBit) & 1)
              : 0;
      // Each point is an x,y pair, so a trailing odd value is ignored.
      for (std::size_t k = 0; k + 1 < segmentPoints.size(); k += 2) {
        const int32_t x = segmentPoints[k];
        const int32_t y = segmentPoints[k + 1];
        const float height =
            elevations.getElevationRaw(x, y, kElevationLevel, kRouterComponent, true);
        const uint32_t elevationTile = ElevationManager::tileIdAt(x, y, kElevationLevel);
        // A missing height records its elevation tile, and the point is still appended with the
        // clamped missing value.
        if (height == ElevationManager::kMissingHeight)
          missingElevationTiles.insert(static_cast<int32_t>(elevationTile));
        // Terrain pages are only kept for tiles the elevation index has.
        if (wantPages && elevations.indexHasTile(elevationTile))
          pageInProgress.terrain.insert(static_cast<int32_t>(elevationTile));
        const vec2<double> geo = mercatorToGPS(x, y);
        gpsPoints.push_back({geo.x, geo.y, wholeMetres(height), pointFlag,
                             static_cast<uint8_t>(roadType == kRoadType20 ? 1 : 0)});
      }
    }

    // The corridor: boxes around the nodes, or the segment's tile alone.
    const float corridorWidth = routeInput.corridorWidth;
    if (wantCorridor && corridorWidth > 0.0f) {
      // Half the box side in map units, rounded, at least 1. A width of 200 m at 2 m per unit
      // gives 100.
      const int32_t half =
          std::max<int32_t>(1, static_cast<int32_t>(std::lround(corridorWidth / unitMetres)));
      collectCorridorPages({nodeAt.x - half, nodeAt.y - half, nodeAt.x + half, nodeAt.y + half},
                           *route);
      // On the first step a box also goes around the node the walk enters by, so the start is
      // covered too.
      if (firstStep) {
        const MercatorPosition entry =
            nodePosition(tables, forward ? segment.startNode() : segment.endNode());
        collectCorridorPages({entry.x - half, entry.y - half, entry.x + half, entry.y + half},
                             *route);
      }
    }

    // Length and time: a whole segment, or the piece from or to a match point.
    const bool live = liveTraffic || liveTrafficEta;
    const float fullLength = static_cast<float>(segment.length());
    double share = 1.0;
    if (geometryFlags != 0) {
      // With a road tile, the share is the cut piece's length over the full length, capped at 1,
      // and 0 for a zero-length segment. Without one it comes from the match fractions, so
      // fractions 0.2 and 0.7 on one segment give 0.5.
      if (roadTile) {
        share =
            fullLength > 0.0f ? std::min(1.0, static_cast<double>(pieceLength) / fullLength) : 0.0;
      } else if (fromMatch && toMatch) {
        share = std::abs(static_cast<double>(destinationMatch.fraction) - startMatch.fraction);
      } else {
        share = fromMatch ? shareAfterMatch(cur, startMatch)
                          : 1.0 - shareAfterMatch(cur, destinationMatch);
      }
    }
    const double time = segmentTime(segment, cur, fullLength, 1.0f, live) * share;
    // Length in map units is scaled by the share and then converted to metres at the exit node's
    // latitude.
    totals.runningLength += static_cast<float>(fullLength * share * unitMetres);
    totals.runningDuration += static_cast<float>(time);
    // With live ETA the no-traffic time is computed separately. Otherwise it is the same time as
    // the running duration.
    noTraffic +=
        liveTrafficEta
            ? static_cast<float>(segmentTime(segment, cur, fullLength, 1.0f, false) * share)
            : static_cast<float>(time);
    // A preset duration replaces the running duration outright instead of adding to it.
    if (presetWalk && preset->durations != nullptr)
      totals.runningDuration = (*preset->durations)[presetPosition];
    if (nodeTimes && !isLast) {
      const float seconds =
          nodeTime(node, RoutingSegmentId::tileOfDirected(static_cast<uint32_t>(next)));
      if (item)
        item->nodeTime = static_cast<int16_t>(std::min(seconds, 32767.0f));
      totals.runningDuration += seconds;
      noTraffic += seconds;
    }
    // Published with relaxed ordering for readers polling progress.
    progress.store(totals.runningLength, std::memory_order_relaxed);

    RouteElement element;
    // Only the low 13 bits of the directed id are kept.
    element.segDir = static_cast<int32_t>(cur & 0x1FFF);
    element.nameTextId = roadSegment != nullptr ? static_cast<int32_t>(roadSegment->valueA) : 0;
    element.refTextId = roadSegment != nullptr ? static_cast<int32_t>(roadSegment->valueB) : 0;
    element.tileId = static_cast<int32_t>(tileId);
    element.distance = static_cast<int32_t>(totals.runningLength);

    // The step's appends, under one write lock.
    {
      // A default-constructed lock owns nothing, so walks without a route take no lock.
      std::unique_lock<std::shared_mutex> write;
      if (route != nullptr)
        write = std::unique_lock<std::shared_mutex>(route->lock);
      // An item exists only when route does. It is dropped when its points collapse to one
      // position, or when it is the final item of the last leg and keepLastElement is false.
      const bool keepItem =
          item && hasTwoDifferentPoints(item->points) && !(isLast && lastLeg && !keepLastElement);
      if (keepItem) {
        item->index = static_cast<uint32_t>(route->items.size());
        route->items.push_back(item);
      }
      if (route != nullptr && !onlineMode) {
        if (isMotorway(roadType))
          route->hasHighWays = 1;
        if (isFerry(roadType))
          route->hasFerries = 1;
        if (knownAttribute && (attributes.flags(attribute) & kTollFlag) != 0)
          route->hasTolls = 1;
      }
      if (wantPoints) {
        for (std::size_t k = 0; k + 1 < segmentPoints.size(); k += 2) {
          const MercatorPosition point{segmentPoints[k], segmentPoints[k + 1]};
          route->mercatorPoints.push_back(point.x);
          route->mercatorPoints.push_back(point.y);
          route->mercBBox.add(point);
        }
      }
      if (wantGps)
        route->gpsPoints.insert(route->gpsPoints.end(), gpsPoints.begin(), gpsPoints.end());
      if (wantCorridor && corridorWidth <= 0.0f) {
        // Without a corridor width, each tile's key is added once, and the set guards against
        // repeats.
        const int32_t key = static_cast<int32_t>(tileId << 2 | 1);
        if (route->corridorPageSet.insert(key).second)
          route->corridorPages.push_back(key);
      }
      if (wantPoints)
        element.pointIndex = static_cast<int32_t>(route->mercatorPoints.size()) - 1;
      else if (wantGps)
        element.pointIndex = static_cast<int32_t>(route->gpsPoints.size()) - 1;
      elements.push_back(element);
      const uint8_t country = segment.countryByte();
      // Country bytes outside the bitset are ignored.
      if (wantCountries && country < route->countryBits.size())
        route->countryBits.set(country);
    }
    if (wantPages) {
      const int32_t before =
          elements.size() >= 2 ? elements[elements.size() - 2].globalSegmentId() : -1;
      addPageElement(*route, elements.size() == 1, before, cur, totals.runningDuration, false);
    }

    if (isLast)
      break;
    cur = static_cast<uint32_t>(next);
    // The next step's cost is its own stored label, not this step's cost minus what was spent.
    cost = storedCost(costs, cur);
    firstStep = false;
    ++presetPosition;
  }
  engineLog(EngineLogModule::Router, "End WHILE in ResolveRouteImpl.");
  if (!keepRunning.load(std::memory_order_relaxed))
    return eCOMPUTATION_CANCELED;

  {
    std::unique_lock<std::shared_mutex> write;
    if (route != nullptr)
      write = std::unique_lock<std::shared_mutex>(route->lock);
    // Totals that stand for more than this walk (a track's) stay as they are.
    if (!searchDone) {
      if (wantItems) {
        route->offsetItemTotals(static_cast<int32_t>(totals.runningLength - totals.length),
                                static_cast<int32_t>(totals.runningDuration - totals.duration));
      }
      totals.length = totals.runningLength;
      totals.duration = totals.runningDuration;
      // Without live ETA, the no-traffic duration equals the walked duration.
      totals.durationNoTraffic = liveTrafficEta ? noTraffic : totals.runningDuration;
    }
    if (lastLeg && wantCountries) {
      route->contentFlags |= CRoute::kCountriesContent;
      route->countryCodes.clear();
      const std::vector<std::string>& codes = tables.countryCodes;
      // Starts at 1, so country index 0 is never listed.
      for (std::size_t country = 1; country < codes.size() && country < route->countryBits.size();
           ++country) {
        if (route->countryBits.test(country))
          route->countryCodes.push_back(codes[country]);
      }
    }
    // The last leg drops its final element unless asked to keep it, and the elements are marked as
    // complete.
    if (lastLeg && !keepLastElement && !elements.empty()) {
      elements.pop_back();
      if (route != nullptr)
        route->contentFlags |= CRoute::kElementsContent;
    }
  }
  // The page is closed only after the last leg.
  if (wantPages && lastLeg)
    closePage(*route);
  if (route != nullptr && trafficEnabled.load(std::memory_order_relaxed))
    prefetchRouteTraffic(static_cast<int32_t>(firstNewElement), *route);
  return eSUCCESS;
}
