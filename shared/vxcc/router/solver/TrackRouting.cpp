// Routes along a track matched onto the road network beforehand: the track's
// own segments resolved piece by piece, straight lines over the stretches off
// the road network, searches onto the track where its segments do not connect
// or where the traveller is away from it, and the announcement of a long track
// route before it is complete.

#include <algorithm>
#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/access/RoadGeometry.h"
#include "shared/vxcc/data/formats/PositionCode.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/CRouteClient.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/solver/RoutingLocks.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"

namespace {

// Word positions in a track element: the directed segment word, the tile word, and the index of
// the point's y coordinate.
constexpr std::size_t kSegmentWord = TrackElementWord::kSegment;
constexpr std::size_t kTileWord = TrackElementWord::kTile;
constexpr std::size_t kCoordinateWord = TrackElementWord::kCoordinate;
// Only the low 18 bits of the tile word name the tile.
constexpr int32_t kTileWordBits = 0x3FFFF;

// Seconds per metre over stretches off the road network, chosen by profile in
// offRoadSecondsPerMetre. The same rate estimates a first pass's duration.
constexpr float kCarSecondsPerMetre = 0.072f;
constexpr float kPedestrianSecondsPerMetre = 0.72f;
constexpr float kSecondsPerHourOverMetres = 3.6f;
constexpr float kOtherSecondsPerMetre = 1.0f;

// Element counts searched ahead: when rejoining the track, and when bridging two pieces that do
// not connect.
constexpr int32_t kRejoinWindow = 26;
constexpr int32_t kBridgeWindow = 5;
// Match radius for the traveller's position when rejoining without an imposed segment.
constexpr float kRejoinMatchMetres = 12000.0f;
constexpr int32_t kQueryLevel = 5;
constexpr int32_t kSearchLevel = 4;
// Each window element's seed costs this much more than the previous element's.
constexpr int32_t kJoinCostStep = 10;
// A route along a track longer than this is announced before it is complete.
constexpr float kEarlySignalMetres = 40000.0f;
constexpr int32_t kItemsContent = 16;
// Values of the track's continue word: an alternative is never announced early, and a rejoin first
// routes the traveller onto the track.
constexpr int32_t kContinueAlternative = 1;
constexpr int32_t kContinueRejoin = 2;

// Checks the input shape the walk relies on. It requires elements and an even, nonzero number of
// coordinates, a duration and length that are neither negative nor NaN, and piece bounds that are
// not negative. Every coordinate word must be in [1, size - 1].
bool validTrack(const SRouteSolverInput& track) {
  const std::size_t coordinates = track.trackCoordinates.size();
  if (track.trackElements.empty() || track.trackCoordinates.empty() ||
      track.trackCoordinates.size() % 2 != 0 || !(track.trackDuration >= 0.0f) ||
      !(track.trackLength >= 0.0f) || track.pieceFirstPoint < 0 || track.pieceLastPoint < 0) {
    return false;
  }
  return std::all_of(
      track.trackElements.begin(), track.trackElements.end(), [&](const TrackElement& element) {
        // The y of a point, with its x before it.
        return element[kCoordinateWord] >= 1 &&
               static_cast<std::size_t>(element[kCoordinateWord]) < coordinates;
      });
}

// Reads without checks, since validTrack has kept every coordinate word in range.
MercatorPosition trackPoint(const SRouteSolverInput& track, std::size_t element) {
  const auto y = static_cast<std::size_t>(track.trackElements[element][kCoordinateWord]);
  return {track.trackCoordinates[y - 1], track.trackCoordinates[y]};
}

// Stores the status and its API code together under the route's writer lock, so readers see them
// in step.
void storeStatus(CRoute& route, RouteStatus status) {
  std::unique_lock<std::shared_mutex> writing(route.lock);
  route.status = status;
  route.apiCode = resultClassToApiCode(routeStatusToResultClass(status));
}

}  // namespace

