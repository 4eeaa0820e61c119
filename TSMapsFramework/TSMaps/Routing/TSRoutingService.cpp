/*
 * Bridges the kit's routing API to the engine's C-style functions and back. sharedInstance()
 * builds the one service and registers static report functions with the engine. Each report looks
 * up the living shared instance through existingService() and hands the event to a notify method.
 * Finished, failed and all-routes events reach the routing delegate on the main queue; the hanging
 * question and the server-like answer reach it directly on the reporting thread. Requests such as
 * calculateRoute only configure the engine and return, so their results arrive only through these
 * reports, and delegates are read under memberMutex_ but called with no lock held.
 */
#include "TSMapsFramework/TSMaps/Routing/TSRoutingService.h"

#include <algorithm>
#include <utility>

#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/Common/route/TSRouteInformation.h"
#include "TSMapsFramework/TSMaps/Common/route/TSRouteSettings.h"
#include "TSMapsFramework/TSMaps/Routing/TSRouteRequestOptions.h"
#include "TSMapsFramework/TSMaps/Routing/TSRoutingDelegate.h"
#include "TSMapsFramework/TSMaps/Routing/speech/TSAdvisorSettings.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "TSMapsFramework/TSMaps/View/TSMapViewManager.h"
#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"
#include "platform/runloop/Dispatch.h"
#include "shared/vxcc/interface/engine/VXCallbackInterface.h"
#include "shared/vxcc/interface/engine/VXMemoryInterface.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteQueryInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteRequestInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteViewInterface.h"
#include "shared/vxcc/interface/navigation/VXTrafficInterface.h"

namespace {

// The engine's answer of a computed route, and of one dropped without a report.
constexpr int kRouteStatusSuccess = 600;
constexpr int kRouteStatusSilent = 907;
// The device class on which memory is cleared before each route.
constexpr int kLowestRouteQuality = 3;
// The engine's route-info mode for which a finished route is redrawn in pedestrian style before
// the delegate hears of it.
constexpr int kPedestrianRouteMode = 3;

// A function-local static is built on first use, so sharedInstance() and the static reports can
// reach it regardless of static initialisation order.
std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

// The registry's strong reference to the service, read and written only under sharedMutex().
std::shared_ptr<TSRoutingService>& sharedService() {
  static std::shared_ptr<TSRoutingService> service;
  return service;
}

// The shared service if one lives: engine reports after a release for testing reach none.
std::shared_ptr<TSRoutingService> existingService() {
  // Returns a copy taken under the lock, so the caller keeps the service alive while forwarding a
  // report even if the instance is released meanwhile.
  std::lock_guard lock(sharedMutex());
  return sharedService();
}

}  // namespace

// The first caller creates and stores the instance under the lock. Any later caller gets the
// stored one and skips the advisor setup and report registration.
std::shared_ptr<TSRoutingService> TSRoutingService::sharedInstance() {
  std::shared_ptr<TSRoutingService> service;
  {
    std::lock_guard lock(sharedMutex());
    if (sharedService() != nullptr) {
      return sharedService();
    }
    // std::make_shared cannot reach the private constructor, hence the explicit new.
    service = std::shared_ptr<TSRoutingService>(new TSRoutingService());
    sharedService() = service;
  }
  // Outside the lock: configuring the advisor logs, and the reports read the shared instance.
  service->setAdvisorConfigurationSettings(TSAdvisorSettings::advisorSettings());
  // These registrations happen once per created instance, so a new instance made after a release
  // for testing registers them again.
  VX_SetRouteCompleteCallback(&TSRoutingService::routeCompleteReport);
  VX_SetAllRoutesCompletedCallback(&TSRoutingService::allRoutesCompletedReport);
  VX_SetOnlineRouteComputationHangingCallback(&TSRoutingService::routeComputationHangingReport);
  return service;
}

void TSRoutingService::releaseSharedInstanceForTesting() {
  // released is declared before the lock, so it is destroyed after the lock is released. The
  // service's destructor therefore never runs under sharedMutex(), and holders of older copies
  // keep that instance alive.
  std::shared_ptr<TSRoutingService> released;
  std::lock_guard lock(sharedMutex());
  released = std::move(sharedService());
}

TSRoutingService::TSRoutingService() = default;
TSRoutingService::~TSRoutingService() = default;

std::shared_ptr<TSRoutingDelegate> TSRoutingService::routingDelegate() const {
  std::lock_guard lock(memberMutex_);
  // lock() turns the weak reference into a strong one under memberMutex_. It yields null once the
  // delegate is gone, and callers keep the strong copy for the whole delegate call.
  return routingDelegate_.lock();
}

