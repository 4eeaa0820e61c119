#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/cache/RoadTileMap.h"
#include "shared/vxcc/data/formats/TileBox.h"
#include "shared/vxcc/router/config/CRoutingParameters.h"
#include "shared/vxcc/router/config/CRoutingProfilesManager.h"
#include "shared/vxcc/router/route/RoadPage.h"
#include "shared/vxcc/router/route/SRouteSolverInput.h"
#include "shared/vxcc/router/route/SSegmentForRoutingMatching.h"
#include "shared/vxcc/router/vocabulary/RouteStatus.h"

class CDriveHull;
class CRoute;
class Crossroad;
class CRouteClient;
class CRouterOutput;
class CRoutingMap;
class MapAccess;
class RoadTile;
class RouteItem;
class RoutingTrafficSource;
struct ServerRouteResult;
struct MapSpecificConfig;
struct RouteElement;
struct RoutingGraphTables;
struct RoutingSegment;
struct VxRouterInitParameters;

// The on-board route search. It owns what one computation needs besides the shared routing
// map: the road tiles read for route items, which routing tiles it tried and which were
// missing, the start and destination matches, the cost arrays of the search, the cost
// tables of the profiles and a copy of the running computation's input.
//
// One thread at a time computes with a solver; on-board work of all solvers is serialised
// by gAntiMultiThreadingMutexPtr (RoutingLocks.h). Other threads may only clear
// keepRunning and switch live traffic.
class RouteSolver {
 public:
  // Directional segment ids are tile << 13 | segment index << 1 | direction bit; bit 1
  // travels from the segment's first node to its second.
  static constexpr int32_t kUnreachedCost = 0x7F7F7F7F;
  // A tile without a block in the cost arrays yet.
  static constexpr int32_t kNoCostBlock = 0x7FFFE000;
  static constexpr uint32_t kTileCacheCapacity = 0x280000;
  // The tile downloader's requester bit of the router.
  static constexpr uint8_t kRouterComponent = 4;

  // Road tiles read for route items and boundaries, and the last one handed out.
  struct SolverTileCache {
    RoadTileMap tiles{kTileCacheCapacity};
    std::shared_ptr<RoadTile> lastTile;
    int32_t lastTileId = -1;
  };

  // `owner` is null for a solver without a route manager; `liveTileRelease` lets the routing
  // map release tiles after computations (the route manager's solver); with `useLiveTraffic`
  // false the solver never uses live traffic.
  RouteSolver(MapAccess* mapAccess, CRouteClient* owner, int32_t levelCount, bool liveTileRelease,
              const VxRouterInitParameters& parameters, bool useLiveTraffic);
  ~RouteSolver();
  RouteSolver(const RouteSolver&) = delete;
  RouteSolver& operator=(const RouteSolver&) = delete;

  // ---- Tile cache, tile bookkeeping and position matching (RouteSolver.cpp,
  // PositionMatching.cpp) ----

  // The road tile, from the last one handed out, the cache or the map; null while its
  // download is queued or when it cannot be read.
  std::shared_ptr<RoadTile> getRoadTile(int32_t tileId);
  // Reads the routing map's levels once (as many as its creator asked for) and sizes the
  // per-tile arrays.
  void prepareTileFlags();
  // Loads the routing tiles meeting the square of half-side `radius` (map units) around the
  // point, up to `level`; true when every one is in the routing map.
  bool loadTilesAround(int32_t x, int32_t y, int32_t radius, int32_t level);
  // True when a road tile of the area around start and destination is neither installed
  // nor cached.
  bool isRouteAreaMissing(const SRouteSolverInput& input);
  // Matches the point onto the best routable directional segment within 100 m. A heading
  // in 0..359 prefers segments along it; `maxDistanceMetres` bounds the match. False, with
  // `match` reset, when nothing fits.
  bool matchPosition(int32_t x, int32_t y, int32_t heading, float maxDistanceMetres,
                     const SRouteProfile& profile, SSegmentForRoutingMatching& match,
                     int32_t level);
  // A match on the given segment: the point projected onto it; false when the segment's
  // road tile cannot be read or has no such segment.
  bool matchPointOnGivenSegment(int32_t x, int32_t y, int32_t tileId, int32_t segmentIndex,
                                int32_t direction, SSegmentForRoutingMatching& match);
  // Empties the cost arrays before a computation; the route manager's solver lets the
  // routing map release the tiles it no longer needs.
  void resetComputation();
  // Back to the state right after construction, the routing map's levels kept.
  void releaseMemory();
  // releaseMemory under the on-board mutex.
  void freeMemory();
  // As freeMemory, and the routing map drops its levels.
  void unloadRoutingMap();
  // The routing map's largest tile id (0 before its levels were read).
  uint32_t tileCount() const;
  // Marks the tile tried and loads it into the routing map; a failure goes to missingTiles.
  bool tryLoadTile(uint32_t tileId);
  // Whether the current map version has its roads tree and attribute records.
  bool mapDataReady();

