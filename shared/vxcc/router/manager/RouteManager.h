#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <json/json.h>

#include "shared/vxcc/advice/AdviceRouteSource.h"
#include "shared/vxcc/base/threads/RunInThread.h"
#include "shared/vxcc/router/manager/SRouteManagerInput.h"
#include "shared/vxcc/router/route/CDriveHull.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/CRouteClient.h"
#include "shared/vxcc/router/route/ServerRouteResult.h"
#include "shared/vxcc/router/server/ServerLikeRequestHandler.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/VXIncidentIdAndDistance.h"
#include "shared/vxcc/router/vocabulary/VXJsonAnswer.h"
#include "shared/vxcc/state/VXInitParameters.h"

class ElevationManager;
class IGpxProcessor;
namespace routing_tiles {
struct HangingNotices;
}
class IRouteReceiver;
class MapAccess;
struct MercatorBox;
struct VXRouteInfo;
struct VXViaPoint;

// Route calculations, online and on board, queued as commands for the routing thread.
// The thread lives from construction to shutdown and sleeps between commands.
class RouteManager : public CRouteClient, public AdviceRouteSource {
 public:
  // Construction, fields, lookups and queries

  // routeState: a computation runs, its first route is exposed, no route yet, cancelled,
  // failed.
  static constexpr int32_t kRouteStateComputing = 1;
  static constexpr int32_t kRouteStateExposed = 2;
  static constexpr int32_t kRouteStateNone = 3;
  static constexpr int32_t kRouteStateCancelled = 4;
  static constexpr int32_t kRouteStateFailed = 5;

  // Answers of the lookups, in the flat interface's numbers.
  static constexpr int32_t kAnswerDone = 0;
  static constexpr int32_t kAnswerNoTraffic = 11;
  static constexpr int32_t kAnswerShuttingDown = 19;
  static constexpr int32_t kAnswerRouteFailed = 20;
  static constexpr int32_t kAnswerNoData = 21;
  static constexpr int32_t kAnswerUnknownRoute = 23;

  // Above this solver progress a route from the route server counts before it is complete.
  static constexpr float kUsableServerProgress = 40000.0f;

  // Builds the manager and starts its routing thread.
  static RouteManager* createInstance(MapAccess* mapAccess, const std::string& routeServerUrl,
                                      const std::string& startParameters,
                                      const std::string& routeTempFolder,
                                      const VxRouterInitParameters& routerParameters);

  RouteManager(MapAccess* mapAccess, std::string routeServerUrl, std::string startParameters,
               std::string routeTempFolder, const VxRouterInitParameters& routerParameters);
  virtual ~RouteManager();
  RouteManager(const RouteManager&) = delete;
  RouteManager& operator=(const RouteManager&) = delete;

  // Stops the routing thread and waits for it; only the first call does anything, and
  // every command and query afterwards does nothing (queries answer 19).
  void shutdown();
  // Going offline wakes a calculation that waits for tiles; going online changes nothing.
  void setOnline(bool online);
  // The host's answer to a computation that waits for the internet.
  void informAboutInternetStatus(bool available);
  // Who hears about rerouted routes and traffic updates; set once, before any route work.
  void setMatcher(IRouteReceiver* matcher);
  // Whether each new computation numbers itself (the previous unique id plus 1) instead of
  // taking the posted id; the matcher clears it while the view follows the position. Only
  // when the mutex is free at once: false, nothing changed, otherwise.
  bool trySetAutoUniqueId(bool on);
  // Takes the box of a shown route, the box a route fit of the view shows. The manager never
  // touches the view: the engine installs a sink that hands the box to the renderer. It runs
  // on the routing thread and the host's, under the manager's mutex, so it must not call back
  // into the manager.
  using RouteBoxSink = std::function<void(const MercatorBox&)>;
  void setRouteBoxSink(RouteBoxSink sink);
  // The route server and its router service; empty texts stand for missing ones.
  void setServerTexts(const std::string& routeServerUrl, const std::string& serviceName,
                      const std::string& serviceVersion);

