#include "shared/vxcc/positioning/tracker/POITracker.h"

#include <chrono>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/solver/RouteSolver.h"

POITracker::POITracker(MapAccess* mapAccess, const VxRouterInitParameters& routerParameters)
    : mapAccess_(mapAccess),
      routeSolver_(std::make_unique<RouteSolver>(mapAccess, nullptr, 0, false, routerParameters,
                                                 true)),
      random_(static_cast<std::mt19937::result_type>(
          std::chrono::system_clock::now().time_since_epoch().count())) {}

POITracker::~POITracker() {
  {
    std::lock_guard guard(trackerLock_);
    stopping_ = true;
  }
  // The solver goes last: route entries hold route items it may still reference.
  typeStates_.clear();
  route_.reset();
  matchedElement_.reset();
  routeSolver_.reset();
}