  // ---- Cost tables (RouteCostTables.cpp) ----

  RouteStatus loadProfiles();
  // Rebuilds every table for the input; `profileChanged` fetches the mode's parameters again.
  RouteStatus prepareProfiles(const SRouteSolverInput& input, bool profileChanged);
  // Fills the cost and time factor of every attribute record for one speed profile.
  RouteStatus computeCostFactors(const SRouteSolverInput& input, const CRoutingProfile& profile,
                                 const CRoutingParameters& parameters,
                                 std::vector<float>& costTable, std::vector<float>& timeTable);
  RouteStatus prepareBicycleTables(const SRouteSolverInput& input,
                                   const CRoutingParameters& parameters,
                                   std::vector<int32_t>& barrierTimes,
                                   std::vector<int32_t>& nodeCosts, std::vector<float>& bikeFactors,
                                   std::vector<float>& bikeTimeFactors);
  void freeProfileTables();
  // Computes the tables of a speed profile that the search meets for the first time;
  // eSUCCESS when they exist.
  RouteStatus ensureProfileTables(int32_t profileIndex);

  // ---- Computation set-up (ComputationSetUp.cpp) ----

  // Prepares one computation (a route leg or a reachable area) of the input into `output`
  // (or none). `reuseBackwardTree` keeps the destination match and backward seeds of the
  // previous leg.
  RouteStatus SetRouteMode(const SRouteSolverInput& input, CRouterOutput* output,
                           bool reuseBackwardTree);
  // Why the routing map's levels cannot be read.
  RouteStatus levelsUnreadableStatus();
  // Every table the solver's input needs exists.
  bool costTablesReady() const;
  // segmentFactors from the input's penalties, once until penaltiesApplied is cleared.
  void applyPenalties(const SRouteSolverInput& input);
  // A reachable area's cost limits from its range and unit; an energy range needs a
  // positive energy per metre (the input's weight factor), else eINVALID_PARAMS.
  RouteStatus setReachableAreaLimits(const SRouteSolverInput& input);
  // The cost scale of a profile on the current map: old maps make cars dearer.
  float costScaleForMap(const SRouteProfile& profile);

  // ---- Search side: segment costs, penalties and traffic hooks, cost propagation, route
  // search and reconstruction, and the computations built on them ----

  // Segment costs (SegmentCosts.cpp). A manoeuvre that may not be made costs kForbiddenTurn;
  // a segment's cost saturates below it, so that no outside factor wraps a cost around.
  static constexpr int32_t kForbiddenTurn = 0x3FFFFFE0;
  static constexpr int32_t kMaxSegmentCost = 0x3FFFFFDF;

  // The cost of travelling the directional segment, at least 1.
  int32_t segmentCost(const RoutingSegment& segment, uint32_t directedId);
  // Seconds of travelling `length` map units of the directional segment; `extra` scales the
  // bicycle step delay.
  float segmentTime(const RoutingSegment& segment, uint32_t directedId, float length, float extra,
                    bool withTraffic);
  // The slope factor of the segment in its direction of travel; 1 without slopes.
  float gradientFactor(const RoutingSegment& segment, uint32_t directedId);
  // The cost of turning from one directional segment onto the next, or kForbiddenTurn.
  int32_t turnCost(uint32_t fromId, uint32_t toId);
  // The manoeuvre from one directional segment onto the next, by the headings the two keep
  // at the node between them: straight within straightOnBearingLimit steps of straight on,
  // turning back from turningBackBearingLimit, else right when the heading turns clockwise
  // on the map (y grows southwards). Unknown when either end keeps no heading (roundabouts,
  // ferries, very short pieces).
  enum class Manoeuvre { kUnknown, kStraight, kLeft, kRight, kTurningBack };
  static Manoeuvre manoeuvreBetween(const RoutingSegment& from, uint32_t fromId,
                                    const RoutingSegment& to, uint32_t toId);
  // Stores the cost when it is below the stored one (1), else 0; the cost arrays grow as
  // tiles are met.
  int32_t updateCost(uint32_t directedId, int32_t cost);