// Turns a track element into a global directed segment id, tile << 13 | the low 13 bits of the
// segment word. It returns -1 for off-network elements: a negative word, tile 0 or beyond
// tileCount, or an index past the per-tile limit. For example, tile 3 with segment word 9 gives
// index 4 and id 24585.
int32_t RouteSolver::trackSegment(const SRouteSolverInput& track, std::size_t element) {
  if (element >= track.trackElements.size())
    return -1;
  const TrackElement& words = track.trackElements[element];
  if (words[kSegmentWord] < 0 || words[kTileWord] < 0)
    return -1;
  const auto tile = static_cast<uint32_t>(words[kTileWord] & kTileWordBits);
  const auto index = static_cast<uint32_t>(words[kSegmentWord]) >> 1;
  if (tile == 0 || tile > tileCount() || index >= RoutingSegmentId::kSegmentsPerTile)
    return -1;
  // Each tile is tried once; later calls rely on that first attempt.
  if (tile < tileLoadTried.size() && tileLoadTried[tile] == 0)
    tryLoadTile(tile);
  // A segment its tile does not hold is off the road network; a tile that
  // cannot be read now fails the walk along the preset path instead.
  if (routingTiles->isLoaded(tile) && index >= routingTiles->tileSegments[tile].size())
    return -1;
  return static_cast<int32_t>(tile << 13 | (static_cast<uint32_t>(words[kSegmentWord]) & 0x1FFF));
}

// Projects the element's track point onto the given segment, with match direction 1 for odd ids
// and 2 for even ones.
bool RouteSolver::matchTrackElement(const SRouteSolverInput& track, std::size_t element,
                                    int32_t directedId, SSegmentForRoutingMatching& match) {
  const MercatorPosition at = trackPoint(track, element);
  const auto id = static_cast<uint32_t>(directedId);
  return matchPointOnGivenSegment(
      at.x, at.y, static_cast<int32_t>(RoutingSegmentId::tileOfDirected(id)),
      static_cast<int32_t>(RoutingSegmentId::indexOfDirected(id)), (id & 1) != 0 ? 1 : 2, match);
}

// Two directed segments connect when the node the first leaves by is the node the second enters
// by. The result is false when either tile is not loaded.
bool RouteSolver::segmentsConnect(int32_t fromId, int32_t toId) const {
  const RoutingGraphTables& tables = *routingTiles;
  const auto from = static_cast<uint32_t>(fromId);
  const auto to = static_cast<uint32_t>(toId);
  const uint32_t fromTile = RoutingSegmentId::tileOfDirected(from);
  const uint32_t toTile = RoutingSegmentId::tileOfDirected(to);
  if (!tables.isLoaded(fromTile) || !tables.isLoaded(toTile))
    return false;
  const RoutingSegment& a = tables.tileSegments[fromTile][RoutingSegmentId::indexOfDirected(from)];
  const RoutingSegment& b = tables.tileSegments[toTile][RoutingSegmentId::indexOfDirected(to)];
  const uint32_t exit = (from & 1) != 0 ? a.endNode() : a.startNode();
  const uint32_t entry = (to & 1) != 0 ? b.startNode() : b.endNode();
  return exit == entry;
}

// Places a match at the node where the directed segment ends in its direction of travel. A
// negative id or an unknown segment leaves the match just reset.
void RouteSolver::placeAtExit(int32_t directedId, SSegmentForRoutingMatching& match) {
  match.reset();
  const auto id = static_cast<uint32_t>(directedId);
  const uint32_t tile = RoutingSegmentId::tileOfDirected(id);
  const uint32_t index = RoutingSegmentId::indexOfDirected(id);
  const RoutingGraphTables& tables = *routingTiles;
  if (directedId < 0 || !tables.isLoaded(tile) || index >= tables.tileSegments[tile].size())
    return;
  const RoutingSegment& segment = tables.tileSegments[tile][index];
  const bool along = (id & 1) != 0;
  match.tileId = static_cast<int32_t>(tile);
  match.segmentIndex = static_cast<int32_t>(index);
  // Odd ids get direction 1 and even ones direction 2, as in matchTrackElement.
  match.direction = 2 - static_cast<int32_t>(id & 1);
  BitDeinterleaveTables::deinterleave(
      tables.nodes.key(along ? segment.endNode() : segment.startNode()) >> 2, match.projected.x,
      match.projected.y);
  match.position = match.projected;
  match.fraction = along ? 1.0f : 0.0f;
  match.pieceOffset = match.fraction;
  match.pointIndex = 0;
  // Going forward, the point index is the segment's last step, so five points give index 3; going
  // backward it stays 0.
  if (const std::shared_ptr<RoadTile> road = getRoadTile(static_cast<int32_t>(tile));
      along && road && index < road->segments.size()) {
    const RoadSegment& shape = road->segments[index];
    match.pointIndex = std::max(0, shape.pointEnd - shape.firstPoint - 2);
  }
}

