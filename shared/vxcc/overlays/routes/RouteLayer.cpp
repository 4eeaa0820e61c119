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

RouteLayer::RouteLayer(RouteManager* routeManager) : routeManager_(routeManager) {}

uint16_t RouteLayer::customPoiStyleValue(const StyleCollection* style) {
  if (style == nullptr) {
    return kFlagMinZoomWithoutStyle;
  }
  const std::shared_ptr<const VXStyle> record =
      style->findStyle(StyleCollection::StyleMap::Styles, kRouteCode, kFlagStyleZoom);
  return record != nullptr ? record->firstZoom : kFlagMinZoomWithoutStyle;
}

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

void RouteLayer::setRouteRenderingAllowed(bool allowed) {
  renderingAllowed_.store(allowed, std::memory_order_relaxed);
  VXRedrawFlags::instance().raise();
}