void TSRoutingService::setRoutingDelegate(std::weak_ptr<TSRoutingDelegate> delegate) {
  std::lock_guard lock(memberMutex_);
  routingDelegate_ = std::move(delegate);
}

std::shared_ptr<TSNavigationDelegate> TSRoutingService::navigationDelegate() const {
  std::lock_guard lock(memberMutex_);
  return navigationDelegate_.lock();
}

void TSRoutingService::setNavigationDelegate(std::weak_ptr<TSNavigationDelegate> delegate) {
  std::lock_guard lock(memberMutex_);
  navigationDelegate_ = std::move(delegate);
}

std::shared_ptr<TSMapView> TSRoutingService::mapView() const {
  // The service keeps no view of its own: each read and write goes to the view manager's routing
  // map view.
  return TSMapViewManager::sharedInstance().routingServiceMapView();
}

void TSRoutingService::setMapView(std::weak_ptr<TSMapView> mapView) {
  TSMapViewManager::sharedInstance().setRoutingServiceMapView(std::move(mapView));
}

std::shared_ptr<TSAdvisorSettings> TSRoutingService::advisorConfigurationSettings() const {
  std::lock_guard lock(memberMutex_);
  return advisorConfigurationSettings_;
}

std::vector<std::shared_ptr<TSVisualAdviceConfiguration>>
TSRoutingService::visualAdviceConfigurations() const {
  std::lock_guard lock(memberMutex_);
  return visualAdviceConfigurations_;
}

std::shared_ptr<TSNavigationStatusUpdater> TSRoutingService::navigationStatusUpdater() const {
  std::lock_guard lock(memberMutex_);
  return navigationStatusUpdater_;
}

uint32_t TSRoutingService::mainRouteId() const {
  // Asked from the engine each time: the current route index mapped to its unique id.
  return static_cast<uint32_t>(VX_GetRouteIdFromIndex(VX_GetCurrentRouteIndex()));
}

void TSRoutingService::setMainRouteId(uint32_t routeId) {
  VX_SetCurrentRouteByUniqueId(static_cast<int>(routeId));
}

void TSRoutingService::calculateRoute(const TSRouteSettings& settings) {
  const std::shared_ptr<TSMapView> view = mapView();
  if (view != nullptr) {
    if (const auto vectorMapView = TSMapViewManager::vectorMapViewForMapView(*view)) {
      vectorMapView->setRouteMode(settings.routeMode());
    }
  }
  // Routes are cleared before any check below, so even a refused request leaves the engine without
  // its old routes.
  VX_ClearRoutes(0);
  if (TSUtils::recommendedRouteQuality() == kLowestRouteQuality) {
    VX_ClearMemory();
  }
  // When no advice-places file exists for the route mode's transport mode, an empty path is passed
  // on.
  const auto advicePlaces = TSUtils::advicePlacesConfigFileForTransportMode(
      TSUtils::transportModeForRouteMode(settings.routeMode()));
  VX_ReloadAdvicePlacesConfigFile(advicePlaces.value_or(std::string()));

  const int routeMode = TSUtils::getVXRouteMode(settings.routeMode());
  const int routeSystem =
      TSUtils::vxRouteSystemForTSRouteConnectionMode(settings.routeConnectionMode());
  // The second argument passes whether a map view is set.
  const VXRouteRequestOptions options = tsRouteRequestOptions(settings, view != nullptr);
  VX_SetTrafficRouting(settings.trafficRoutingMode());

  const std::shared_ptr<TSRoutingDelegate> delegate = routingDelegate();
  // Both refusals below need a delegate that answers respondsTo for DidFailWithErrorCode. Their
  // failure is reported synchronously on the caller's thread, not through the main queue.
  const bool canHearFailure =
      delegate != nullptr && delegate->respondsTo(TSRoutingDelegate::Method::DidFailWithErrorCode);
  if (settings.maximumReturnedRoutes() == 0 && canHearFailure) {
    tsLog(TSLogLevelWarning, "Sending route calculation failed callback.");
    delegate->routingServiceDidFailWithErrorCode(*this, kErrorNoRouteRequested);
    return;
  }
  const auto& viaPoints = settings.viaPoints();
  // Only a present list with a null entry counts as invalid; an absent or empty list passes.
  const bool hasInvalidViaPoint =
      viaPoints.has_value() &&
      std::any_of(viaPoints->begin(), viaPoints->end(),
                  [](const std::shared_ptr<TSViaPoint>& point) { return point == nullptr; });
  if (hasInvalidViaPoint && canHearFailure) {
    tsLog(TSLogLevelWarning, "Sending route calculation failed callback.");
    delegate->routingServiceDidFailWithErrorCode(*this, kErrorInvalidViaPoint);
    return;
  }

  // Unlike a track request, a route request always asks for the route itself.
  const int outputBits = routeOutputForSettings(settings) | kRouteOutputRoute;
  // Stored before the request is sent, so requestElevationData() reflects this latest request
  // while it computes.
  requestElevationData_ = settings.requestExtendedRoutePointsInfo();

  // Longitude precedes latitude for both ends. The call returns without waiting, and the outcome
  // comes back through routeCompleteReport.
  VX_SetRouteLongLat(settings.startCoordinate().longitude, settings.startCoordinate().latitude,
                     settings.destinationCoordinate().longitude,
                     settings.destinationCoordinate().latitude, routeSystem, routeMode, outputBits,
                     true, options);
  tsLog(TSLogLevelDebug, "Calculate route: %s", settings.description().c_str());
}

