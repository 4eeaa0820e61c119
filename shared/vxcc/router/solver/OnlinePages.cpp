// A route from the pages of a route server answer, rebuilt page by page on the device:
// the set-up from the answer, the check that a page's tiles are here, and the rebuild of
// the part of the route inside one page.

#include <algorithm>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/access/RoadPosition.h"
#include "shared/vxcc/data/elevation/ElevationManager.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteElement.h"
#include "shared/vxcc/router/route/ServerRouteResult.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/solver/RoutingLocks.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

namespace {

// Cost arrays of pages are reset after this many metres rebuilt (router kind 3: the smaller).
constexpr float kPageResetDistance = 120000.0f;
constexpr float kSmallPageResetDistance = 40000.0f;
constexpr uint8_t kElevationPriority = 0;

// The answer's own word for the match's direction: 1 along the segment, 2 against it.
int32_t directionOfSegDir(int32_t segDir) {
  // The low bit of segDir picks the direction and the bits above it pick the segment. For example,
  // segDir 7 gives 2 - 1 = 1 (along the segment), and segDir 6 gives 2 (against it).
  return 2 - (segDir & 1);
}

// A match on the answer's page: the tile, the segment of the entry or exit, the shape-point
// index and offset the answer gives, the direction of the entry or exit.
void takeAnswerMatch(SSegmentForRoutingMatching& match, int32_t tile, int32_t segDir,
                     int32_t pointIndex, float offset) {
  // The reset comes first, so fields this function does not set start from reset values rather
  // than from an earlier route.
  match.reset();
  match.tileId = tile;
  // Dropping the direction bit leaves the segment index; for example, segDir 13 gives segment 6,
  // and directionOfSegDir gives direction 1.
  match.segmentIndex = segDir >> 1;
  match.pointIndex = pointIndex;
  match.pieceOffset = offset;
  match.direction = directionOfSegDir(segDir);
}

// Projects the point onto the match's segment, on the piece the match names when it names
// one; false when the tile cannot be read or the segment or piece is not there.
bool projectOntoMatch(MapAccess& mapAccess, std::size_t slot, MercatorPosition point,
                      SSegmentForRoutingMatching& match, std::set<uint32_t>& missing) {
  // The match changes only on success. On failure it keeps the tile, segment, point index and
  // offset that takeAnswerMatch gave it, and tiles found missing are added to `missing`.
  RoadPosition position;
  position.tileId = match.tileId;
  position.segmentIndex = match.segmentIndex;
  position.subSegmentIndex = match.pointIndex;
  // A tile id of zero or below is refused before locateOnRoad is called.
  if (match.tileId <= 0 ||
      !mapAccess.locateOnRoad(slot, point, position, &missing, RouteSolver::kRouterComponent))
    return false;
  match.takeProjection(position);
  return true;
}

// An elevation tile of the grid the route's points are looked up in; other ids name no tile.
bool isTerrainTile(int32_t tileId) {
  // Negative ids are refused before the cast, because their bits from 20 up would otherwise be
  // compared as well. An id counts only when the bits from 20 up equal the elevation query level,
  // as in (kQueryLevel << 20) | 5.
  return tileId >= 0 && (static_cast<uint32_t>(tileId) >> 20) ==
                            static_cast<uint32_t>(ElevationManager::kQueryLevel);
}

}  // namespace

// Sets up an online route before any page is rebuilt. With no pages or no map access, it returns
// invalid parameters and leaves the route untouched.
RouteStatus RouteSolver::prepareOnlineComputation(const ServerRouteResult& answer,
                                                  const SRouteSolverInput& request, CRoute& route) {
  if (answer.pages.empty() || mapAccess == nullptr)
    return eINVALID_PARAMS;
  {
    // The onboard mutex is held only while the mode is set up. The matches and totals below are
    // written after it is released.
    std::lock_guard<std::mutex> onboard(*gAntiMultiThreadingMutexPtr);
    costScaleFactor = costScaleForMap(request.routeProfile);
    // When SetRouteMode fails, the route's status and API code are written under the route's write
    // lock, so readers of the route see the failure as well as the returned status.
    const RouteStatus status = SetRouteMode(request, &route, false);
    lastStatus = status;
    if (status != eSUCCESS) {
      std::unique_lock<std::shared_mutex> writing(route.lock);
      route.status = status;
      route.apiCode = resultClassToApiCode(routeStatusToResultClass(status));
      return status;
    }
  }
  // From here on, onlineMode makes loadPage ask for downloads, and checkOnlinePages asks for
  // elevation tiles instead of only checking for them.
  route.source = CRouterOutput::kSourceServer;
  onlineMode = true;
  const RoadPage& firstPage = answer.pages.front();
  const RoadPage& lastPage = answer.pages.back();
  // Only the tile, segment, point index and offset come from the answer here. The projection onto
  // the road is done by computePageStep on the first and last pages. With a single page, both
  // matches come from that one page.
  takeAnswerMatch(startMatch, firstPage.page, firstPage.inSegDir, answer.startPointIndex,
                  answer.startOffset);
  takeAnswerMatch(destinationMatch, lastPage.page, lastPage.outSegDir,
                  answer.destinationPointIndex, answer.destinationOffset);
  // Length and duration are taken from the answer, not summed from the rebuild; computePage copies
  // them into the route once the last page succeeds.
  totals = RouteTotals();
  totals.length = answer.routeLength;
  totals.duration = answer.duration;
  // The distance counter starts at zero, so the cost-array resets in computePage count only this
  // route's pages.
  pageDistanceSinceReset = 0.0f;
  return eSUCCESS;
}