// Bicycles use 3.6 divided by the bicycle scaling speed. Without parameters, or with a speed of 0
// or less, they fall back to 1.
float RouteSolver::offRoadSecondsPerMetre() const {
  const int32_t profile = input.routeProfile.profile;
  if (isCarProfile(profile))
    return kCarSecondsPerMetre;
  if (isPedestrianProfile(profile))
    return kPedestrianSecondsPerMetre;
  if (isBicycleProfile(profile) && routingParameters && routingParameters->bicycleScalingSpeed > 0)
    return kSecondsPerHourOverMetres / routingParameters->bicycleScalingSpeed;
  return kOtherSecondsPerMetre;
}

// Runs one pass over a track and stores the resulting status on the route. It validates the input,
// serialises the pass with other on-board computations through the process-wide mutex, and sets
// the route mode on the first pass only.
RouteStatus RouteSolver::routeOnTrackOnboard(const SRouteSolverInput& request,
                                             const std::shared_ptr<CRoute>& route,
                                             bool finishRoute) {
  // Without a route there is nowhere to store a status.
  if (!route)
    return eINVALID_PARAMS;
  if (!validTrack(request)) {
    storeStatus(*route, eINVALID_PARAMS);
    return eINVALID_PARAMS;
  }
  std::lock_guard<std::mutex> onboard(*gAntiMultiThreadingMutexPtr);
  // A route without input has not had its first pass yet; hasInput is read under the route's
  // reader lock.
  bool firstPass = false;
  {
    std::shared_lock<std::shared_mutex> reading(route->lock);
    firstPass = !route->hasInput;
  }
  if (firstPass) {
    // The route's totals count from its own start, whatever this solver computed before;
    // an earlier track's unfinished first pass must not keep this walk from setting them.
    totals = {};
    searchDone = false;
    // The mode is set from a copy whose ends come from the track, so the caller's request stays
    // unchanged.
    SRouteSolverInput track = request;
    track.setEndsFromTrack();
    costScaleFactor = costScaleForMap(track.routeProfile);
    const RouteStatus status = SetRouteMode(track, route.get(), false);
    if (status != eSUCCESS) {
      storeStatus(*route, status);
      return status;
    }
  }
  const RouteStatus status = routeOnTrack(route, firstPass, finishRoute);
  storeStatus(*route, status);
  return status;
}

