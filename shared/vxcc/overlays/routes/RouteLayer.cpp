/*
 * Keeps the layer's routes under a reader-writer lock: changes to the route list or the pedestrian
 * set take it exclusively, readers share it. A route's dirty and pedestrian marks are atomics, so
 * they are written under the shared lock. The counting, label and draw methods take the read lock
 * and answer no points.
 */
#include "shared/vxcc/overlays/routes/RouteLayer.h"

#include <memory>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/VXStyle.h"

namespace {

constexpr uint16_t kRouteCode = 0;
constexpr uint16_t kFlagStyleZoom = 18;
constexpr uint16_t kFlagMinZoomWithoutStyle = 4;

}  // namespace

RouteLayer::RouteLayer(RouteManager* routeManager) : routeManager_(routeManager) {
  pedestrianIds_.max_load_factor(1.0f);
}

uint16_t RouteLayer::customPoiStyleValue(const StyleCollection* style) {
  if (style == nullptr) {
    return kFlagMinZoomWithoutStyle;
  }
  // Looks up the route code's record at zoom 18 in the style map; with no such record the flags
  // fall back to zoom 4.
  const std::shared_ptr<const VXStyle> record =
      style->findStyle(StyleCollection::StyleMap::Styles, kRouteCode, kFlagStyleZoom);
  return record != nullptr ? record->firstZoom : kFlagMinZoomWithoutStyle;
}

void RouteLayer::update(const VXViewState& /*view*/, bool /*view3D*/) {
  std::unique_lock writing(lock_);
  if (routeManager_ == nullptr) {
    routes_.clear();
    // Without a route manager nothing can supply routes, so the layer empties itself.
    current_ = nullptr;
  }
}

std::size_t RouteLayer::routeCount() {
  std::shared_lock reading(lock_);
  return routes_.size();
}

int RouteLayer::countVisibleRoutePoints(const VXViewState& /*view*/, bool /*view3D*/) {
  std::shared_lock reading(lock_);
  return 0;
}

void RouteLayer::collectRouteLabels(vec2<int32_t>& origin, std::vector<vec2<int32_t>>& points) {
  std::shared_lock reading(lock_);
  origin = {0, 0};
  points.clear();
}

void RouteLayer::draw(const VXViewState& /*view*/, bool /*view3D*/) {
  std::shared_lock reading(lock_);
}

void RouteLayer::setRouteRenderingAllowed(bool allowed) {
  renderingAllowed_.store(allowed, std::memory_order_relaxed);
  VXRedrawFlags::instance().raise();
}

void RouteLayer::clearRoutes(bool keepCurrent) {
  std::unique_lock writing(lock_);
  if (!keepCurrent) {
    current_ = nullptr;
  }
  // Keeps only the route current_ points to; with current_ null no held route matches, so every
  // route goes, and current_ always stays one of routes_ or null.
  std::erase_if(
      routes_, [this](const std::shared_ptr<HeldRoute>& route) { return route.get() != current_; });
}

void RouteLayer::invalidateRoutes() {
  // The shared lock only keeps routes_ from changing during the loop; the marks are atomics.
  std::shared_lock reading(lock_);
  for (const std::shared_ptr<HeldRoute>& route : routes_) {
    route->dirty.store(true, std::memory_order_relaxed);
  }
}

bool RouteLayer::setPedestrianRoute(int routeId, bool on) {
  bool found = false;
  {
    std::shared_lock reading(lock_);
    for (const std::shared_ptr<HeldRoute>& route : routes_) {
      if (route->id != routeId) {
        continue;
      }
      found = true;
      // Exchange returns the old mark, so the route is marked dirty only when the mark really
      // changes.
      if (route->pedestrian.exchange(on, std::memory_order_relaxed) != on) {
        route->dirty.store(true, std::memory_order_relaxed);
      }
      break;
    }
  }
  // The read lock is released first: a shared_mutex cannot be upgraded, and taking the write lock
  // while still reading on this thread would deadlock.
  std::unique_lock writing(lock_);
  if (on) {
    pedestrianIds_.insert(routeId);
  } else {
    pedestrianIds_.erase(routeId);
  }
  return found;
}
