/*
 * Holds the route ids the layer tracks, behind one mutex that every method takes. An update with
 * no route manager empties the ids, so routeCount then reports 0. countVisibleRoutePoints returns
 * 0, and collectRouteLabels hands back a zero origin and no points.
 */
#include "shared/vxcc/overlays/RouteLayer.h"

RouteLayer::RouteLayer(RouteManager* routeManager) : routeManager_(routeManager) {}

void RouteLayer::update(const VXViewState& /*view*/, bool /*view3D*/) {
  std::lock_guard guard(mutex_);
  if (routeManager_ == nullptr) {
    routeIds_.clear();
  }
}

std::size_t RouteLayer::routeCount() {
  std::lock_guard guard(mutex_);
  return routeIds_.size();
}

int RouteLayer::countVisibleRoutePoints(const VXViewState& /*view*/, bool /*view3D*/) {
  std::lock_guard guard(mutex_);
  return 0;
}

void RouteLayer::collectRouteLabels(vec2<int32_t>& origin, std::vector<vec2<int32_t>>& points) {
  std::lock_guard guard(mutex_);
  origin = {0, 0};
  points.clear();
}

void RouteLayer::draw(const VXViewState& /*view*/, bool /*view3D*/) {
  std::lock_guard guard(mutex_);
}
