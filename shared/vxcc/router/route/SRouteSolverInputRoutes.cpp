/*
 * Fills a solver input from a route computed earlier, each operation under the route's shared
 * lock. continueFromRoute copies the route's own input and keeps only the via points that
 * passedViaCount finds still ahead; addRoutePiece appends a reference over a stretch of route
 * elements; trackIndexFromRoute copies the current item's builder index.
 */
#include "shared/vxcc/router/route/SRouteSolverInput.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/vocabulary/VXViaPoint.h"

namespace {

constexpr int32_t kViaTypeBest = 2;
// A piece asked to the route's end reaches this far beyond its last element.
constexpr int32_t kRouteEndMargin = 10;

// Via points reached by the route no later than the start of the item that route following
// matched the traveller to last.
std::size_t passedViaCount(const CRoute& route) {
  if (!route.currentItem) {
    return 0;
  }
  // Metres travelled so far: the truncated route length minus what remains from the current item,
  // e.g. 5000.7 and 3200 give 1800.
  const int64_t travelled = static_cast<int64_t>(saturatingTruncate(route.routeLength)) -
                            route.currentItem->distanceToDestination;
  std::size_t passed = 0;
  // Stops at the first via point lying beyond; one exactly at the travelled distance counts as
  // passed.
  while (passed < route.viaInfo.size() && route.viaInfo[passed].distanceToVia <= travelled) {
    ++passed;
  }
  return passed;
}

}  // namespace

void SRouteSolverInput::continueFromRoute(const std::shared_ptr<CRoute>& route, int32_t word) {
  if (route) {
    std::shared_lock guard(route->lock);
    // Overwrites every field, the reference route and continue word too, so those two are set
    // after this.
    SRouteSolverInput::operator=(route->input);
    const std::size_t passed = passedViaCount(*route);
    // With best via points and none passed, the copied via points stay untouched.
    if (!viaPoints.empty() && (viaType != kViaTypeBest || passed > 0)) {
      std::vector<VXViaPoint> ahead;
      for (std::size_t i = passed; i < route->viaInfo.size(); ++i) {
        const ViaPointEntry& reached = route->viaInfo[i];
        VXViaPoint point;
        point.identifier = reached.identifier;
        point.longitude = reached.callerLongitude;
        point.latitude = reached.callerLatitude;
        ahead.push_back(point);
      }
      setViaPoints(ahead, viaType);
    }
  }
  referenceRoute = route;
  continueWord = word;
}

void SRouteSolverInput::addRoutePiece(const std::shared_ptr<CRoute>& route, int32_t oneWay,
                                      int32_t firstElement, int32_t distance, float factor) {
  if (!route) {
    return;
  }
  std::shared_lock guard(route->lock);
  const int32_t first = std::max(firstElement, 0);
  if (static_cast<std::size_t>(first) >= route->elements.size()) {
    return;
  }
  int32_t length = distance;
  if (length < 0) {
    // Adds the margin without overflow: 1200 gives 1210, and anything within 10 of the int maximum
    // gives the maximum.
    length = route->elements.back().distance > std::numeric_limits<int32_t>::max() - kRouteEndMargin
                 ? std::numeric_limits<int32_t>::max()
                 : route->elements.back().distance + kRouteEndMargin;
  }
  if (length < 1) {
    return;
  }
  routeReferences.push_back({route, oneWay, first, length, factor, -1});
}

bool SRouteSolverInput::trackIndexFromRoute(const std::shared_ptr<CRoute>& route) {
  if (!route) {
    return false;
  }
  std::shared_lock guard(route->lock);
  if (route->items.empty() || !route->currentItem) {
    return false;
  }
  // A negative builder index keeps the old track index, yet the call still returns true.
  if (route->currentItem->builderIndex >= 0) {
    trackIndex = route->currentItem->builderIndex;
  }
  return true;
}