  // Live-traffic hooks (LiveTrafficHooks.cpp); the switches run on any thread.
  void requestTraffic(float longitude, float latitude);
  void useLiveTraffic(int32_t mode);
  void stopUsingLiveTraffic();

  // Asks the traffic source for the flow of every element's tile from `firstElement` on, so
  // that it loads; 0.
  int32_t prefetchRouteTraffic(int32_t firstElement, const CRoute& route);

  // ---- Road pages and crossings (RoadPages.cpp, OnlinePages.cpp) ----

  // The routing map holds resident levels.
  bool useFunctionalClasses() const;

  // A crossroad of the directional segment: its road attributes and its geometry leaving
  // the crossing (without a start point the whole segment but the crossing node, else from
  // that point of the segment on). Null when the routing map does not hold the segment.
  std::shared_ptr<Crossroad> makeCrossroad(uint32_t directedId, int32_t startPointIndex);
  // The crossing between two consecutive directional segments of a route (`leaving` -1 at
  // the route's end): the roads leaving the node other than the route's own go to the
  // item's allowed or other crossroads, and their tiles into `context` (the cross pages of
  // the page being built). Either may be null. Always 0.
  int32_t addNodeCrossroads(RouteItem* item, uint32_t arriving, int32_t leaving,
                            std::set<int32_t>* context);

  // The pages of a route being walked, while its content flags ask for them (4 or 8): the
  // walk keeps pageInProgress, adds the elevation tiles of its points to its terrain, and
  // hands each element on here in route order. A page begins at the route's first element,
  // at a change of tile and at a step the walk flags as a page break; the page left behind
  // is stored in the route (with dedupe). Without items and with flag 8 the node between
  // `previousId` (-1 none) and the element gives the page its cross pages. Call it outside
  // the route's lock: storing a page takes the write lock.
  void addPageElement(CRoute& route, bool firstOfRoute, int32_t previousId, uint32_t directedId,
                      float runningDuration, bool pageBreak);
  // Stores the page in progress after the walk's last element; takes the route's write lock.
  void closePage(CRoute& route);
  // The road tiles (then the shape and the POI tiles) the corridor box meets, each key once
  // in the route's corridor pages; takes the route's write lock.
  void collectCorridorPages(const TileBox& corridor, CRoute& route);

  // A route from a route server answer's pages, rebuilt page by page: the set-up from the
  // answer (its matches and totals; source 2, online data), whether a page's tiles are
  // here (loading them), and the rebuild of one page into the route.
  RouteStatus prepareOnlineComputation(const ServerRouteResult& answer,
                                       const SRouteSolverInput& request, CRoute& route);
  RouteStatus checkOnlinePages(const RoadPage& page);
  RouteStatus computePage(const RoadPage& page, bool first, bool last, CRoute& route);
  // A page's tile when it is one of this map's and is (or now gets) into the routing map.
  bool loadPage(int32_t tileId);
  // A page that is not here: 13 once memory ran out, else 11.
  RouteStatus missingPageStatus() const;
  // The page's tiles, its entry and exit, and its part of the route.
  RouteStatus computePageStep(const RoadPage& page, bool first, bool last, CRoute& route);

  // ---- Route re-timing (RouteRetiming.cpp) ----

  // Times the route again along its own elements with the segment times in force now (live
  // traffic as its input uses it): its duration and the time to the destination of each
  // item. eINVALID_PARAMS for no route or one without items, eTILE_NOT_AVAILABLE (route
  // unchanged) when an element's tile cannot be loaded, or the set-up's failure.
  RouteStatus updateRouteTimes(const std::shared_ptr<CRoute>& route);
  // Seconds spent at the node, from `tileId`'s records: a bicycle barrier's class time
  // (bicycle profiles) and the time of a node-cost node (car profiles).
  float nodeTime(uint32_t node, uint32_t tileId) const;

  // Cost propagation (CostPropagation.cpp). The queue is a min-heap of {key, directional id}
  // pairs kept in the vector.
  using SearchQueue = std::vector<std::pair<int32_t, int32_t>>;
  static void pushQueue(SearchQueue& queue, int32_t key, int32_t directedId);
  static std::pair<int32_t, int32_t> popQueue(SearchQueue& queue);

