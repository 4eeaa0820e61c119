// A route server's route built on the device: finished from the answer's totals, or rebuilt
// inside the road pages the answer names as they arrive; and the corridors of a
// computation's routes.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <vector>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/downloads/TileDownloadRequests.h"
#include "shared/vxcc/data/downloads/TileDownloader.h"
#include "shared/vxcc/data/elevation/ElevationManager.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"
#include "shared/vxcc/router/manager/RoutingTileRequests.h"
#include "shared/vxcc/router/route/ComputeFlags.h"
#include "shared/vxcc/router/vocabulary/RouteStatus.h"

using namespace routing_tiles;

namespace {

// Compute flags a route finished from the answer's totals may carry: corridor, Mercator
// points, countries, advice and incidents, but no geometry, pages or route items.
constexpr int32_t kAnswerOnlyFlags = 0xD60;
// A route rebuilt page by page is exposed once this long, and reported before it is
// complete once this long; a redraw follows every further stretch of this length.
constexpr float kExposeLength = 5000.0f;
// This is the same progress above which isUsable accepts an in-progress server route.
constexpr float kEarlyReportLength = RouteManager::kUsableServerProgress;
constexpr float kRedrawStretch = 5000.0f;
// The meta-file wait wakes at least once per step to recheck online mode and the keep-running
// flag.
constexpr auto kMetaWaitStep = std::chrono::seconds(1);

// Any pages, corridor pages, segment penalties or route pieces tie the answer to the server's map
// version. An answer with none of these is usable whatever version the device holds.
bool answerHoldsMapData(const ServerRouteResult& answer) {
  return !answer.pages.empty() || !answer.corridorPages.empty() ||
         !answer.segmentPenalties.empty() || !answer.routePieces.empty();
}

// The route's write lock is held only for the status change.
void setRouteStatus(CRoute& route, RouteStatus status) {
  std::unique_lock writing(route.lock);
  route.setStatus(status);
}

// The answer's totals; the time without traffic only when the answer has one or the route
// none yet.
void takeTotals(const ServerRouteResult& answer, CRoute& route) {
  route.routeLength = answer.routeLength;
  route.duration = answer.duration;
  // Example: route 0 and answer 0 keep 0; route 600 and answer 0 keep 600; answer 720 gives 720
  // whatever the route held.
  if (route.durationNoTraffic == 0.0f || answer.durationNoTraffic > 0.0f) {
    route.durationNoTraffic = answer.durationNoTraffic;
  }
}

// Why a page-by-page computation or a wait stops, with its status.
struct StopReason {
  const char* text;
  RouteStatus status;
};

// Offline mode takes precedence over a lost connection, and a lost connection over cancellation;
// cancellation is the fallback when the app is online and has internet.
StopReason stopReason(bool isOnline, bool internet) {
  if (!isOnline) {
    return {"App is in offline mode:", eAPP_IS_OFFLINE};
  }
  if (!internet) {
    return {"Internet was turned off", eINTERNET_IS_TURNED_OFF};
  }
  return {"Route was canceled:", eCOMPUTATION_CANCELED};
}

}  // namespace

