// What the flat interface reads and switches among the exposed routes.
#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"

namespace {

// The input's draw switch: the route is shown.
constexpr std::size_t kDrawSwitch = 3;
// The continue mark of a route that is no longer the current one.
constexpr int32_t kReplacedRouteMark = 1;

}  // namespace

// Only the last exposed route is checked: when it is not usable it is left out, so three exposed
// routes with an unusable last give 2. Callers here hold mutex_.
std::size_t RouteManager::queryableRouteCount() const {
  const std::size_t count = exposedRoutes_.size();
  return count > 0 && !isUsable(exposedRoutes_.back()) ? count - 1 : count;
}

// Searches only the queryable prefix and skips null entries; returns nullptr when no route has the
// id.
std::shared_ptr<CRoute> RouteManager::queryableRouteWithId(int32_t uniqueId) const {
  const auto end = exposedRoutes_.begin() + static_cast<std::ptrdiff_t>(queryableRouteCount());
  const auto found =
      std::find_if(exposedRoutes_.begin(), end, [uniqueId](const std::shared_ptr<CRoute>& route) {
        return route && route->uniqueId == uniqueId;
      });
  return found != end ? *found : nullptr;
}

int32_t RouteManager::currentRouteIndex() {
  std::lock_guard guard(mutex_);
  if (shuttingDown_) {
    return 0;
  }
  const auto found = std::find(exposedRoutes_.begin(), exposedRoutes_.end(), currentRoute_);
  // Searches all exposed routes; 0 stands both for the first index and for a current route not
  // found.
  return found != exposedRoutes_.end() ? static_cast<int32_t>(found - exposedRoutes_.begin()) : 0;
}

int32_t RouteManager::routeIdAtIndex(int32_t index) {
  std::lock_guard guard(mutex_);
  if (shuttingDown_ || index < 0 || static_cast<std::size_t>(index) >= queryableRouteCount()) {
    return 0;
  }
  const std::shared_ptr<CRoute>& route = exposedRoutes_[static_cast<std::size_t>(index)];
  return route ? route->uniqueId : 0;
}

void RouteManager::makeRouteCurrent(int32_t uniqueId) {
  std::lock_guard guard(mutex_);
  if (shuttingDown_) {
    return;
  }
  const std::shared_ptr<CRoute> chosen = queryableRouteWithId(uniqueId);
  if (!chosen || chosen == currentRoute_) {
    return;
  }
  // The chosen route takes the old current route's continue word and the old one gets 1, the value
  // of ContinueWord::kAlternative; each lock is held alone. Example: an old word 0 leaves the old
  // route at 1 and the chosen one at 0.
  int32_t mark = 0;
  if (currentRoute_) {
    std::unique_lock writing(currentRoute_->lock);
    mark = currentRoute_->input.continueWord;
    currentRoute_->input.continueWord = kReplacedRouteMark;
  }
  {
    std::unique_lock writing(chosen->lock);
    chosen->input.continueWord = mark;
  }
  currentRoute_ = chosen;
  runningFlags_ |= ManagerFlags::kModifiesRoute;
  fitViewToRoute(currentRoute_);
}

std::shared_ptr<CRoute> RouteManager::drawnCurrentRoute() {
  std::lock_guard guard(mutex_);
  // Empty while routes are being cleared, when the current route is unusable, or when its draw
  // switch is off.
  if (shuttingDown_ || (runningFlags_ & ManagerFlags::kClearRoutes) != 0 ||
      !isUsable(currentRoute_) || !currentRoute_->input.requestSwitches[kDrawSwitch]) {
    return nullptr;
  }
  return currentRoute_;
}