  // Puts the matched segment's allowed directions into the queue with their partial costs.
  void seedQueue(SearchQueue& queue, int32_t segmentId, const SSegmentForRoutingMatching& match,
                 bool forward, bool nodeExpansion);
  // The search: labels directional segments from the queue until the target, a bound, a
  // level rule or a cancel stops it. Segment ids are tile << 12 | index.
  RouteStatus propagateCosts(int32_t startSegment, int32_t targetSegment, SearchQueue& queue,
                             int32_t& reachedSegment, bool forward, bool stayInStartTile,
                             int32_t targetDirections);
  // Whether the node's turn restrictions forbid travelling `firstId` then `nextId` (the
  // directions as travelled), read from `tileId`'s records.
  bool turnForbidden(uint32_t node, uint32_t tileId, uint32_t firstId, uint32_t nextId) const;
  // The cost of passing the node, read from `tileId`'s records: a bicycle barrier's class
  // cost and the cost of a node with a node-cost record (ten times as much in bounded runs).
  int64_t nodePassCost(uint32_t node, uint32_t tileId, bool bounded) const;
  // Whether the restrictions of either segment's tile forbid travelling `firstId` then
  // `nextId` across the node: at a tile border a restriction is recorded in one of them.
  bool manoeuvreForbidden(uint32_t node, uint32_t firstId, uint32_t nextId) const;
  // The class of the node's bicycle barrier in `tileId`'s records (0 without a record), or
  // -1 when the node is no barrier.
  int32_t barrierClassAt(uint32_t node, uint32_t tileId) const;
  // Whether `tileId`'s records give the node a node cost (traffic signals).
  bool hasNodeCostRecord(uint32_t node, uint32_t tileId) const;
  // The stored cost of a directional segment in `table` (costs or otherCosts), unreached
  // when it has no slot.
  int32_t storedCost(const std::vector<int32_t>& table, uint32_t directedId) const;

  // Segment geometry (SegmentGeometry.cpp): routing segments as Mercator points, a point
  // list being x, y pairs.
  struct GeometryCollector {
    // Bit 0: starts at the start match; bit 1: ends at the destination match.
    uint32_t flags = 0;
    // Without consecutive duplicates.
    std::vector<MercatorPosition> points;
    TileBox box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  };
  static constexpr uint32_t kFromStartMatch = 0x1;
  static constexpr uint32_t kToDestinationMatch = 0x2;

  // Appends the tile segment's points in travel order; without `includeFirst` the first of
  // them is left out.
  static void appendTilePoints(std::vector<int32_t>& points, const RoadTile* tile,
                               uint32_t segmentIndex, bool forward, bool includeFirst);
  // Appends the tile segment's piece in travel order, from the start match's point (flag
  // kFromStartMatch) and to the destination match's point (kToDestinationMatch); its length
  // goes to pieceLength.
  void appendSegmentGeometry(GeometryCollector* collector, std::vector<int32_t>& points,
                             const RoadTile* tile, uint32_t segmentIndex, bool forward,
                             uint32_t flags);
  // Cuts the directional segment's polyline at `fraction` of its length, measured in the
  // direction bit `direction`: the points before the cut go to `inner`, those after it to
  // `outer`, the cut point to both.
  void cutSegmentGeometry(std::vector<int32_t>& inner, std::vector<int32_t>& outer,
                          const RoadTile* tile, uint32_t directedId, uint32_t direction,
                          float fraction) const;
  // Appends the pairs of flat x, y values as a new polyline; a trailing single value is
  // dropped.
  static void appendBoundaryPolyline(std::vector<std::vector<int32_t>>& polylines,
                                     const std::vector<int32_t>& points);

  // ---- Route search and reconstruction (RouteSearch.cpp, RouteWalk.cpp, RouteCrossings.cpp) ----

  // Route length in metres, duration in seconds, a spare, the walk's running length and
  // running duration, and the duration without live traffic.
  struct RouteTotals {
    float length = 0.0f;
    float duration = 0.0f;
    float spare = 0.0f;
    float runningLength = 0.0f;
    float runningDuration = 0.0f;
    float durationNoTraffic = 0.0f;
  };
  // A path the walk follows instead of the search's labels: directional ids, the running
  // duration after each, and the builder index its item takes. Durations and builder
  // indexes may be missing; given ones have the ids' length.
  struct PresetPath {
    const std::vector<int32_t>* ids = nullptr;
    const std::vector<float>* durations = nullptr;
    const std::vector<int32_t>* builderIndexes = nullptr;
  };

