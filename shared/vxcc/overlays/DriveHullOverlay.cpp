/*
 * Takes the newest reachable-area result from the registered source under the overlay mutex,
 * builds its geometry into the render queue once and records it as the shown result, which
 * shownResult hands out. The heat-map update is separate and does not take that mutex: within a
 * zoom band it rebuilds the heat-map strip from the heat grid.
 */
#include "shared/vxcc/overlays/DriveHullOverlay.h"

#include <cmath>
#include <utility>

#include "shared/vxcc/base/SaturatingTruncate.h"
#include "shared/vxcc/render/tiles/DriveHullGeometry.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

constexpr std::size_t kMinPoints = 5;
constexpr std::size_t kMinRingListBytes = 3;

}  // namespace

void DriveHullOverlay::setResultSource(ResultSource source) {
  std::lock_guard guard(mutex_);
  resultSource_ = std::move(source);
}

std::shared_ptr<const DriveHullResult> DriveHullOverlay::shownResult() {
  std::lock_guard guard(mutex_);
  return shown_;
}

void DriveHullOverlay::updateDriveHull(TileRenderBuilder& builder, const VXViewState& view) {
  std::lock_guard guard(mutex_);
  std::shared_ptr<DriveHullResult> result = resultSource_ ? resultSource_() : nullptr;
  // Any failed gate leaves the result unbuilt, so a later update can try again. The negated zoom
  // test also rejects a NaN zoom. With two bytes per ring size, a single ring size (2 bytes) is
  // below the 3-byte minimum, so at least two are needed.
  if (result == nullptr || !enabled_.load() || !(view.zoom >= kMinDriveHullZoom) ||
      result->status != 0 || result->ringSizes.size() * sizeof(uint16_t) < kMinRingListBytes ||
      result->points.size() < kMinPoints || result->built) {
    return;
  }
  // The origin follows the view centre, rounded up and saturated (12.2 becomes 13). It is written
  // even when the dirty queue stops the build below.
  result->originX = saturatingTruncate(std::ceil(view.centerX));
  result->originY = saturatingTruncate(std::ceil(view.centerY));
  if (queue_.dirty != 0) {
    return;
  }
  buildDriveHullGeometry(builder, queue_, result->points, result->ringSizes, view,
                         result->originX, result->originY);
  shown_ = result;
  // Marks the result so the gate above skips it on every later update.
  result->built = true;
}

void DriveHullOverlay::updateHeatMap(float zoom) {
  // The bounds are strict: a zoom of exactly 10 or 18, or NaN, builds nothing.
  if (!heatMapOn_.load() || !(zoom > kMinHeatMapZoom && zoom < kMaxHeatMapZoom)) {
    return;
  }
  buildHeatMapGrid(heatGrid_, heatMapTile_);
}