  // The route with the id among the exposed routes (an unfinished last one only when it is
  // usable), else in the cache: 0, 19 or 23.
  int32_t findRoute(int32_t uniqueId, std::shared_ptr<CRoute>& route);
  // The same for a route computed successfully: 0, or 19, 23, 20 (failed route).
  int32_t findSucceededRoute(int32_t uniqueId, std::shared_ptr<CRoute>& route);
  // The route's country codes: 0, or 19, 23, 20 (failed route), 21 (no countries asked).
  int32_t getRouteCountries(int32_t uniqueId, std::vector<std::string>& countries);
  // The route's information, whatever its status: 0, 19 or 23.
  int32_t getRouteInfo(int32_t uniqueId, VXRouteInfo& info);
  // Id, route mode, road kinds, times, live-traffic use and via states of the route; the
  // caller holds the route's read lock.
  static void fillRouteInfo(const CRoute& route, VXRouteInfo& info);
  // The traffic incidents along the route from the traveller's position (zeros for none):
  // 0, or 19, 23, 20 (failed route), 21 (no route elements), 11 (no traffic manager).
  int32_t getIncidentsOnRoute(int32_t uniqueId, float longitude, float latitude,
                              const SegmentForMatching& segment, VXIncidentsOnRoute& incidents);
  // Keeps a finished route that has been reported for later loading: 0, 19 or 23.
  int32_t cacheRoute(int32_t uniqueId);
  // Drops one kept route, or all of them.
  void unCacheRoute(int32_t uniqueId);
  void unCacheAllRoutes();
  // The interface status of the solver's last computation; it may be the one ending.
  int32_t getStatusOfLastRouteComputation() const;
  // Frees the solver's caches unless a computation runs. With wait false it gives up at
  // once when the manager is busy.
  bool requestFreeMemory(int wait);

  // The host follows the current route (any mode but 0), so commands take the matched
  // position; mode 0 ends following it.
  void setNavigationMode(int32_t mode);
  // Live traffic in the routes the solver computes: kind 1 reads the flow, kind 2 the
  // incidents' delays. The switches take the solver's own mutex, not the manager's.
  void useLiveTraffic(int32_t kind) { solver_.useLiveTraffic(kind); }
  void stopUsingLiveTraffic() { solver_.stopUsingLiveTraffic(); }
  // The current route handle without waiting: false (route left as it was) while the
  // manager is busy or shutting down.
  bool tryReadCurrentRoute(std::shared_ptr<CRoute>& route);
  // The advisor's read of the route it follows: the same, never waiting.
  bool tryCurrentRoute(std::shared_ptr<CRoute>& route) override {
    return tryReadCurrentRoute(route);
  }
  // The current route when route following may take it, without waiting: null while the
  // manager is busy, computing or shutting down, or when the route is not usable or not
  // ready (complete, or signalled early).
  std::shared_ptr<CRoute> tryReadFollowableRoute();
  // The item route following matched the traveller to becomes the route's current item
  // (none on a route without items); a null route stands for the current route. Waits for
  // the manager's mutex, which the routing thread releases while it computes.
  void setFollowedItem(const std::shared_ptr<CRoute>& route,
                       const std::shared_ptr<RouteItem>& item);

  // What tests and the flat interface read of the manager's state, under its mutex.
  bool isShuttingDown();
  int32_t routeState();
  int32_t pendingKind();
  uint32_t pendingFlags();
  uint32_t runningFlags();
  SRouteManagerInput pendingInput();
  // Whether a running computation may go on; commands clear it to stop one.
  bool keepsRunning() const { return solver_.keepRunning.load(); }
  std::string routeServerUrl();
  std::string routerServiceName();
  std::string routerVersion();
  std::string routeTempFolder() const { return routeTempFolder_; }
  bool routingThreadRunning() const { return routingThread_.isRunning(); }