  // The search of one leg, a forward run from the start when its rules ask for one and the
  // backward run from the destination, then the walk into `route`. Segments are indexes
  // within their tiles.
  RouteStatus searchAndResolve(int32_t destinationSegment, int32_t destinationTile,
                               int32_t startSegment, int32_t startTile, CRoute* route,
                               bool keepSearchState, bool firstLeg, bool lastLeg);
  // Seeds the backward run of a destination behind the start on the same one-way segment with
  // the ways onto that segment at the node it is entered at: they are the first walk's
  // targets, and the closing walk takes the segment itself.
  void seedTurningBack(SearchQueue& queue, uint32_t destinationId);
  // The walk (ResolveRouteImpl) with what a route adds around it: crossroads filled after
  // the walk, an alternative checked against the routes it must differ from, the summary.
  RouteStatus ResolveRoute(const std::vector<int32_t>& startIds,
                           const std::vector<int32_t>& targets, std::vector<RouteElement>& elements,
                           bool firstLeg, bool lastLeg, bool forbidNearUTurn, bool keepLastElement,
                           CRoute* route, const PresetPath* preset);
  // Walks from the start id down the labels of the backward run (or along the preset path)
  // to one of the targets, appending per segment its element, item, points, elevation
  // points, corridor tiles, pages and country, each step's appends under the route's write
  // lock.
  RouteStatus ResolveRouteImpl(const std::vector<int32_t>& startIds,
                               const std::vector<int32_t>& targets,
                               std::vector<RouteElement>& elements, bool firstLeg, bool lastLeg,
                               bool forbidNearUTurn, bool keepLastElement, CRoute* route,
                               const PresetPath* preset);
  // The crossroads of the route's items from `firstItem` to `lastItem` (-1 or past the
  // items: to the last): the start crossroad of the first, the node crossroads of each.
  RouteStatus fillCrossings(CRoute* route, int32_t firstItem, int32_t lastItem);
  // A route item of the routing segment with what remains of the route before it; 0.
  int32_t makeRouteItem(uint32_t tileId, uint32_t segmentIndex, uint32_t directedId,
                        const RoutingSegment& segment, float runningLength,
                        float runningDuration, std::shared_ptr<RouteItem>& item);
  // The crossroads where the item meets a match point: the node's when the point lies at the
  // segment's node, else the segment's other direction from the point.
  RouteStatus addMatchCrossroad(RouteItem& item, const SSegmentForRoutingMatching& match,
                                bool atStart);
  // The time to the destination at the point's projection onto the item: 0, 9 when it does
  // not project, 10 for a route without the item. The caller holds the route's read lock.
  int32_t interpolateItemTotal(const CRoute* route, int32_t x, int32_t y, int32_t itemIndex,
                               int32_t& value) const;

  // ---- Reachable areas (ReachableArea.cpp) ----

  // The reachable area of the input into `result` under the on-board mutex: its status
  // and api code are stored in the result, and the missing tiles are queued.
  RouteStatus DriveHullOnboard(const SRouteSolverInput& request,
                               const std::shared_ptr<CDriveHull>& result);
  // Set-up, the bounded runs and the outline of the result.
  RouteStatus computeDriveHull(const SRouteSolverInput& request, CDriveHull* result);
  // The start match and the one or two bounded runs, with the boundary geometry.
  RouteStatus propagateDriveHull();
  // One bounded run from `segmentId` (tile << 12 | index) from startMatch, escaping a small
  // island when the run ends in one.
  RouteStatus runDriveHullPropagation(int32_t segmentId, bool forward);
  // Starts bounded runs from the roads near `match` that no run reached yet until one ends
  // elsewhere than on a small island.
  RouteStatus escapeSmallIsland(bool forward, const SSegmentForRoutingMatching& match);
  // Seeds the queue from startMatch and runs the search bounded by the cost limits.
  RouteStatus boundedRun(int32_t segmentId, bool forward);
  // Empties the boundary lists and sets.
  void clearBoundary();
  // The boundary sets as polylines: the start segment from the start point, then every
  // boundary segment whole or cut where the range ends.
  void buildBoundaryGeometry();
  // The share of a boundary direction reached within the range, from its entry node: 1
  // wholly, 0 not at all (or the way back is barred in a round trip).
  double boundaryFraction(uint32_t directedId);
  // After a computation: releases the memory its rules ask for, zeroes the statistics and
  // queues the missing road and elevation tiles, copying both sets into `output`.
  void requestMissingTiles(RouteStatus status, CRouterOutput* output);

  // ---- Routes along tracks (TrackRouting.cpp) ----