void TSRoutingService::calculateRouteWithRequest(const std::string& request) {
  // The completion report is registered on every call, just before the request, so it is in place
  // whenever an answer arrives.
  VX_SetServerLikeComputationCompleteCallback(
      &TSRoutingService::serverLikeComputationCompleteReport);
  VX_SetRouteByOnboardRequest(request);
}

void TSRoutingService::sendServerLikeAnswer() {
  // The engine keeps the answer of its last server-like request, which is this one's.
  VXJsonAnswer answer;
  VX_GetOnboardJsonAnswer(answer);
  tsLog(TSLogLevelDebug, "ServerLikeComputationCompleteCallback response:%s", answer.text.c_str());
  const auto delegate = routingDelegate();
  if (delegate != nullptr &&
      delegate->respondsTo(TSRoutingDelegate::Method::DidFinishRouteRequestWithJSONResponse)) {
    delegate->routingServiceDidFinishRouteRequestWithJSONResponse(*this, answer.text);
  }
}

void TSRoutingService::notifyRouteCalculationFinished(int routeId, int distance, int estimatedTime,
                                                      bool corridorDownloaded,
                                                      bool afterRerouting) {
  // The work moves to the main queue. Capturing shared_from_this() keeps the service alive until
  // the block runs, even across a release for testing.
  platform::mainQueue().async([service = shared_from_this(), routeId, distance, estimatedTime,
                               corridorDownloaded, afterRerouting] {
    const auto delegate = service->routingDelegate();
    if (delegate == nullptr ||
        !delegate->respondsTo(TSRoutingDelegate::Method::DidFinishRouteCalculationWithInfo)) {
      tsLog(TSLogLevelWarning,
            "Route calculation finished: no delegate or callback not implemented.");
      return;
    }
    // The delegate is checked first, so no engine queries are made when nobody listens.
    auto information = std::make_shared<TSRouteInformation>();
    information->setRouteID(static_cast<uint32_t>(routeId));
    information->setDistance(distance);
    information->setEstimatedTime(estimatedTime);
    information->setCorridorIsDownloaded(corridorDownloaded);
    information->setCalculatedAfterRerouting(afterRerouting);
    tsLog(TSLogLevelDebug,
          "Sending route calculation finished callback. Distance=%d, Time=%d, "
          "CorridorDownloaded=%d, AfterRerouting=%d",
          distance, estimatedTime, corridorDownloaded ? 1 : 0, afterRerouting ? 1 : 0);

    VXRouteInfo routeInfo;
    // The engine's route info overrides the estimated time from the report. The traffic delay
    // starts at 0 and is changed only for live-traffic routes.
    const int routeStatus = VX_GetRouteInfo(routeId, routeInfo);
    information->setRouteMode(
        static_cast<TSRouteMode>(TSUtils::tsRouteModeFrom(routeInfo.routeMode)));
    information->setContainsHighways(routeInfo.hasHighways);
    information->setContainsTollRoads(routeInfo.hasTolls);
    information->setContainsFerryLines(routeInfo.hasFerries);
    information->setEstimatedTime(routeInfo.estimatedTime);
    information->setTrafficDelay(0);
    information->setViaPointsOnRoute(TSUtils::viaPointList(routeInfo.viaPoints));
    if (routeInfo.usesLiveTraffic) {
      information->setCalculatedWithTraffic(true);
      // Example: 1500 s with traffic and 1200 s without give a delay of 300 s.
      information->setTrafficDelay(routeInfo.estimatedTime - routeInfo.timeWithoutTraffic);
      information->setIncidentsOnRoute(
          service->trafficIncidentsOnRouteWithID(static_cast<uint32_t>(routeId)));
    }
    tsLog(TSLogLevelDebug, "notifyRouteCalculationFinishedWithID route status = %d", routeStatus);
    if (routeInfo.routeMode == kPedestrianRouteMode) {
      service->changeRouteRendering(static_cast<uint32_t>(routeId), true);
    }
    std::vector<std::string> summary;
    bool complete = false;
    VX_GetRouteSummary(routeId, summary, complete);
    information->setRouteSummary(std::move(summary));
    delegate->routingServiceDidFinishRouteCalculationWithInfo(*service, information);
  });
}