  // Flat interface

  // The position of the current route among the exposed routes; 0 when it is not among
  // them or while shutting down.
  int32_t currentRouteIndex();
  // The id of the exposed route at `index`, an unfinished last route left out unless it is
  // usable; 0 outside them or while shutting down.
  int32_t routeIdAtIndex(int32_t index);
  // The exposed route with the id becomes the current route, taking over the old one's
  // continue mark (the old one gets 1), and the view is fitted to it. Nothing for an id no
  // exposed route has, or the current route's.
  void makeRouteCurrent(int32_t uniqueId);
  // The current route while it is usable and drawn and no clear runs; else null.
  std::shared_ptr<CRoute> drawnCurrentRoute();

  // Commands

  // A new computation (along its track when it carries one) replaces whatever is posted.
  void startNewComputation(const SRouteManagerInput& input);
  void loadCachedRoute(int32_t uniqueId);
  // Changes of the current route, subject to the priority rule; the position is the
  // traveller's (zeros and an empty segment when not navigating). The incident commands
  // answer whether they were posted.
  bool blockIncident(float longitude, float latitude, const SegmentForMatching& segment,
                     int32_t incidentId);
  bool unblockIncident(float longitude, float latitude, const SegmentForMatching& segment,
                       int32_t incidentId);
  void addViaPoint(float longitude, float latitude, const SegmentForMatching& segment,
                   const VXViaPoint& viaPoint, int32_t afterId);
  void removeViaPoint(float longitude, float latitude, const SegmentForMatching& segment,
                      int32_t viaPointId);
  void blockRoads(float longitude, float latitude, const SegmentForMatching& segment,
                  int32_t metres);
  void unblockAllRoads(float longitude, float latitude, const SegmentForMatching& segment);
  // A new route from the position; reason 1 is a traffic change, anything else leaving the
  // route. `route` (may be null) is the one to reroute from, else the current route.
  void requestRerouting(float longitude, float latitude, const SegmentForMatching& segment,
                        const std::shared_ptr<CRoute>& route, int32_t reason,
                        IRouteReceiver* requester);
  // Clears all routes (0) or only the alternatives (1).
  void cancelComputation(int32_t onlyAlternatives);
  // Cancels whatever runs ahead of a map version switch.
  void cancelForMapUpdate();
  // Posts a reachable-area computation; it cancels a running route computation, and stays
  // pending while another reachable area is computed. Ignored during shutdown.
  void startDriveHullComputation(const SRouteManagerInput& request);
  // A request in the route server's form, answered on the device in the route server's JSON;
  // it replaces whatever is posted and stops a running computation.
  void startServerRequest(const std::string& text);
  // The answer of the last server-like request that ended (id 0 and no text before any);
  // false while shutting down.
  bool copyLastJsonAnswer(VXJsonAnswer& answer);

  // Signalling

  void onRouteComputed(const std::shared_ptr<CRoute>& route) override;
  void signalRoute(const std::shared_ptr<CRoute>& route) override;

  // Tile waits and corridor (run on the routing thread, without the manager's mutex)

  // Road tiles of the routing layer, or terrain tiles of the elevation data.
  enum class TileKind { kRoad = 0, kTerrain = 1 };