  // The route along the input's track into `route` under the on-board mutex; the first call
  // for a route object prepares the computation. The status is also stored in the route.
  RouteStatus routeOnTrackOnboard(const SRouteSolverInput& request,
                                  const std::shared_ptr<CRoute>& route, bool finishRoute);
  // Walks the track of the route's input piece by piece: connected segments through the
  // preset path of the walk, straight lines where the track leaves the roads, searches
  // where its segments do not connect; with continue word 2 on the first pass the route
  // begins with the way from the traveller onto the track.
  RouteStatus routeOnTrack(const std::shared_ptr<CRoute>& route, bool firstPass,
                           bool finishRoute);
  // The cheapest way from the match onto one of the track elements first..last (earlier
  // ones cheaper), walked into the route; `joined` is the element reached.
  RouteStatus routeToTrack(CRoute& route, const SSegmentForRoutingMatching& match,
                           int32_t first, int32_t last, bool firstLeg, bool lastLeg,
                           int32_t& joined);
  // The directional id of a track element's segment; -1 when the element has none or names
  // a tile or segment the map does not have.
  int32_t trackSegment(const SRouteSolverInput& track, std::size_t element);
  // The element's track point matched onto its segment, in the element's direction.
  bool matchTrackElement(const SRouteSolverInput& track, std::size_t element,
                         int32_t directedId, SSegmentForRoutingMatching& match);
  // Whether the second directional segment begins at the node where the first one ends.
  bool segmentsConnect(int32_t fromId, int32_t toId) const;
  // A match at the node where the directional segment ends.
  void placeAtExit(int32_t directedId, SSegmentForRoutingMatching& match);
  // Seconds per metre of the profile off the road network.
  float offRoadSecondsPerMetre() const;

  // ---- On-board route computation: legs, via points and islands (OnboardRoute.cpp) ----

  // TSP via points try every order of the points between start and destination: 8 points
  // make 40,320 orders after 90 leg searches; more are refused.
  static constexpr std::size_t kMaxTspViaPoints = 8;

  // Computes the input's route into `route` under the on-board locks, visiting its via
  // points as its via type says; the status is also stored in the route. With
  // keepSearchState the search goes on over the solver's cost arrays and the place
  // tracker's lock is not taken.
  RouteStatus RouteOnboard(const SRouteSolverInput& input, CRoute& route, bool keepSearchState);
  // One leg: matches its start and destination (or projects them onto the imposed segments)
  // and searches it into the route, remapping an end that lies on a small island.
  RouteStatus computeLeg(const SRouteSolverInput& legInput, CRoute& route, bool keepSearchState,
                         bool firstLeg, bool lastLeg);
  // Matches the island end (the start for eSMALL_SOURCE_ISLAND, the destination for
  // eSMALL_DESTINATION_ISLAND) onto the nearest road within 2 km that the last search did
  // not explore, and searches again until the end leaves the island. `wide` takes roads of
  // every level.
  RouteStatus remapIsland(RouteStatus islandStatus, SSegmentForRoutingMatching& start,
                          SSegmentForRoutingMatching& destination, CRoute& route,
                          bool keepSearchState, bool wide, bool firstLeg, bool lastLeg);
  // The route takes the length and duration of the totals, and their duration without
  // traffic unless that is 0 or less and the route knows one.
  void copyTotalsToRoute(CRoute& route);
  // The via points' legs with the route's start and destination as first and last point.
  RouteStatus routeViaPoints(const SRouteSolverInput& input, CRoute& route, bool keepSearchState);
  // "best": keeps the one via point of least leg durations (the earlier on a tie).
  RouteStatus chooseBestViaPoint(const SRouteSolverInput& input,
                                 std::vector<ViaPointEntry>& points);
  // "TSP": orders the via points by least total duration over every order.
  RouteStatus orderViaPoints(const SRouteSolverInput& input, std::vector<ViaPointEntry>& points);
  // Computes the legs between consecutive points into the route, collecting the passed and
  // the unreached via points; magnetic via points move onto the next leg first.
  RouteStatus routeLegs(const SRouteSolverInput& input, CRoute& route,
                        std::vector<ViaPointEntry>& points, bool keepSearchState, bool savedBusy,
                        bool pedestrian);
  // A leg that only measures: its totals start from zero and its route is thrown away.
  RouteStatus computeTrialLeg(const SRouteSolverInput& leg, bool firstLeg, bool lastLeg,
                              CRoute& trial);
  // The walk of the previous backward search from the new start, when it reaches it.
  bool reuseBackwardSearch(CRoute& route);
  // Start and destination on one segment: the same place, or which comes first and what
  // the segment's driving directions make of it.
  RouteStatus orderOnSameSegment(const SRouteSolverInput& leg);
  // Whether an island end looks for roads of every level: not for a car on a main road's
  // imposed segment.
  bool wideIslandSearch(const SDirectionalBriefSegment& imposedSegment,
                        const SRouteProfile& profile) const;