// Walks the track element by element, and a rejoin pass first routes the traveller onto the track.
// Off-network elements are crossed in straight lines, and runs of connecting segments are resolved
// as pieces along a preset path. Gaps between pieces that do not connect are bridged by searches,
// and totals and the early announcement grow as pieces complete.
RouteStatus RouteSolver::routeOnTrack(const std::shared_ptr<CRoute>& route, bool firstPass,
                                      bool finishRoute) {
  if (!route)
    return eINVALID_PARAMS;
  // The route's copy of its input is the track; only this thread writes it.
  SRouteSolverInput& track = route->input;
  if (!validTrack(track))
    return eINVALID_PARAMS;
  const float secondsPerMetre = offRoadSecondsPerMetre();
  // A first pass that will not finish the route takes its totals from the track: its length, and a
  // duration at the off-road rate.
  if (firstPass && !finishRoute) {
    searchDone = true;
    totals.length = track.trackLength;
    totals.duration = track.trackLength * secondsPerMetre;
    std::unique_lock<std::shared_mutex> writing(route->lock);
    track.trackDuration = totals.duration;
  }
  // Announcing early needs an owner, no busy flag, items content, no earlier announcement, and a
  // track that is not an alternative.
  const bool canSignal = owner != nullptr && !busyFlag && !route->earlySignalled &&
                         (route->contentFlags & kItemsContent) != 0 &&
                         track.continueWord != kContinueAlternative;

  const std::size_t count = track.trackElements.size();
  std::size_t next = 0;
  // Where the route so far ends on the track: the last element it took, whether
  // elements off the road network followed it, and whether the next segment
  // only continues by a search (the two do not connect).
  int32_t previousEnd = -1;
  bool offRoad = false;
  bool bridgeByRoad = false;
  // For a rejoin, the traveller is matched on the imposed segment if one is given, otherwise by
  // position within the rejoin radius. The search then runs onto the track ahead of where it was
  // joined before.
  if (track.continueWord == kContinueRejoin && firstPass) {
    SSegmentForRoutingMatching traveller;
    const SDirectionalBriefSegment& imposed = track.startSegment;
    const int32_t x = track.startMercator[0];
    const int32_t y = track.startMercator[1];
    if (imposed.tileId >= 0 && imposed.segmentIndex >= 0) {
      if (!matchPointOnGivenSegment(x, y, imposed.tileId, imposed.segmentIndex, imposed.direction,
                                    traveller)) {
        engineLog(EngineLogModule::Router, "FAILED matchPointOnGivenSegment on imposed start.");
        return eINVALID_SOURCE;
      }
    } else if (!matchPosition(x, y, track.startHeading, kRejoinMatchMetres, track.routeProfile,
                              traveller, kQueryLevel)) {
      engineLog(EngineLogModule::Router, "FAILED mapping the start.");
      // A failed match after cancellation reports the cancellation rather than a bad source.
      return keepRunning ? eINVALID_SOURCE : eCOMPUTATION_CANCELED;
    }
    // Where the traveller joined the track before: the builder index of the reference
    // route's current item. Indexes from outside stay within the track.
    SRouteSolverInput joining;
    joining.trackIndex = track.trackIndex;
    joining.trackIndexFromRoute(track.referenceRoute);
    // With no known join index, -1 when element 0 is on the network makes the window start at
    // element 0; otherwise 0 makes it start at element 1.
    if (joining.trackIndex < 0)
      joining.trackIndex = trackSegment(track, 0) >= 0 ? -1 : 0;
    {
      std::unique_lock<std::shared_mutex> writing(route->lock);
      // Capped at the element count; a larger index would leave routeToTrack an empty window.
      track.trackIndex = std::min(joining.trackIndex, static_cast<int32_t>(count));
    }
    int32_t joined = -1;
    const RouteStatus status = routeToTrack(*route, traveller, track.trackIndex + 1,
                                            track.trackIndex + kRejoinWindow, true, false, joined);
    if (status != eSUCCESS) {
      engineLog(EngineLogModule::Router, "ERROR\tFailed re-routing to track");
      return status;
    }
    // The walk resumes after the element where the search joined, and that element becomes the
    // route's end.
    next = static_cast<std::size_t>(joined) + 1;
    previousEnd = joined;
  }
  {
    std::unique_lock<std::shared_mutex> writing(route->lock);
    // The reference route only serves to find the join index, so every pass releases it.
    track.referenceRoute.reset();
  }

  std::vector<int32_t> ids;
  std::vector<int32_t> builderIndexes;
  RouteStatus status = eSUCCESS;
  while (next < count && keepRunning.load(std::memory_order_relaxed)) {
    int32_t id = trackSegment(track, next);
    if (id < 0) {
      // An off-network element matters only once the route has an end to draw a straight line
      // from.
      offRoad = previousEnd >= 0;
      ++next;
      continue;
    }
    // Connection is checked only between on-network elements with nothing off the network between
    // them. A gap already flagged by the last piece skips the check.
    if (previousEnd >= 0 && !offRoad && !bridgeByRoad) {
      const int32_t previousId = trackSegment(track, static_cast<std::size_t>(previousEnd));
      bridgeByRoad = previousId >= 0 && !segmentsConnect(previousId, id);
    }
    if (bridgeByRoad) {
      // The search labels its first segment from the match point on, as a first leg's walk
      // reads it.
      int32_t joined = -1;
      // The search starts from the previous piece's destination match and may join any of the next
      // five elements.
      status = routeToTrack(*route, destinationMatch, static_cast<int32_t>(next),
                            static_cast<int32_t>(next) + kBridgeWindow, true, false, joined);
      if (status != eSUCCESS)
        return status;
      bridgeByRoad = false;
      next = static_cast<std::size_t>(joined) + 1;
      previousEnd = joined;
      // The bridge's exit becomes the destination match, so a following bridge starts from there.
      placeAtExit(trackSegment(track, static_cast<std::size_t>(joined)), destinationMatch);
      continue;
    }
    if (offRoad) {
      // Off the road network the traveller goes straight on.
      const MercatorPosition from = trackPoint(track, static_cast<std::size_t>(previousEnd));
      const MercatorPosition to = trackPoint(track, next);
      // Straight-line map distance between the two track points, converted to metres at the new
      // point's y. It adds the same duration with and without traffic.
      const double metres =
          std::hypot(static_cast<double>(to.x) - from.x, static_cast<double>(to.y) - from.y) /
          metresToMapUnits(to.y, 1.0f);
      totals.runningLength += static_cast<float>(metres);
      totals.runningDuration += static_cast<float>(metres * secondsPerMetre);
      totals.durationNoTraffic += static_cast<float>(metres * secondsPerMetre);
      offRoad = false;
    }
    // The piece starts at the element's point matched on its segment.
    if (!matchTrackElement(track, next, id, startMatch))
      return eTILE_NOT_AVAILABLE;

    // The piece: consecutive elements whose segments connect.
    ids.clear();
    builderIndexes.clear();
    std::size_t last = next;
    bool discontinuity = false;
    // Extends the piece while the next element is on the network and connects. A next element that
    // does not connect marks a gap, to be bridged on the next round.
    for (;;) {
      ids.push_back(id);
      builderIndexes.push_back(static_cast<int32_t>(last));
      if (last + 1 >= count)
        break;
      const int32_t following = trackSegment(track, last + 1);
      if (following < 0)
        break;
      if (!segmentsConnect(id, following)) {
        discontinuity = true;
        break;
      }
      id = following;
      ++last;
    }
    // The piece ends at the last element's point matched on its segment.
    if (!matchTrackElement(track, last, ids.back(), destinationMatch))
      return eTILE_NOT_AVAILABLE;
    // The first leg is the one that finds the route without items. A piece is a last leg when the
    // track ends after it, or when an off-network element or a gap follows it.
    const bool firstLeg = route->items.empty();
    const bool lastLeg = last + 1 >= count || trackSegment(track, last + 1) < 0 || discontinuity;
    {
      std::unique_lock<std::shared_mutex> writing(route->lock);
      route->contentFlags |= CRoute::kElementsContent;
    }
    // The resolve follows exactly the piece's segments, each with the builder index of its track
    // element.
    const PresetPath preset{&ids, nullptr, &builderIndexes};
    status = ResolveRoute({ids.front()}, {ids.back()}, route->elements, firstLeg, lastLeg, false,
                          true, route.get(), &preset);
    if (status != eSUCCESS)
      return status;

    // Once the running length passes 40000, the route is published once with the track's own
    // length and duration. The owner is called outside the route lock.
    if (canSignal && totals.runningLength > kEarlySignalMetres && !route->earlySignalled) {
      {
        std::unique_lock<std::shared_mutex> writing(route->lock);
        route->routeLength = track.trackLength;
        route->duration = track.trackDuration;
        route->status = eSUCCESS;
        route->apiCode = resultClassToApiCode(routeStatusToResultClass(eSUCCESS));
      }
      owner->onRouteComputed(route);
      route->earlySignalled = true;
    }
    // The next round continues after the piece; a gap makes it begin with a bridge.
    previousEnd = static_cast<int32_t>(last);
    bridgeByRoad = discontinuity;
    next = last + 1;
  }
  if (!keepRunning.load(std::memory_order_relaxed))
    return eCOMPUTATION_CANCELED;
  // A pass that does not finish leaves the totals and matches in place for the next pass.
  if (!finishRoute)
    return status;
  // Finishing copies the totals to the route. Then, under the writer lock, the reset matches are
  // stored and the route is finalised.
  copyTotalsToRoute(*route);
  std::unique_lock<std::shared_mutex> writing(route->lock);
  startMatch.reset();
  destinationMatch.reset();
  route->startMatch = startMatch;
  route->destinationMatch = destinationMatch;
  route->finalize();
  return eSUCCESS;
}