  // Asks for the route's missing corridor pages, most important first, and, when its input
  // asks to wait for them, waits until they are all on the device or the wait is stopped.
  void downloadRouteCorridor(const std::shared_ptr<CRoute>& route);
  // Adds the tiles of the list missing on the device to the set; true when the set grew.
  bool collectMissingTiles(const std::vector<uint32_t>& tileIds, TileKind kind,
                           std::unordered_set<int32_t>& missing);
  // Asks for the tiles missing on the device while online, from priority 249 down to the
  // floor; true when at least one was asked for.
  bool downloadTiles(const std::vector<int32_t>& tileIds, TileKind kind, int32_t priorityFloor);
  bool downloadTiles(const std::unordered_set<int32_t>& tileIds, TileKind kind,
                     int32_t priorityFloor);
  // Waits until every tile of the list is on the device: 0, or the stop code when the
  // manager goes offline (37), the internet is off (38) or the computation is cancelled (8).
  // `countWait` lets a long wait send the computation-hanging notices.
  int32_t waitForTilesDownload(const std::vector<int32_t>& tileIds, TileKind kind, bool countWait);
  int32_t waitForTilesDownload(const std::unordered_set<int32_t>& tileIds, TileKind kind,
                               bool countWait);
  // One step of a tile wait under the manager's mutex: sleeps until a tile arrives or the
  // step ends; a step in which none arrived adds to the notices' wait when `counted`.
  void waitOneTileStep(std::unique_lock<std::mutex>& lock, routing_tiles::HangingNotices& notices,
                       bool counted);

  // Tracks (run on the routing thread, without the manager's mutex)

  // The route along the input's track into the route of the handle, piece by piece; a later
  // piece's route is a new route object in the handle and in `routes`.
  void computeRouteOnTrack(SRouteManagerInput& input, std::shared_ptr<CRoute>& route,
                           std::vector<std::shared_ptr<CRoute>>& routes);
  // Matches the input's piece of track and appends its elements; false when it cannot.
  bool matchTrackPiece(SRouteManagerInput& input);

  // Routing thread

  // Hands the route's box to the route box sink when the route is shown and usable, and asks
  // for a frame; nothing for a route the host does not show. The caller holds the mutex.
  void fitViewToRoute(const std::shared_ptr<CRoute>& route);

  // Publishes a finished route computation (the routing thread's last step, open to tests
  // with routes of a known shape): the route state and running bits, the matcher's traffic
  // update when the reference route was re-timed, the reports of the route and the current
  // route, and the all-routes-completed callback.
  void publishComputation(const std::shared_ptr<CRoute>& route, const SRouteManagerInput& input,
                          bool trafficCheckPassed, bool alongTrack);
  // A finished route built elsewhere (tests and tools with routes of a known shape) becomes the
  // last computation's only route and is published as above; a computation the routing
  // thread holds meanwhile still publishes its own route when it ends.
  void publishRoute(const std::shared_ptr<CRoute>& route, const SRouteManagerInput& input);

  // The reachable area exposed to clients; null after a cancel.
  std::shared_ptr<CDriveHull> exposedDriveHull();

  // Test hook: once armed, the routing thread stops at the start of its next computation
  // (the command taken, the manager's mutex free) until the latch is released or the
  // manager shuts down. A released latch is disarmed.
  void armComputationLatch();
  // Whether a computation waits at the armed latch within the time.
  bool waitAtComputationLatch(std::chrono::milliseconds timeout);
  void releaseComputationLatch();
  // Test hook: the solver's progress value, which decides whether an unfinished route from
  // the route server may be read.
  void setSolverProgressForTesting(float metres) { solver_.progress.store(metres); }

 private:
  // Signalling

  // The final handling of a finished route: its api code by its status, the view's route
  // box, the report. True when clients had been told already or are told now.
  bool onRouteFinished(const std::shared_ptr<CRoute>& route);
  // The route-complete report, at most once of each kind (final 1, start navigation 0).
  void signalClients(const std::shared_ptr<CRoute>& route, int32_t finalNotification);
  // exposeRoute for the route's place in routes_, when it has one; the caller holds the
  // mutex.
  void exposeListedRoute(const std::shared_ptr<CRoute>& route);
  // The route's box to the sink, when there is one; the caller holds the mutex.
  void showRouteBox(const CRoute& route);

  // Routing thread

  // Runs the routing thread's loop on a thread of its own with an 8 MiB stack.
  class RoutingThread : public RunInThread {
   public:
    explicit RoutingThread(RouteManager& manager) : manager_(manager) {}
    ~RoutingThread() override { join(); }