void TSRoutingService::notifyRouteCalculationFail(int status) {
  // The engine's last-computation status is read when the block runs on the main queue, not when
  // the report arrived. It is combined with the report's status into the kit's error code.
  platform::mainQueue().async([service = shared_from_this(), status] {
    service->sendRouteFailure(
        TSUtils::routingErrorCode(VX_GetStatusOfLastRouteComputation(), status));
  });
}

// Runs on whatever thread calls it; from notifyRouteCalculationFail that is the main queue.
void TSRoutingService::sendRouteFailure(int32_t errorCode) {
  const auto delegate = routingDelegate();
  if (delegate != nullptr &&
      delegate->respondsTo(TSRoutingDelegate::Method::DidFailWithErrorCode)) {
    tsLog(TSLogLevelWarning, "Sending route calculation failed callback.");
    delegate->routingServiceDidFailWithErrorCode(*this, errorCode);
  } else {
    tsLog(TSLogLevelWarning, "Route calculation failed: no delegate or callback not implemented.");
  }
}

void TSRoutingService::notifyAllRoutesCalculated() {
  platform::mainQueue().async([service = shared_from_this()] {
    const auto delegate = service->routingDelegate();
    if (delegate != nullptr &&
        delegate->respondsTo(TSRoutingDelegate::Method::DidCalculateAllRoutes)) {
      tsLog(TSLogLevelDebug, "Sending all routes calculation finished callback.");
      delegate->routingServiceDidCalculateAllRoutes(*service);
    }
  });
}

void TSRoutingService::notifyRouteComputationHanging(int hangingTime) {
  // Runs on the reporting thread and blocks it until the delegate answers. The engine is told 1 to
  // keep trying or 0 to stop.
  tsLog(TSLogLevelError, "notifyRouteComputationHanging - route computation hanging time %d",
        hangingTime);
  const auto delegate = routingDelegate();
  if (delegate == nullptr ||
      !delegate->respondsTo(
          TSRoutingDelegate::Method::ShouldRetryCalculatingRouteWithRouteHangingTime)) {
    // Without a listening delegate the engine is told 0 at once.
    VX_InformAboutInternetStatus(0);
    tsLog(TSLogLevelError, "notifyRouteComputationHanging: delegate doesn't implement method ");
    return;
  }
  tsLog(TSLogLevelError, "onlineRouteComputationHangingCallback request from delegate");
  const bool retry =
      delegate->routingServiceShouldRetryCalculatingRouteWithRouteHangingTime(*this, hangingTime);
  tsLog(TSLogLevelError, "onlineRouteComputationHangingCallback request received from delegate");
  VX_InformAboutInternetStatus(retry ? 1 : 0);
}

// Static because the engine takes a plain function pointer. The flags it touches are static too,
// so they survive with no instance alive.
void TSRoutingService::routeCompleteReport(int status, int routeId, int distance, int time,
                                           int corridorFlag) {
  // Every report sets this flag. startNavigationWithSettings reads it to choose route guidance or
  // free drive.
  lastRouteSucceeded_ = status == kRouteStatusSuccess;
  const auto service = existingService();
  if (status == kRouteStatusSuccess) {
    if (service != nullptr) {
      service->notifyRouteCalculationFinished(routeId, distance, time, corridorFlag == 1,
                                              afterRerouting_);
    }
    // The flag is cleared only by a success with corridor flag 1. Example: after a reroute, a
    // success with flag 0 reports afterRerouting true and keeps it; a later success with flag 1
    // also reports true, then clears it.
    if (corridorFlag == 1) {
      afterRerouting_ = false;
    }
  } else if (status != kRouteStatusSilent && service != nullptr) {
    service->notifyRouteCalculationFail(status);
  }
}

void TSRoutingService::allRoutesCompletedReport() {
  if (const auto service = existingService()) {
    service->notifyAllRoutesCalculated();
  }
}

void TSRoutingService::routeComputationHangingReport(int hangingTime) {
  if (const auto service = existingService()) {
    service->notifyRouteComputationHanging(hangingTime);
  } else {
    // With no service to ask, the engine is told 0, so it is not left waiting for an answer.
    VX_InformAboutInternetStatus(0);
  }
}

void TSRoutingService::serverLikeComputationCompleteReport(const char* /*answer*/,
                                                           int /*requestNumber*/) {
  // The answer text and request number are ignored; sendServerLikeAnswer fetches the answer from
  // the engine instead.
  if (const auto service = existingService()) {
    service->sendServerLikeAnswer();
  }
}
