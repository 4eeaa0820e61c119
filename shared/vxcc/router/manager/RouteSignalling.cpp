/*
 * Reports finished routes to the host and the renderer. signalRoute exposes a successful route
 * that routes_ lists and drops failed alternatives; onRouteFinished then maps the status to an API
 * code, decides whether clients hear of it, and raises the redraw flag for shown routes.
 * signalClients sends the route-complete callback, once as an early notice and once as the final
 * one, and then passes the signal to a waiting reroute requester. mutex_ is taken only in short
 * steps, and the callback registry and the requester are called with it released so that they may
 * call back into the manager.
 */
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/manager/IRouteReceiver.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"
#include "shared/vxcc/router/vocabulary/RouteStatus.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// The index of the route in the list, or -1.
int32_t indexOf(const std::vector<std::shared_ptr<CRoute>>& routes,
                const std::shared_ptr<CRoute>& route) {
  // Compares pointers, so only the very same route object is found.
  for (std::size_t i = 0; i < routes.size(); ++i) {
    if (routes[i] == route) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

// A route's show switch: the host wants the route drawn and the view fitted to it.
bool showsRoute(const CRoute& route) {
  return route.input.requestSwitches[3];
}

// The host hears whole metres and seconds, cut toward zero.
int32_t wholeUnits(float value) {
  // Example: 1532.9 metres is reported as 1532.
  return static_cast<int32_t>(value);
}

const char* sourceText(int32_t source) {
  switch (source) {
    case CRouterOutput::kSourceNone:
      return "--Failed. Edge case, like failed before really routing. --";
    case CRouterOutput::kSourceOnboard:
      return "onboard";
    case CRouterOutput::kSourceServer:
      return "online";
    default:
      return "";
  }
}

}  // namespace

// Caller holds mutex_; a route that routes_ does not list is not exposed.
void RouteManager::exposeListedRoute(const std::shared_ptr<CRoute>& route) {
  const int32_t index = indexOf(routes_, route);
  if (index >= 0) {
    exposeRoute(static_cast<std::size_t>(index));
  }
}

// Nothing happens without a sink; onRouteFinished calls this while holding mutex_.
void RouteManager::showRouteBox(const CRoute& route) {
  if (routeBoxSink_) {
    routeBoxSink_(MercatorBox{route.mercBBox.minimum.x, route.mercBBox.minimum.y,
                              route.mercBBox.maximum.x, route.mercBBox.maximum.y});
  }
}

// signalClients takes mutex_ itself, so it runs between the two locked steps: expose, send the
// early notice (0), then fit the view to the current route.
void RouteManager::onRouteComputed(const std::shared_ptr<CRoute>& route) {
  {
    std::lock_guard guard(mutex_);
    exposeListedRoute(route);
  }
  signalClients(route, 0);
  std::lock_guard guard(mutex_);
  fitViewToRoute(currentRoute_);
}

// A null route still reaches onRouteFinished, which returns false; a failed alternative returns
// before the log and sends nothing.
void RouteManager::signalRoute(const std::shared_ptr<CRoute>& route) {
  {
    std::lock_guard guard(mutex_);
    if (shuttingDown_) {
      return;
    }
    if (route != nullptr && route->status == eSUCCESS) {
      exposeListedRoute(route);
    }
    // A failed alternative is not reported.
    if (route != nullptr && route->input.continueWord == ContinueWord::kAlternative &&
        route->status != eSUCCESS) {
      return;
    }
  }
  engineLog(EngineLogModule::Router, "One (more) route to be signaled");
  onRouteFinished(route);
}

// Returns true only when clients got the final notice now, or when the route was already finished
// earlier; in that case neither the notice nor the redraw happens again.
bool RouteManager::onRouteFinished(const std::shared_ptr<CRoute>& route) {
  if (route == nullptr) {
    return false;
  }
  if (route->signalSuppressed) {
    engineLog(EngineLogModule::Router, "This route, %d, was already signaled", route->uniqueId);
    return true;
  }
  // Only a cancelled route turns notify off; every other status, failures included, is reported.
  bool notify = true;
  switch (route->status) {
    case eSUCCESS:
      if (showsRoute(*route)) {
        std::lock_guard guard(mutex_);
        showRouteBox(*route);
      }
      break;
    case eCOMPUTATION_CANCELED:
      engineLog(EngineLogModule::Router, "Route failed: canceled!");
      route->apiCode = kApiCodeCanceled;
      notify = false;
      break;
    case eIDENTICAL_WITH_REFERENCE:
    case eTOO_SIMILAR_ALTERNATIVE:
      route->apiCode = kApiCodeIdentical;
      engineLog(EngineLogModule::Router, "Route finished: identical/too-similar alternative!");
      break;
    case eAPP_IS_OFFLINE:
      route->apiCode = kApiCodeAppOffline;
      engineLog(EngineLogModule::Router, "Route failed: app is offline!");
      break;
    case eINTERNET_IS_TURNED_OFF:
      route->apiCode = kApiCodeInternetOff;
      engineLog(EngineLogModule::Router, "Route failed: internet is turned off on the device!");
      break;
    // Other statuses keep whatever apiCode the route already holds.
    default:
      engineLog(EngineLogModule::Router, "Computation eventually finished in %s mode",
                sourceText(route->source));
      engineLog(EngineLogModule::Router, "The internal status code is %d, %s", route->status,
                getRouteStatusName(route->status));
      break;
  }

  bool notified = false;
  // Traffic words suppress the notice whatever the status, and the redraw below still runs.
  const int32_t word = route->input.continueWord;
  if (word == ContinueWord::kTrafficRerouting || word == ContinueWord::kTrafficRecomputed) {
    engineLog(EngineLogModule::Router,
              "Traffic-rerouting related: type %d. This route will not be notified", word);
    engineLog(EngineLogModule::Router, "Route finished: clients NOT NOTIFIED!");
  } else if (notify) {
    engineLog(EngineLogModule::Router, "Route finished: notify clients");
    signalClients(route, 1);
    notified = true;
  } else {
    engineLog(EngineLogModule::Router, "Route finished: clients NOT NOTIFIED!");
  }

  // The redraw follows the show switch alone, not whether clients were notified.
  if (showsRoute(*route)) {
    engineLog(EngineLogModule::Router, "Notify the renderer!");
    VXRedrawFlags::instance().raise();
  } else {
    engineLog(EngineLogModule::Router, "The renderer is NOT notified!");
  }
  return notified;
}

// finalNotification 1 is the final notice and any other value the early one; each kind is sent at
// most once per route, guarded by its own flag.
void RouteManager::signalClients(const std::shared_ptr<CRoute>& route, int32_t finalNotification) {
  engineLog(EngineLogModule::Router, "Signaling clients!");
  if (route == nullptr) {
    return;
  }
  engineLog(EngineLogModule::Router, " Tor Api Code is %d", route->apiCode);
  if (finalNotification == 1 && route->signalSuppressed) {
    engineLog(EngineLogModule::Router, "Already signaled for its final state: %d", route->uniqueId);
    return;
  }
  if (finalNotification != 1 && route->earlySignalled) {
    engineLog(EngineLogModule::Router, "Already signaled for start navigation: %d",
              route->uniqueId);
    return;
  }
  // Marked before the report, under the mutex the cache reads it with: a receiver may cache
  // the route as soon as it hears of it.
  {
    std::lock_guard guard(mutex_);
    if (finalNotification == 1) {
      route->signalSuppressed = true;
    } else {
      route->earlySignalled = true;
    }
  }
  VXCallbackRegistry::instance().invoke<VXRouteCompleteCallback>(
      kRouteCompleteSlot, route->apiCode, route->uniqueId, wholeUnits(route->routeLength),
      wholeUnits(route->duration), finalNotification);

  // Commands write the requester under the mutex; it is taken out under it and told
  // outside it, so that the receiver may call back into the manager.
  IRouteReceiver* requester = nullptr;
  {
    std::lock_guard guard(mutex_);
    // The swap empties the member, so a requester hears only the first signal after it was stored,
    // early or final.
    std::swap(requester, rerouteRequester_);
  }
  if (requester != nullptr) {
    requester->onRouteSignaled();
  }

  if (finalNotification == 1) {
    engineLog(EngineLogModule::Router, "Route signaled: %d - final notification", route->uniqueId);
  } else {
    engineLog(EngineLogModule::Router, "Route signaled: %d - start navigation notification",
              route->uniqueId);
  }
}