  // ---- Alternative routes (AlternativeRoutes.cpp) ----

  // The main route (unless given as the first of `routes`) and the alternatives the input
  // asks for, each appended to `routes` and reported once to the owner. `tempRoot` empty
  // gives the routes no folder; `cancel` (may be null) stops between computations.
  RouteStatus computeRouteWithAlternatives(const std::string& tempRoot,
                                           const SRouteSolverInput& input,
                                           const std::shared_ptr<CRoute>& mainRoute,
                                           std::vector<std::shared_ptr<CRoute>>& routes,
                                           const std::atomic<bool>* cancel);
  // The routes of one setting: its base route, then one route per factor avoiding the one
  // before it (cumulative factors) or the base route. With `limited` no more than `count`
  // routes are output and routes too similar to them are dropped.
  RouteStatus computeAlternativeRoutes(const std::string& tempRoot, const SRouteSolverInput& input,
                                       const AlternativeSetting& setting,
                                       std::vector<std::shared_ptr<CRoute>>& routes,
                                       int32_t count, bool limited,
                                       const std::atomic<bool>* cancel);
  // Tells the owner about a finished route, unless a via-point computation is running.
  void reportRoute(const std::shared_ptr<CRoute>& route);

  // ---- end of the search side ----

  // Members, in the order the computations use them.

  CRouteClient* owner = nullptr;
  // 0..3: the limits below and the search distances.
  int32_t routerKind = 1;
  bool ignoreLiveTraffic = false;
  bool liveTileRelease = false;
  bool functionalClassesLoaded = false;
  MapAccess* mapAccess = nullptr;
  // The map access's slot of the current map version.
  std::size_t mapSlot = 0;
  std::unordered_set<int32_t> missingElevationTiles;
  // Routing tiles whose load failed during matching or the search.
  std::set<uint32_t> missingTiles;
  std::shared_ptr<CRoutingMap> routingMap;
  // The routing map's tables: segments per tile, nodes, restrictions, the country tables
  // and the loaded byte of each tile.
  RoutingGraphTables* routingTiles = nullptr;
  // The routing data lock, read-held by searches with live traffic.
  std::shared_mutex* routingMapLock = nullptr;
  SolverTileCache tileCache;
  // Country number → the speed profile whose cost tables apply.
  std::vector<int32_t> profileOfCountry;
  // Per tile id 0..tileCount: 1 once this solver tried to load it.
  std::vector<uint8_t> tileLoadTried;
  std::vector<uint8_t> tileFlags2;
  // Read by the route manager's queries on other threads.
  std::atomic<int32_t> lastStatus{-1};
  // Grid cells (2^11 map units) whose tiles were already asked for.
  std::unordered_set<int32_t> queriedCells;
  SSegmentForRoutingMatching startMatch;
  SSegmentForRoutingMatching destinationMatch;
  // The routing folder + "/v1/", its "osm+" profiles and its "configFiles" parameters.
  std::string routingDataPath;
  std::string osmPlusPath;
  std::string configFilesPath;
  CRoutingProfilesManager profilesManager;
  const CRoutingProfile* currentProfile = nullptr;
  MapSpecificConfig* mapConfig = nullptr;
  // Loaded routing segments above which memory is released after a computation, and above
  // which a reachable-area search refuses further tiles.
  int32_t explorationLimit = 200000;
  int32_t maxLoadedSegments = 1500000;
  // Distance within which a reachable area also expands level-4 roads.
  int32_t levelDistance = 100000;
  // Counters of one computation, zeroed after it.
  std::array<int32_t, 12> statistics{};
  SRouteSolverInput input;
  // Guards the live-traffic switches against the computing thread.
  std::mutex mutex;