// Page ids come from outside, so an id must lie in 1..tileCount and inside tileLoadTried before it
// is used as an index.
bool RouteSolver::loadPage(int32_t tileId) {
  // Page ids come from the route server: only tiles of this map are looked up.
  if (tileId <= 0 || static_cast<uint32_t>(tileId) > tileCount() ||
      static_cast<std::size_t>(tileId) >= tileLoadTried.size())
    return false;
  const auto id = static_cast<uint32_t>(tileId);
  // A tile already loaded returns true without being marked as tried.
  if (routingTiles->isLoaded(id))
    return true;
  // The tile is marked as tried before the load, whether or not the load succeeds.
  tileLoadTried[id] = 1;
  TileLoadOptions options;
  // Tiles that cannot be loaded are added to missingTiles, which requestMissingTiles later asks to
  // download.
  options.requestDownload = onlineMode;
  options.withBicycleData = bicycleRules;
  return routingMap->loadTile(id, options, &missingTiles);
}

RouteStatus RouteSolver::missingPageStatus() const {
  // The shared memory-failure flag separates running out of memory from a tile that is simply not
  // here yet.
  return routingTiles->memoryFailure.load() ? eNOT_ENOUGH_MEMORY : eTILE_NOT_AVAILABLE;
}

// Checks a page by loading it: first the main page, then each cross page, with a cancel check
// between cross pages, then the terrain tiles. The first missing tile ends the check, so later
// tiles are not tried in this call.
RouteStatus RouteSolver::checkOnlinePages(const RoadPage& page) {
  if (!loadPage(page.page)) {
    engineLog(EngineLogModule::Router, "Online: Main road-page not yet available: %d", page.page);
    return missingPageStatus();
  }
  for (const int32_t crossPage : page.crossPages) {
    if (!keepRunning)
      return eCOMPUTATION_CANCELED;
    if (!loadPage(crossPage)) {
      engineLog(EngineLogModule::Router, "Online: Cross road-page not yet available: %d",
                crossPage);
      return missingPageStatus();
    }
  }
  // This test comes only after the road pages have been loaded, and a missing map access is
  // reported as a tile that is not available.
  if (mapAccess == nullptr)
    return eTILE_NOT_AVAILABLE;
  ElevationManager& elevation = mapAccess->elevationManager();
  for (const int32_t terrain : page.terrain) {
    // Ids outside the elevation grid are skipped without failing the page.
    if (!isTerrainTile(terrain))
      continue;
    const auto id = static_cast<uint32_t>(terrain);
    // Online, the result of requestTile is taken as whether the tile is present. Offline,
    // availability is only checked, and nothing is requested.
    const bool present = onlineMode ? elevation.requestTile(id, kRouterComponent, kElevationPriority)
                                    : elevation.isTileAvailable(id);
    if (!present)
      return eTILE_NOT_AVAILABLE;
  }
  return eSUCCESS;
}

