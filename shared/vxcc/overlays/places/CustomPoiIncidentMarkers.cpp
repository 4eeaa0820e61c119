// The traffic-incident markers beside the places: cleared, shown from a zoom, found at a
// point.

#include <cmath>
#include <mutex>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/overlays/clusters/ClusterLayer.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"

namespace {

// Incident markers cluster in their own layer.
constexpr uint32_t kIncidentClusterLayer = 1;
// Lets a marker right on the search circle count despite rounding.
constexpr double kRadiusSlack = 0.0001;

const ClusterGrid* incidentGrid(const ClusterLayer& clusters) {
  for (const ClusterLayerNode& node : clusters.layers()) {
    if (node.layerId() == kIncidentClusterLayer) {
      return &node.grid;
    }
  }
  return nullptr;
}

}  // namespace

void CustomPoiLayer::clearIncidentMarkers() {
  std::lock_guard lock(incidentLock_);
  incidentMarkers_.clear();
}

void CustomPoiLayer::setIncidentZoomRange(bool enabled, int32_t minZoom) {
  setIncidentMarkersEnabled(enabled);
  setIncidentMinZoom(minZoom);
}

bool CustomPoiLayer::getTrafficIncidentAt(const VXViewState& view, ClusterLayer* clusters, double x,
                                          double y, bool visibleOnly, VXTrafficIncidentInfo& out,
                                          double radius, bool onRouteOnly,
                                          bool clusterAware) const {
  // The radius is in points; the view's scale is points per Mercator unit.
  if (!std::isfinite(x) || !std::isfinite(y) || std::isnan(radius) || !(view.scale > 0.0f)) {
    return false;
  }
  const double units = radius / view.scale;
  const double limit = units * units + kRadiusSlack;
  const int32_t zoomLevel = saturatingTruncate(view.zoom);
  // The cluster list stays locked across the search, so that the grid is not rebuilt under
  // it; the incident lock is taken inside it, as the label pass does.
  std::unique_lock<std::mutex> clusterLock;
  const ClusterGrid* grid = nullptr;
  if (clusters != nullptr && visibleOnly && clusterAware) {
    clusterLock = std::unique_lock(clusters->mutex());
    grid = incidentGrid(*clusters);
  }
  std::lock_guard lock(incidentLock_);
  const VXTrafficIncidentInfo* nearest = nullptr;
  double nearestDistance = 0.0;
  for (const auto& [id, marker] : incidentMarkers_) {
    const double dx = marker.x - x;
    const double dy = marker.y - y;
    const double distance = dx * dx + dy * dy;
    if (!(distance < limit) || (visibleOnly && marker.minZoom > zoomLevel) ||
        (onRouteOnly && routeIncidents_.count(marker.id) == 0) ||
        (grid != nullptr &&
         !grid->isSingle(saturatingTruncate(marker.x), saturatingTruncate(marker.y)))) {
      continue;
    }
    if (nearest == nullptr || distance < nearestDistance) {
      nearest = &marker;
      nearestDistance = distance;
    }
  }
  if (nearest == nullptr) {
    return false;
  }
  out = *nearest;
  return true;
}