// Returns true only when the route ends in success. An answer holding map data for another map
// version is rejected at once. The route is then reset and filled with the answer's totals,
// summary, advice and incidents. Flags within kAnswerOnlyFlags finish the route from the answer
// alone. Otherwise the answer's pages are requested, the solver is prepared, and rebuildPages does
// the rest.
bool RouteManager::computePageByPage(const ServerRouteResult& answer,
                                     const SRouteSolverInput& input,
                                     const std::shared_ptr<CRoute>& route) {
  const uint32_t deviceVersion = mapAccess_ != nullptr ? mapAccess_->currentVersion() : 0;
  // An answer map version of 0 skips the check. Example: device version 7 and an answer of version
  // 8 with pages gives eINCOMPATIBLE_SERVER_MAPS.
  if (answer.mapVersion != 0 && static_cast<uint32_t>(answer.mapVersion) != deviceVersion &&
      answerHoldsMapData(answer)) {
    setRouteStatus(*route, eINCOMPATIBLE_SERVER_MAPS);
    return false;
  }
  {
    std::lock_guard guard(mutex_);
    route->reset(1);
    setRouteStatus(*route, eUNDEFINED_STATUS);
  }
  {
    std::unique_lock writing(route->lock);
    takeTotals(answer, *route);
    route->hasTolls = answer.hasTolls;
    route->hasHighWays = answer.hasHighWays;
    route->hasFerries = answer.hasFerries;
    if ((input.computeFlags & kComputeCountries) != 0) {
      route->contentFlags |= CRoute::kCountriesContent;
      route->countryCodes = answer.countryCodes;
    }
    if (answer.mercBBox.valid()) {
      route->mercBBox = answer.mercBBox;
    }
    route->viaInfo = answer.viaInfo;
    // Advice and incidents are recorded as content whatever the input asked for.
    route->contentFlags |= kComputeAdvice;
    route->advisorJson = answer.advisor;
    route->summaryComplete = 1;
    route->summary = answer.summary;
    route->contentFlags |= kComputeIncidents;
    route->incidentsJson = answer.incidents;
  }

  // Example: when every bit the input sets lies inside the mask, the route is finished here. A
  // single bit outside it sends the computation page by page.
  if ((input.computeFlags & ~kAnswerOnlyFlags) == 0) {
    route->setInput(input);
    std::unique_lock writing(route->lock);
    route->contentFlags = static_cast<uint32_t>(input.computeFlags);
    route->source = CRouterOutput::kSourceServer;
    if ((input.computeFlags & kComputeCorridor) != 0) {
      route->corridorPages.assign(answer.corridorPages.begin(), answer.corridorPages.end());
    }
    if (!answer.mercatorPoints.empty()) {
      route->mercatorPoints = answer.mercatorPoints;
      route->contentFlags |= CRoute::kMercatorPointsContent;
      // Without a valid box from the answer, the box is built from the values taken as (x, y)
      // pairs; an odd trailing value is ignored. For instance, 5 values give 2 points.
      if (!answer.mercBBox.valid()) {
        BBox2<MercatorPosition> box;
        for (std::size_t i = 0; i + 1 < answer.mercatorPoints.size(); i += 2) {
          box.add(MercatorPosition(answer.mercatorPoints[i], answer.mercatorPoints[i + 1]));
        }
        route->mercBBox = box;
      }
    }
    route->setStatus(eSUCCESS);
    route->mapVersion = answer.mapVersion;
    return true;
  }
  // Page-by-page rebuilding needs the answer's road pages; without any, the route fails as a
  // computation error.
  if (answer.pages.empty()) {
    setRouteStatus(*route, eCOMPUTATION_ERROR);
    return false;
  }

  requestAnswerPages(answer);

  RouteStatus prepared = solver_.prepareOnlineComputation(answer, input, *route);
  // A missing world tile or missing attributes are waited for. Each second the code rechecks
  // online mode and the keep-running flag, then retries the preparation. Any other failure ends
  // the computation with that status and releases the routing downloads.
  while (prepared == eNO_TILE_IN_THE_WORLD || prepared == eNO_ATTRIBUTES_IN_THE_MAP) {
    engineLog(EngineLogModule::Router, "Waiting for meta files...");
    {
      std::unique_lock lock(mutex_);
      wakeUp_.wait_for(lock, kMetaWaitStep);
    }
    if (!online() || !solver_.keepRunning.load()) {
      setRouteStatus(*route, online() ? eCOMPUTATION_CANCELED : eAPP_IS_OFFLINE);
      releaseRoutingDownloads();
      return false;
    }
    prepared = solver_.prepareOnlineComputation(answer, input, *route);
  }
  if (prepared != eSUCCESS) {
    setRouteStatus(*route, prepared);
    releaseRoutingDownloads();
    return false;
  }
  return rebuildPages(answer, route);
}