  // Switches of the computation, set by SetRouteMode and read by the search.
  bool loadTilesOnDemand = false;
  bool carRules = false;
  bool bicycleRules = false;
  bool nodeClasses = false;
  bool pedestrianRules = false;
  bool unmaskedRestrictions = false;
  // The search runs on road pages from the route server.
  bool onlineMode = false;
  // A via-point computation is running its legs.
  bool busyFlag = false;
  bool useSlopes = false;
  int32_t vehicleMask = 8;
  bool useNodeCosts = false;
  bool turnBackFlag = false;
  bool unlimitedSearch = false;
  bool reachMode = false;
  bool collectBoundary = false;
  bool boundaryAsSet = false;
  bool nodeCostFlag = false;
  bool speedKindAverage = false;
  bool speedKindFreeFlow = false;
  // The turn-cost switches: turns cost at all, turns cost beyond the base, only turning
  // back is charged, bicycle entry costs.
  bool turnCostsOn = false;
  bool turnCostsCharged = false;
  bool onlyTurningBackCharged = false;
  bool bicycleTurnCosts = false;
  bool liveTraffic = false;
  bool liveTrafficEta = false;
  int32_t continueWord = 0;

  // Cost bounds of a reachable area.
  int32_t costLimit = 0;
  int32_t costLimit2 = 0;
  std::array<int32_t, 2> bestTargetCost{kUnreachedCost, kUnreachedCost};
  int32_t startLevel = 4;
  int32_t heuristicPercent = 1;

  // The route-cost tables (RouteCostTables.cpp).
  bool tablesBusy = false;
  // Per speed profile, per attribute record: cost per unit of length relative to 130 km/h
  // (0: the attribute may not be used), and seconds per unit of length.
  std::vector<std::vector<float>> costFactors;
  std::vector<std::vector<float>> timeFactors;
  // Per attribute record: 1 only along the segment's stored direction, 3 both ways.
  std::vector<int32_t> drivingDirections;
  std::shared_ptr<const CRoutingParameters> routingParameters;
  std::vector<float> parameterFactors;
  // The slope factors a reachable area uses instead of parameterFactors.
  std::vector<float> slopeClassTable;
  // Per bicycle barrier class: seconds of passing it and its cost.
  std::vector<int32_t> barrierClassTimes;
  std::vector<int32_t> nodeClassCosts;
  // Per bike-attribute record: cost and time multipliers.
  std::vector<float> bikeAttributeFactors;
  std::vector<float> bikeAttributeTimeFactors;
  float costScaleFactor = 1.0f;

  // The cost arrays: per routing tile the offset of its block of 2 × segments slots.
  std::vector<int32_t> tileCostBase;
  int32_t costCount = 0;
  std::vector<int32_t> costs;
  std::vector<int32_t> otherCosts;
  // Directional segment id → cost factor (penalties).
  std::unordered_map<int32_t, float> segmentFactors;
  bool penaltiesApplied = false;
  std::atomic<bool> keepRunning{true};
  // Set by an owner that arms keepRunning itself when it takes work, under the lock its
  // cancels take: the set-up then leaves the flag alone, so a cancel posted after the take
  // is not undone. Otherwise every set-up arms it.
  bool ownerArmsKeepRunning = false;
  // The boundary of a reachable area.
  std::vector<std::vector<int32_t>> innerBoundary;
  std::vector<std::vector<int32_t>> outerBoundary;
  std::set<int32_t> innerBoundarySet;
  std::set<int32_t> outerBoundarySet;
  bool outOfMemory = false;

  // ---- Search side members ----

  // Live traffic: the source held while it is on, and which values the costs read (2 the
  // routing map's incident values, 1 the segments' traffic bytes). Written under `mutex`,
  // read by the computing thread without it.
  std::shared_ptr<RoutingTrafficSource> trafficManager;
  std::atomic<bool> trafficEnabled{false};
  std::atomic<int32_t> trafficMode{0};
  // The directional ids a backward run was seeded with.
  std::vector<int32_t> backwardSeeds;

  // Map units of the last piece appendSegmentGeometry appended.
  float pieceLength = 0.0f;

  // ---- Road page members ----

  // The page the route walk is filling.
  RoadPage pageInProgress;
  // Metres rebuilt from pages since the cost arrays were last reset.
  float pageDistanceSinceReset = 0.0f;
  // ---- end of the search side members ----

  // ---- Route search and reconstruction members ----

  // The totals of the route so far, and the copy every search starts from.
  RouteTotals totals;
  RouteTotals baseTotals;
  // The walk's running length in metres, for readers on other threads.
  std::atomic<float> progress{0.0f};

  // ---- Routes along tracks members ----

  // The totals stand for the whole track while its route is computed piece by piece: a walk
  // leaves them as they are. Every search clears it.
  bool searchDone = false;
};
