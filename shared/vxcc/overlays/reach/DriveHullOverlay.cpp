/*
 * Turns the route manager's reachable area into geometry once, and answers box and inside tests
 * about the area last shown. The layer update pulls a result from the source and drops it unless
 * it succeeded, has enough points and ring sizes, is not yet built and the view is at zoom 6 or
 * closer. It then stamps the view centre on it as origin, builds it into queue_ and makes it
 * shown_. Every method reading shown_ or queue_ holds mutex_.
 */
#include "shared/vxcc/overlays/reach/DriveHullOverlay.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/items/tiles/DriveHullGeometry.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

constexpr std::size_t kMinPoints = 5;
constexpr std::size_t kMinRingListBytes = 3;
// The frame of four points and at least three of the outline.
constexpr std::size_t kMinContourPoints = 7;
constexpr std::size_t kFramePoints = 4;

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
  // The negated zoom test also rejects a NaN zoom. Two bytes per ring size against a minimum of
  // three means at least two ring sizes are needed. The built flag keeps each result from being
  // built twice.
  if (result == nullptr || !enabled_.load() || !(view.zoom >= kMinDriveHullZoom) ||
      result->status != 0 || result->ringSizes.size() * sizeof(uint16_t) < kMinRingListBytes ||
      result->points.size() < kMinPoints || result->built) {
    return;
  }
  // The origin is written even when the build waits below; a later update overwrites it with its
  // own view centre.
  result->originX = saturatingTruncate(std::ceil(view.centerX));
  result->originY = saturatingTruncate(std::ceil(view.centerY));
  // While queue_ is marked dirty the result stays unbuilt, so a later update tries it again.
  if (queue_.dirty != 0) {
    return;
  }
  buildDriveHullGeometry(builder, queue_, result->points, result->ringSizes, view, result->originX,
                         result->originY);
  shown_ = result;
  result->built = true;
}

void DriveHullOverlay::setEnabled(bool enabled) {
  enabled_.store(enabled);
  VXRedrawFlags::instance().raise();
}

bool DriveHullOverlay::showsArea() const {
  return shown_ != nullptr && enabled_.load() && shown_->status == 0;
}

bool DriveHullOverlay::boundingBox(int32_t box[4]) {
  std::lock_guard guard(mutex_);
  if (!showsArea() || shown_->points.size() < kFramePoints) {
    return false;
  }
  int32_t minX = shown_->points[0].x;
  int32_t minY = shown_->points[0].y;
  int32_t maxX = minX;
  int32_t maxY = minY;
  // Only the four frame points count, not the outline.
  for (std::size_t i = 1; i < kFramePoints; ++i) {
    minX = std::min(minX, shown_->points[i].x);
    minY = std::min(minY, shown_->points[i].y);
    maxX = std::max(maxX, shown_->points[i].x);
    maxY = std::max(maxY, shown_->points[i].y);
  }
  box[0] = minX;
  box[1] = minY;
  box[2] = maxX;
  box[3] = maxY;
  return true;
}

int DriveHullOverlay::pointToPosition(double x, double y) {
  std::lock_guard guard(mutex_);
  return showsArea() ? contourPosition(*shown_, x, y) : 2;
}

int DriveHullOverlay::contourPosition(const DriveHullResult& result, double x, double y) {
  const std::vector<vec2<int32_t>>& points = result.points;
  // Fewer than seven points leave no outline of three points after the frame, so the answer is 2.
  if (points.size() < kMinContourPoints) {
    return 2;
  }
  bool inside = false;
  std::size_t previous = points.size() - 1;
  // Even-odd ray test over points 4 to the end as one closed chain, the first edge running from
  // the last point back to index 4. Example: outline (0,0),(10,0),(10,10),(0,10) and point (5,5);
  // only edge (10,0)-(10,10) crosses y=5 at x=10 > 5, one flip, so 1.
  for (std::size_t current = kFramePoints; current < points.size(); ++current) {
    const double x0 = points[previous].x;
    const double y0 = points[previous].y;
    const double x1 = points[current].x;
    const double y1 = points[current].y;
    // The strict comparisons count a vertex for one edge only and guarantee y0 differs from y1, so
    // the division never divides by zero.
    if ((y < y0) != (y < y1)) {
      const double edgeX = x0 + (y - y0) * (x1 - x0) / (y1 - y0);
      if (x < edgeX) {
        inside = !inside;
      }
    }
    previous = current;
  }
  return inside ? 1 : 0;
}