   protected:
    void run() override { manager_.runRoutingThread(); }

   private:
    RouteManager& manager_;
  };

  // What the routing thread keeps from one pass to the next.
  struct RoutingThreadState {
    SRouteManagerInput workInput;
    SRouteManagerInput retryInput;
    // The output whose missing tiles a tile retry waits for.
    std::shared_ptr<CRouterOutput> retryOutput;
    int retryKind = 0;
    // The request a tile retry posted again. Its repeat is not retried in turn: a tile the
    // device holds but cannot read would otherwise have the area computed without end.
    std::optional<int32_t> repeatedRequest;
    bool relaunchCorridor = false;
    bool releaseNeeded = false;
    bool trafficCheckPassed = false;
    bool reroutingNotifiable = true;
  };

  // The loop: one posted command per pass until shutdown.
  void runRoutingThread();
  void runPass(std::unique_lock<std::mutex>& lock, RoutingThreadState& state);
  // The posted action bits become the running ones.
  void mergePostedFlags();
  // The test hook's stop; called without the manager's mutex.
  void holdAtComputationLatch();
  // The kinds of a pass; each is entered and left with the manager's mutex held.
  void retryAfterTiles(std::unique_lock<std::mutex>& lock, RoutingThreadState& state);
  void computeRoutes(std::unique_lock<std::mutex>& lock, RoutingThreadState& state, int kind);
  void loadRouteFromCache(std::unique_lock<std::mutex>& lock);
  void computeDriveHull(std::unique_lock<std::mutex>& lock, RoutingThreadState& state);
  void answerServerRequest(std::unique_lock<std::mutex>& lock);
  // The exposed reachable area goes and the last one counts as cancelled. The caller holds
  // the mutex.
  void cancelDriveHull();
  // After a map change the solver lets go of the routing map unless a computation runs. The
  // caller holds the mutex.
  void freeSolverAfterMapChange();
  // Withdraws routing's tile downloads.
  void releaseRoutingDownloads();
  // The road (and terrain) tiles that drawing a route server's area needs and the device
  // lacks become the area's missing tiles.
  void listTilesForDrawing(CDriveHull& area, bool withTerrain);

  // On-board modes (run on the routing thread, without the manager's mutex)

  // The temporary root of the input's routes: routeTempFolder_ when it asks for folders.
  std::string routeFolderRoot(const SRouteSolverInput& input) const;
  void logCalculationInfo(const SRouteSolverInput& input);
  // The route on board into the route of the handle (a new one appended to `routes` when
  // the handle is empty).
  RouteStatus computeOnboard(const SRouteSolverInput& input, std::shared_ptr<CRoute>& route,
                             std::vector<std::shared_ptr<CRoute>>& routes);
  // Computes (unless `computed`), exposes and reports the route, then its alternatives.
  void finishOnboardComputation(const SRouteSolverInput& input, std::shared_ptr<CRoute>& route,
                                std::vector<std::shared_ptr<CRoute>>& routes, bool computed);
  void computeOnline(const SRouteSolverInput& input, std::shared_ptr<CRoute>& route,
                     std::vector<std::shared_ptr<CRoute>>& routes);
  void computeHybrid(const SRouteSolverInput& input, std::shared_ptr<CRoute>& route,
                     std::vector<std::shared_ptr<CRoute>>& routes);

  // Online modes (run on the routing thread, without the manager's mutex)

  // Asks the route server for the input's routes, re-arming the internet flag first: the
  // api code (600, 909 offline, 910 internet off, or the server's or the reader's).
  int32_t requestServerRoutes(const SRouteSolverInput& input,
                              std::vector<ServerRouteResult>& results, bool singleAttempt);
  // The server's routes become the route of the handle and, after it, alternatives appended
  // to `routes`, each reported once built (after its corridor when the input waits for it).
  void takeServerRoutes(std::vector<ServerRouteResult>& results, const SRouteSolverInput& input,
                        const std::shared_ptr<CRoute>& route,
                        std::vector<std::shared_ptr<CRoute>>& routes);