RouteStatus RouteSolver::computePage(const RoadPage& page, bool first, bool last, CRoute& route) {
  // A whole page is rebuilt under the onboard mutex, so no other onboard computation runs between
  // its steps.
  std::lock_guard<std::mutex> onboard(*gAntiMultiThreadingMutexPtr);
  // Limited means no unlimited search on a map with no levels. Only then are cost arrays and
  // loaded segments trimmed after pages.
  const bool limited = !unlimitedSearch && routingMap->levelCount() == 0;
  // On the first page, segments left loaded by earlier work beyond the exploration limit are
  // released before the rebuild starts.
  if (first && limited &&
      routingTiles->totalSegments > static_cast<uint64_t>(explorationLimit)) {
    resetComputation();
    pageDistanceSinceReset = 0.0f;
  }
  // The distance rebuilt on this page is the growth of runningLength. It is clamped at zero, so a
  // shrinking total never lowers the counter.
  const float lengthBefore = totals.runningLength;
  const RouteStatus status = computePageStep(page, first, last, route);
  pageDistanceSinceReset += std::max(0.0f, totals.runningLength - lengthBefore);

  // Three cases set the route's status. A failure writes the failed status. Success on the last
  // page writes success, or cancelled once keepRunning is false. Success on a middle page leaves
  // the route's status as it was, and routeStatus reads it back.
  RouteStatus routeStatus = status;
  {
    std::unique_lock<std::shared_mutex> writing(route.lock);
    if (status != eSUCCESS) {
      route.status = status;
      route.apiCode = resultClassToApiCode(routeStatusToResultClass(status));
    } else if (last) {
      route.status = keepRunning ? eSUCCESS : eCOMPUTATION_CANCELED;
      route.apiCode = resultClassToApiCode(routeStatusToResultClass(route.status));
      if (route.status == eSUCCESS) {
        route.routeLength = totals.length;
        route.duration = totals.duration;
        // Without live-traffic ETA, the no-traffic duration takes the answer's duration when none
        // was set yet or when that duration is positive.
        if (!liveTrafficEta && (route.durationNoTraffic == 0.0f || totals.duration > 0.0f))
          route.durationNoTraffic = totals.duration;
        route.startMatch = startMatch;
        route.destinationMatch = destinationMatch;
        route.finalize();
      }
    }
    routeStatus = route.status;
  }
  lastStatus = routeStatus;
  // Missing tiles are asked for once, when the route ends or a page fails, and not between
  // successful pages.
  const bool ended = last || status != eSUCCESS;
  if (ended)
    requestMissingTiles(routeStatus, &route);

  if (limited) {
    // In limited mode the cost arrays are emptied after every page, because each page starts its
    // own search.
    std::fill(tileCostBase.begin(), tileCostBase.end(), kNoCostBlock);
    costCount = 0;
    costs.clear();
    otherCosts.clear();
    // As an example, with router kind 3 and pages of 15 km each, the counter passes 40000 after
    // the third page and everything loaded is released. With kind 3, the end of a route also
    // forces the release.
    const float resetDistance = routerKind == 3 ? kSmallPageResetDistance : kPageResetDistance;
    if (routingTiles->totalSegments > static_cast<uint64_t>(explorationLimit) ||
        status == eNOT_ENOUGH_MEMORY || (ended && routerKind == 3) ||
        pageDistanceSinceReset > resetDistance) {
      resetComputation();
      pageDistanceSinceReset = 0.0f;
    }
  }
  // A middle page returns its own status. The last page returns the route's status, which may be
  // cancelled even when the page succeeded.
  return last ? routeStatus : status;
}