// Searches from match to the on-network elements first to last of the track and appends the way
// there to the route's elements. It reports in joined the element the route now ends on.
RouteStatus RouteSolver::routeToTrack(CRoute& route, const SSegmentForRoutingMatching& match,
                                      int32_t first, int32_t last, bool firstLeg, bool lastLeg,
                                      int32_t& joined) {
  joined = -1;
  startLevel = kSearchLevel;
  startMatch = match;
  turnBackFlag = false;
  unlimitedSearch = false;
  RoutingGraphTables& tables = *routingTiles;
  // With no routing levels, a map larger than the exploration limit has its computation reset
  // first.
  if (routingMap->levelCount() == 0 &&
      tables.totalSegments > static_cast<uint64_t>(explorationLimit)) {
    resetComputation();
  }
  const auto matchTile = static_cast<uint32_t>(match.tileId);
  // Tile 0, negative tiles and tiles beyond the load table are rejected before any lookup.
  if (match.tileId <= 0 || matchTile >= tileLoadTried.size())
    return eINVALID_SOURCE;
  if (tileLoadTried[matchTile] == 0)
    tryLoadTile(matchTile);
  if (!tables.isLoaded(matchTile) ||
      static_cast<std::size_t>(match.segmentIndex) >= tables.tileSegments[matchTile].size()) {
    return eINVALID_SOURCE;
  }

  const SRouteSolverInput& track = route.input;
  const int32_t count = static_cast<int32_t>(track.trackElements.size());
  // The window is clamped to the track; an empty window is an error.
  const int32_t windowEnd = std::min(last, count - 1);
  first = std::max(first, 0);
  if (windowEnd < first)
    return eCOMPUTATION_ERROR;
  std::vector<int32_t> window(static_cast<std::size_t>(windowEnd - first + 1), -1);
  int32_t firstId = -1;
  for (int32_t element = first; element <= windowEnd; ++element) {
    const int32_t id = trackSegment(track, static_cast<std::size_t>(element));
    if (id < 0)
      continue;
    // An unloaded tile inside the window fails the whole search, while off-network elements simply
    // stay -1.
    if (!tables.isLoaded(RoutingSegmentId::tileOfDirected(static_cast<uint32_t>(id))))
      return eINVALID_DESTINATION;
    window[static_cast<std::size_t>(element - first)] = id;
    if (firstId < 0)
      firstId = id;
  }
  if (firstId < 0)
    return eCOMPUTATION_ERROR;

  // Costs start over. Every tile block is released and the match segment gets 0 in both
  // directions; the swap then moves those into otherCosts and leaves costs empty for the search.
  std::fill(tileCostBase.begin(), tileCostBase.end(), kNoCostBlock);
  costCount = 0;
  costs.clear();
  otherCosts.clear();
  const uint32_t matchSegment =
      RoutingSegmentId::segmentId(matchTile, static_cast<uint32_t>(match.segmentIndex));
  updateCost(matchSegment << 1, 0);
  updateCost(matchSegment << 1 | 1, 0);
  std::swap(costs, otherCosts);

  // Joining the track earlier is cheaper.
  SearchQueue queue;
  std::vector<int32_t> targets;
  int32_t seedCost = 0;
  // The seed cost grows by 10 per window element, off-network ones included. With ids A, -1, B the
  // seeds are A at 0 and B at 20, and a repeated id keeps its first, lower seed.
  for (const int32_t id : window) {
    if (id < 0)
      continue;
    if (std::find(targets.begin(), targets.end(), id) == targets.end()) {
      updateCost(static_cast<uint32_t>(id), seedCost);
      pushQueue(queue, seedCost, id);
      targets.push_back(id);
    }
    seedCost += kJoinCostStep;
  }

  const auto firstDirected = static_cast<uint32_t>(firstId);
  // The destination match sits at the exit of the first target.
  placeAtExit(firstId, destinationMatch);

  int32_t reached = -1;
  // The search is given the match segment and the first target's undirected segment. It reports in
  // reached the directed id that the resolve starts from.
  RouteStatus status =
      propagateCosts(static_cast<int32_t>(matchSegment), static_cast<int32_t>(firstDirected >> 1),
                     queue, reached, false, false, match.direction);
  if (status != eSUCCESS)
    return status;
  // The search must have given the match segment a cost in at least one direction; otherwise no
  // way onto the track exists.
  if (storedCost(costs, matchSegment << 1) == kUnreachedCost &&
      storedCost(costs, matchSegment << 1 | 1) == kUnreachedCost) {
    return eROUTE_CAN_NOT_BE_CALCULATED;
  }
  {
    std::unique_lock<std::shared_mutex> writing(route.lock);
    route.contentFlags |= CRoute::kElementsContent;
  }
  const std::size_t before = route.elements.size();
  // The resolve runs from reached to any target and must append at least one element.
  status = ResolveRoute({reached}, targets, route.elements, firstLeg, lastLeg, false, false, &route,
                        nullptr);
  if (status != eSUCCESS)
    return status;
  if (route.elements.size() <= before)
    return eCOMPUTATION_ERROR;
  // joined is the first window element whose segment the route now ends on.
  const int32_t end = route.elements.back().globalSegmentId();
  for (int32_t element = first; element <= windowEnd; ++element) {
    if (window[static_cast<std::size_t>(element - first)] == end) {
      joined = element;
      return eSUCCESS;
    }
  }
  return eCOMPUTATION_ERROR;
}