  // Page by page (run on the routing thread, without the manager's mutex)

  // Builds the route from one route of a server answer: from its totals alone when the
  // input wants no geometry, else rebuilt inside the answer's road pages as they arrive.
  // True when the route is complete with status 0.
  bool computePageByPage(const ServerRouteResult& answer, const SRouteSolverInput& input,
                         const std::shared_ptr<CRoute>& route);
  // Asks for the corridor pages of every route of the list that wants its corridor,
  // without waiting for them.
  void downloadCorridor(const std::vector<std::shared_ptr<CRoute>>& routes);
  // Asks once for each road page, cross page and terrain tile of the answer that the device
  // lacks, in route order.
  void requestAnswerPages(const ServerRouteResult& answer);
  // The page loop of computePageByPage once the solver is prepared: each page rebuilt when
  // it and its cross pages are here, the route shown and reported early as it grows.
  bool rebuildPages(const ServerRouteResult& answer, const std::shared_ptr<CRoute>& route);

  // Reachable areas (run on the routing thread, without the manager's mutex)

  // The area on board: the solver's status, also stored in the area.
  RouteStatus computeDriveHullOnboard(const SRouteSolverInput& input,
                                      const std::shared_ptr<CDriveHull>& area);
  // The area from the route server: its api code (600 success).
  int32_t computeDriveHullOnline(const SRouteSolverInput& input,
                                 const std::shared_ptr<CDriveHull>& area);

  // The latch of the test hook, with a mutex of its own.
  std::mutex latchMutex_;
  std::condition_variable latchChanged_;
  bool latchArmed_ = false;
  bool latchHolding_ = false;

  // Construction, fields, lookups and queries

  // A route may be read: finished, or a route server's route far enough along.
  bool isUsable(const std::shared_ptr<CRoute>& route) const;
  // findRoute with the mutex held.
  int32_t findRouteLocked(int32_t uniqueId, std::shared_ptr<CRoute>& route) const;
  // findSucceededRoute with the mutex held.
  int32_t findSucceededRouteLocked(int32_t uniqueId, std::shared_ptr<CRoute>& route) const;
  // Route i of `routes_` becomes exposed (and current when it is the main route or the
  // computation modified the current route). The caller holds the mutex.
  void exposeRoute(std::size_t index);
  // The index of the item of `route` the position lies on, -1 when unknown; `scan` looks
  // along the items also when the host does not navigate. The caller holds the mutex.
  int32_t findRouteItemIndex(float longitude, float latitude, const SegmentForMatching& segment,
                             const std::shared_ptr<CRoute>& route, bool scan = false) const;
  // Frees the solver's caches unless a computation runs; the caller holds the mutex.
  bool freeMemory();

  // Flat interface

  // How many exposed routes the queries see: all but an unfinished last one that is not
  // usable. The caller holds the mutex.
  std::size_t queryableRouteCount() const;
  // The queryable exposed route with the id, null when none; the caller holds the mutex.
  std::shared_ptr<CRoute> queryableRouteWithId(int32_t uniqueId) const;

  // Commands

  // Clears the solver's keep-running flag when a computation runs.
  void cancelRunningComputation();
  // The priority rule of the commands that change the current route; on acceptance the
  // pending input continues the current route from the position and `itemIndex` is the
  // current route's current item (-1 when unknown). The caller holds the mutex.
  bool acceptCommand(float longitude, float latitude, const SegmentForMatching& segment,
                     int32_t& itemIndex, uint32_t actionBit, int32_t actionNumber);
  // The input becomes the pending command's, numbered by the manager's own count.
  void takeInput(const SRouteManagerInput& input);

  // Tile waits and corridor