RouteStatus RouteSolver::computePageStep(const RoadPage& page, bool first, bool last,
                                         CRoute& route) {
  // The cost arrays are cleared at every step, also in unlimited mode, so a page's search never
  // sees the costs of the page before.
  std::fill(tileCostBase.begin(), tileCostBase.end(), kNoCostBlock);
  costCount = 0;
  costs.clear();
  otherCosts.clear();
  // The tile is flagged in tileFlags2 whenever its id fits, even when the load that follows fails.
  const auto markAndLoad = [this](int32_t tileId) {
    if (tileId > 0 && static_cast<std::size_t>(tileId) < tileFlags2.size())
      tileFlags2[static_cast<std::size_t>(tileId)] = 1;
    return loadPage(tileId);
  };
  if (!markAndLoad(page.page))
    return missingPageStatus();
  for (const int32_t crossPage : page.crossPages) {
    if (!keepRunning)
      return eCOMPUTATION_CANCELED;
    if (!markAndLoad(crossPage))
      return missingPageStatus();
  }

  // Entries, exits and segments come from the route server: each must be a segment of the
  // page, and each segment must have its time.
  const std::size_t segmentCount =
      routingTiles->tileSegments[static_cast<std::size_t>(page.page)].size();
  // Every segDir is checked against the segment count of the main page only, because globalId
  // places every id on page.page. For example, with 10 segments, segDir 19 (segment 9) passes and
  // segDir 20 (segment 10) is refused.
  const auto onPage = [segmentCount](int32_t segDir) {
    return segDir >= 0 && static_cast<std::size_t>(segDir >> 1) < segmentCount;
  };
  if (!onPage(page.inSegDir) || !onPage(page.outSegDir) ||
      !std::all_of(page.segDirs.begin(), page.segDirs.end(), onPage))
    return eCOMPUTATION_ERROR;
  // Each segment needs exactly one time, paired by position with segDirs.
  if (page.segTimes.size() != page.segDirs.size())
    return eINVALID_PARAMS;

  const MercatorPosition startPoint{input.startMercator[0], input.startMercator[1]};
  const MercatorPosition destinationPoint{input.destinationMercator[0],
                                          input.destinationMercator[1]};
  // On the first page, the start must project or the page fails. The destination is projected too
  // when its tile can be read; otherwise only its projected point is set to the raw destination,
  // until the last page projects it.
  if (first) {
    if (!projectOntoMatch(*mapAccess, mapSlot, startPoint, startMatch, missingTiles))
      return eCOMPUTATION_ERROR;
    if (!projectOntoMatch(*mapAccess, mapSlot, destinationPoint, destinationMatch, missingTiles))
      destinationMatch.projected = destinationPoint;
    std::unique_lock<std::shared_mutex> writing(route.lock);
    route.startMatch = startMatch;
  }
  // On a route of one page, this second projection of the destination runs as well and must
  // succeed.
  if (last) {
    if (!projectOntoMatch(*mapAccess, mapSlot, destinationPoint, destinationMatch, missingTiles))
      return eCOMPUTATION_ERROR;
    std::unique_lock<std::shared_mutex> writing(route.lock);
    route.destinationMatch = destinationMatch;
  }

  // The page goes into bits 13 to 30 and the segDir, with its direction bit, into the low 13 bits.
  // For example, page 5 and segDir 9 give 40960 | 9 = 40969, and shifting right by 1 gives the
  // segment id 5 << 12 | 4.
  const auto globalId = [&page](int32_t segDir) {
    return static_cast<int32_t>((static_cast<uint32_t>(page.page) << 13 & 0x7FFFE000u) |
                                (static_cast<uint32_t>(segDir) & 0x1FFFu));
  };
  // The elements flag is set under the route's write lock before ResolveRoute fills
  // route.elements.
  const auto markResolved = [&route] {
    std::unique_lock<std::shared_mutex> writing(route.lock);
    route.contentFlags |= CRoute::kElementsContent;
  };
  // When the answer lists the segments, the path is taken as given, with the answer's times, from
  // the first id to the last.
  if (!page.segDirs.empty()) {
    std::vector<int32_t> ids;
    ids.reserve(page.segDirs.size());
    for (const int32_t segDir : page.segDirs)
      ids.push_back(globalId(segDir));
    markResolved();
    // The path points at the local ids and at the page's times, so it is valid only while
    // ResolveRoute runs.
    const PresetPath path{&ids, &page.segTimes, nullptr};
    return ResolveRoute({ids.front()}, {ids.back()}, route.elements, first, last, false, true,
                        &route, &path);
  }

  // Only the entry and the exit: a search inside the page, backward from the exit.
  std::shared_lock<std::shared_mutex> traffic;
  // A default shared_lock owns nothing. The traffic read lock is taken only for live traffic, and
  // it is held through both the search and the resolve.
  if (input.routeProfile.useLiveTraffic || input.routeProfile.useLiveTrafficETA)
    traffic = std::shared_lock<std::shared_mutex>(*routingMapLock);
  const int32_t start = globalId(page.inSegDir);
  const int32_t target = globalId(page.outSegDir);
  SearchQueue queue;
  // The search runs backward: the exit is seeded with cost 0, and costs spread toward the entry's
  // segment, in the entry's direction.
  updateCost(static_cast<uint32_t>(target), 0);
  pushQueue(queue, 0, target);
  int32_t reached = -1;
  const RouteStatus status = propagateCosts(start >> 1, target >> 1, queue, reached, false, true,
                                            directionOfSegDir(page.inSegDir));
  // Cancellation and memory failure pass through unchanged, so that computePage can release memory
  // on eNOT_ENOUGH_MEMORY.
  if (status == eCOMPUTATION_CANCELED || status == eNOT_ENOUGH_MEMORY)
    return status;
  // The search must reach the entry's exact directed id; reaching the entry's segment the other
  // way round counts as an error.
  if (status != eSUCCESS || reached != start)
    return eCOMPUTATION_ERROR;
  markResolved();
  return ResolveRoute({start}, {target}, route.elements, first, last, false, true, &route,
                      nullptr);
}