// Each road page, cross page and terrain tile is requested at most once, and pages already on the
// device are skipped. The priority starts at kPagePriorityStart and drops by one per road request
// until kPagePriorityFloor. For instance, a start of 10 and a floor of 8 give 10, 9, 8, 8, so
// pages earlier in route order get larger values.
void RouteManager::requestAnswerPages(const ServerRouteResult& answer) {
  if (mapAccess_ == nullptr) {
    return;
  }
  engineLog(EngineLogModule::Router, "Ask the download of the needed pages...");
  // The pages go in route order: the queue is not sorted again after each of them.
  tessara::HTTP::HttpManager::setSortByPriority(false);
  const uint32_t version = mapAccess_->currentVersion();
  TileDownloader& downloader = mapAccess_->tileDownloader();
  ElevationManager& elevation = mapAccess_->elevationManager();
  int32_t priority = kPagePriorityStart;
  const auto lowerPriority = [&priority] {
    if (priority > kPagePriorityFloor) {
      --priority;
    }
  };
  std::set<int32_t> askedPages;
  std::set<int32_t> askedTerrain;
  const auto askPage = [&](int32_t id) {
    // The id is recorded before the on-device check, so a page already on the device is not
    // checked again.
    if (!askedPages.insert(id).second || tileOnDevice(roadKey(id))) {
      return;
    }
    downloadTile(downloader, version, roadKey(id), kNotify, kRoutingComponent, priority);
    lowerPriority();
  };
  for (const RoadPage& page : answer.pages) {
    askPage(page.page);
    for (const int32_t crossPage : page.crossPages) {
      askPage(crossPage);
    }
    for (const int32_t terrain : page.terrain) {
      // A terrain tile lowers the priority only when requestTile returns false.
      if (askedTerrain.insert(terrain).second &&
          !elevation.requestTile(static_cast<uint32_t>(terrain), kRoutingComponent, priority)) {
        lowerPriority();
      }
    }
  }
  // Sorting is switched back on only after the last request.
  tessara::HTTP::HttpManager::setSortByPriority(true);
}

// Each pass reads the rebuilt length, handles exposure, early report and redraw, then checks page
// i. A ready page is computed and i advances; a missing page is waited for under the mutex. The
// stop conditions are checked after every pass. The loop ends on the last page or a failed step,
// and the route's status then decides the result.
bool RouteManager::rebuildPages(const ServerRouteResult& answer,
                                const std::shared_ptr<CRoute>& route) {
  engineLog(EngineLogModule::Router, "Compute page by page. Only the waiting is logged...");
  // The progress a computation before this one left must not show or report this route
  // before its first page is rebuilt.
  solver_.progress.store(0.0f);
  const std::size_t pageCount = answer.pages.size();
  const bool alternative = route->input.continueWord == ContinueWord::kAlternative;
  bool signalled = false;
  bool firstExposed = false;
  bool outOfMemory = false;
  float redrawnAt = 0.0f;
  HangingNotices notices;
  std::size_t i = 0;
  for (;;) {
    const float length = solver_.progress.load();
    engineLog(EngineLogModule::Router, "Calculated length=%.1f", static_cast<double>(length));

    // The first pass beyond kExposeLength exposes the route and sets success once. Up to
    // kEarlyReportLength the route is only marked exposed, so later passes re-enter this block
    // until the length passes that threshold. An alternative is never reported early; any other
    // route gets fresh totals and onRouteComputed.
    if (!signalled && length > kExposeLength) {
      if (!firstExposed) {
        std::lock_guard guard(mutex_);
        exposeListedRoute(route);
        setRouteStatus(*route, eSUCCESS);
      }
      if (length <= kEarlyReportLength) {
        firstExposed = true;
      } else if (alternative) {
        firstExposed = signalled = true;
      } else {
        engineLog(EngineLogModule::Router, "Signal the first %f km of the long route",
                  static_cast<double>(length / 1000.0f));
        {
          std::unique_lock writing(route->lock);
          takeTotals(answer, *route);
          route->setStatus(eSUCCESS);
        }
        onRouteComputed(route);
        redrawnAt = length;
        firstExposed = signalled = true;
      }
    }
    // Example: after a redraw at 6000, the next redraw comes once the length passes 11000.
    if (length - redrawnAt > kRedrawStretch) {
      engineLog(EngineLogModule::Router, "Render event after %f km of the long route",
                static_cast<double>(length / 1000.0f));
      std::lock_guard guard(mutex_);
      fitViewToRoute(route);
      redrawnAt = length;
    }

    const RoadPage& page = answer.pages[i];
    // The first check runs without the mutex; only a page that is not ready is checked again under
    // it before waiting.
    RouteStatus check = solver_.checkOnlinePages(page);
    bool pageReady = check == eSUCCESS;
    if (check == eNOT_ENOUGH_MEMORY) {
      outOfMemory = true;
    } else if (check != eSUCCESS) {
      std::unique_lock lock(mutex_);
      // Looked at again under the mutex: a page that arrives from here on wakes the wait.
      check = solver_.checkOnlinePages(page);
      if (check == eNOT_ENOUGH_MEMORY) {
        outOfMemory = true;
      } else if (check != eSUCCESS) {
        engineLog(EngineLogModule::Router,
                  "Waiting for route page %d and/or some of its cross pages", page.page);
        // Before sleeping, the part rebuilt since the last redraw is shown, but only once the
        // route has been exposed.
        if (length > redrawnAt && firstExposed) {
          engineLog(EngineLogModule::Router,
                    "Render before sleeping, up to %f km of the long route",
                    static_cast<double>(length / 1000.0f));
          fitViewToRoute(route);
          redrawnAt = length;
        }
        waitOneTileStep(lock, notices, true);
      }
      // The mutex is released before the hanging notice is sent.
      lock.unlock();
      if (notices.due()) {
        engineLog(EngineLogModule::Router,
                  "Waiting for tiles: total wait this time %f seconds. Send "
                  "onlineRouteComputationHanging()",
                  static_cast<double>(notices.waited));
        sendHangingNotice(static_cast<int32_t>(notices.waited));
      }
    }

    // A page that is not ready leaves i unchanged, so the same page is checked on the next pass.
    // Only page 0 is computed with the first flag, and only the final page with the last flag.
    if (pageReady) {
      const bool last = i + 1 == pageCount;
      const RouteStatus step = solver_.computePage(page, i == 0, last, *route);
      if (last || step != eSUCCESS) {
        break;
      }
      ++i;
    }

    const bool isOnline = online();
    const bool internet = internetAvailable_.load();
    // These conditions are checked on every pass, including after a computed page. Out of memory
    // takes precedence; then stopReason picks between offline, no internet and cancelled. The
    // route is reset with 0 and given the reason's status.
    if (outOfMemory || !isOnline || !internet || !solver_.keepRunning.load()) {
      const StopReason reason =
          outOfMemory ? StopReason{"Route failed: not enough memory", eNOT_ENOUGH_MEMORY}
                      : stopReason(isOnline, internet);
      engineLog(EngineLogModule::Router, "%s finish page by page routing.", reason.text);
      {
        std::lock_guard guard(mutex_);
        route->reset(0);
        setRouteStatus(*route, reason.status);
      }
      releaseRoutingDownloads();
      return false;
    }
  }
  // After the loop, the result is whatever status the solver's last step left on the route.
  const bool succeeded = route->status == eSUCCESS;
  engineLog(EngineLogModule::Router, "Page by page routing %s",
            succeeded ? "succeeded." : "failed.");
  return succeeded;
}