  // Whether the tile of the key (tile id << 2 | tile kind) is in an installed package or
  // in the disk cache.
  bool tileOnDevice(uint32_t key) const;
  // The routing thread's lists of cleared routes; relaunch when the current route's
  // corridor must be downloaded again. The caller holds the mutex.
  void resetRoutes(bool& relaunch);
  // The tile downloader tells the manager of every finished download that asked for it,
  // from construction until shutdown, which clears the hook before the thread is joined.
  void subscribeToTileDownloads();
  void unsubscribeFromTileDownloads();
  // A tile arrived: a wait for tiles looks again.
  void onTileDownloaded();
  // What the downloader's hook reaches; null once the manager unsubscribed.
  struct TileNotification {
    std::mutex mutex;
    RouteManager* manager = nullptr;
  };
  const std::shared_ptr<TileNotification> tileNotification_ = std::make_shared<TileNotification>();

  std::string routingFolder_;
  std::string routingConfigFileName_;
  int32_t routeQuality_ = 1;
  IRouteReceiver* matcher_ = nullptr;
  // Under mutex_ unless said otherwise (ManagerFlags bits for both words).
  uint32_t runningFlags_ = 0;
  uint32_t pendingFlags_ = 0;
  // Cleared by the host's thread, read without the mutex by the route server's GET.
  std::atomic<bool> internetAvailable_{true};
  bool tileDownloadPending_ = false;
  std::mutex mutex_;
  int32_t routeState_ = kRouteStateNone;
  bool waitingForTiles_ = false;
  int32_t pendingKind_ = 0;
  bool computing_ = false;
  // Also read by the alternative-route computation, without the mutex.
  std::atomic<bool> cancelRequested_{false};
  bool shuttingDown_ = false;
  SRouteManagerInput pendingInput_;
  int32_t cachedRouteId_ = -1;
  // The route of the computation in progress.
  std::shared_ptr<CRoute> computedRoute_;
  // The latest computation's routes: the main route, then its alternatives.
  std::vector<std::shared_ptr<CRoute>> routes_;
  // Stands for no route: cancelled, already reported.
  std::shared_ptr<CRoute> emptyRoute_;
  std::shared_ptr<CRoute> currentRoute_;
  // What every query reads.
  std::vector<std::shared_ptr<CRoute>> exposedRoutes_;
  std::unordered_map<int32_t, std::shared_ptr<CRoute>> routeCache_;
  std::shared_ptr<CDriveHull> exposedDriveHull_;
  std::shared_ptr<CDriveHull> lastDriveHull_;
  MapAccess* mapAccess_;
  // Cleared (keepRunning) to stop a computation.
  RouteSolver solver_;
  std::shared_ptr<IGpxProcessor> gpxProcessor_;
  // Who asked for the last rerouting.
  IRouteReceiver* rerouteRequester_ = nullptr;
  ElevationManager* elevationManager_ = nullptr;
  std::string routeServerUrl_;
  std::string routeServerName_;
  std::string routeServerVersion_ = "1.0";
  // Answers server-like requests on solver_.
  ServerLikeRequestHandler serverLikeHandler_{solver_};
  // The posted server-like request, and the one the routing thread answers.
  std::string serverRequestText_;
  std::string activeServerRequestText_;
  // The answer being built, routing thread only; then the last one, read by the host.
  std::shared_ptr<VXJsonAnswer> answerInProgress_;
  std::shared_ptr<VXJsonAnswer> lastJsonAnswer_ = std::make_shared<VXJsonAnswer>();
  // The last route server answer, routing thread only.
  Json::Value serverAnswerRoot_;
  // With a trailing '/'.
  std::string routeTempFolder_;
  // Under mutex_.
  RouteBoxSink routeBoxSink_;
  // The routing thread waits on it with mutex_ while it has nothing to do or waits for tiles.
  std::condition_variable wakeUp_;
  RoutingThread routingThread_{*this};
};