// Corridor pages are first gathered from every route that has both the corridor switch and the
// corridor flag set. Each key is kept once, skipping pages on the device, with priorities falling
// to kCorridorPriorityFloor. They are then downloaded in key order, which std::map gives, not in
// route order. Before each download, online mode and the keep-running flag are checked; a stop
// releases the routing downloads.
void RouteManager::downloadCorridor(const std::vector<std::shared_ptr<CRoute>>& routes) {
  if (routes.empty() || mapAccess_ == nullptr || !online()) {
    return;
  }
  // Each page once over all routes, with the priority of its first request.
  std::map<int32_t, int32_t> priorities;
  int32_t priority = kTilePriorityStart;
  for (const std::shared_ptr<CRoute>& route : routes) {
    // Each route's read lock covers the reading of its input and corridor pages.
    std::shared_lock reading(route->lock);
    const SRouteSolverInput& input = route->input;
    if (!input.requestSwitches[kCorridorSwitch] || (input.computeFlags & kComputeCorridor) == 0 ||
        route->corridorPages.empty()) {
      continue;
    }
    engineLog(EngineLogModule::Router, "Download the corridor");
    for (const int32_t key : route->corridorPages) {
      if (priorities.count(key) != 0 || tileOnDevice(static_cast<uint32_t>(key))) {
        continue;
      }
      priorities.emplace(key, priority);
      if (priority > kCorridorPriorityFloor) {
        --priority;
      }
    }
  }
  const uint32_t version = mapAccess_->currentVersion();
  for (const auto& [key, keyPriority] : priorities) {
    const bool isOnline = online();
    if (!isOnline || !solver_.keepRunning.load()) {
      engineLog(EngineLogModule::Router, "%s stop waiting for corridor pages.",
                isOnline ? "Route was canceled:" : "App is in offline mode:");
      releaseRoutingDownloads();
      return;
    }
    // The page is checked again, since it may have arrived while earlier keys were being
    // requested.
    if (!tileOnDevice(static_cast<uint32_t>(key))) {
      downloadTile(mapAccess_->tileDownloader(), version, static_cast<uint32_t>(key), kNotify,
                   kRoutingComponent, keyPriority);
    }
  }
}
