// The renderer's camera operations on the live view state.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/gl/GLContextCurrent.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

constexpr float kLowestZoom = 1.0f;
constexpr float kHighestZoom = 18.999f;
// Pi over 180 as a float; transformView converts each angle through float to match it.
constexpr float kDegreesToRadians = 0.0174532924f;
constexpr double kWorldSize = kMercatorWorldSize;
// Above this many device pixels the world textures draw their finer tiles.
constexpr double kHighResPixels = 153600.0;

}  // namespace

// Copies the whole view under cameraMutex_, so callers work on a consistent snapshot without
// holding the lock.
VXViewState MapRenderer::liveView() const {
  std::lock_guard camera(cameraMutex_);
  return *viewState_;
}

void MapRenderer::setZoom(float zoom) {
  changeLiveView([zoom](VXViewState& view) { view.applyZoom(zoom); });
}

void MapRenderer::setZoomClamped(float zoom) {
  // A NaN step of an animation leaves the zoom where it is.
  if (std::isnan(zoom)) {
    return;
  }
  changeLiveView([zoom](VXViewState& view) {
    view.zoom = std::clamp(zoom, view.minZoom, view.maxZoom);
    // The scale doubles per zoom level and is 1 at zoom 17: zoom 18 gives 2, and zoom 15 gives
    // 0.25.
    view.scale = std::exp2(view.zoom - 17.0f);
  });
}

void MapRenderer::setScale(float scale) {
  changeLiveView([scale](VXViewState& view) { view.setScale(scale); });
}

float MapRenderer::getZoom() const {
  std::lock_guard camera(cameraMutex_);
  return viewState_->zoom;
}

float MapRenderer::getScale() const {
  std::lock_guard camera(cameraMutex_);
  return viewState_->scale;
}

float MapRenderer::getAngle() const {
  std::lock_guard camera(cameraMutex_);
  return viewState_->angle;
}

bool MapRenderer::isZoomInLimits(float zoom) const {
  std::lock_guard camera(cameraMutex_);
  return viewState_->isZoomInLimits(zoom);
}

bool MapRenderer::setZoomLimits(float minimum, float maximum) {
  // NaN limits would make every later clamp answer NaN.
  if (std::isnan(minimum) || std::isnan(maximum)) {
    return false;
  }
  // Limits are cut to the engine's range first. A request for 0 to 25 becomes 1 to 18.999, while
  // 12 to 10 is refused and leaves the view untouched.
  maximum = std::min(maximum, kHighestZoom);
  minimum = std::max(minimum, kLowestZoom);
  if (maximum < minimum) {
    return false;
  }
  changeLiveView([minimum, maximum](VXViewState& view) {
    view.minZoom = minimum;
    view.maxZoom = maximum;
    // Re-applying the current zoom pulls it back inside the new limits.
    view.applyZoom(view.zoom);
  });
  return true;
}

void MapRenderer::setAngle(float degrees) {
  changeLiveView([degrees](VXViewState& view) { view.setAngle(degrees); });
}

void MapRenderer::transform(int panX, int panY, float factor, float rotation) {
  changeLiveView([=](VXViewState& view) { transformView(view, panX, panY, factor, rotation); });
}

// Rotation is applied before the pan, so the pan follows the new angle; a non-finite rotation
// counts as none. The pan converts screen pixels into Mercator units by dividing by the scale and
// rotating them by the angle. At angle 0 and scale 2, a pan of (10, 0) moves the centre 5 units
// toward lower x. X then wraps around the world and y is clamped to it. The factor always
// multiplies the scale, even when there is no pan.
void MapRenderer::transformView(VXViewState& view, int panX, int panY, float factor,
                                float rotation) {
  view.setAngle(view.angle + (std::isfinite(rotation) ? rotation : 0.0f));
  // A zero or negative scale skips the pan, which would otherwise divide by it.
  if ((panX != 0 || panY != 0) && view.scale > 0.0f) {
    const double theta = view.angle;
    const double dx = panX;
    const double dy = panY;
    const double scale = view.scale;
    const auto radians = [](double degrees) {
      return static_cast<double>(static_cast<float>(degrees) * kDegreesToRadians);
    };
    view.centerX -= dy * std::sin(radians(-theta)) / scale;
    view.centerY -= dy * std::cos(radians(-theta)) / scale;
    view.centerX -= dx * std::sin(radians(90.0 - theta)) / scale;
    view.centerY -= dx * std::cos(radians(90.0 - theta)) / scale;
    if (view.centerX < 0.0) {
      view.centerX += kWorldSize;
    }
    if (view.centerX >= kWorldSize) {
      view.centerX -= kWorldSize;
    }
    view.centerY = std::clamp(view.centerY, 0.0, kWorldSize);
  }
  view.setScale(view.scale * factor);
}

void MapRenderer::setViewport(int x, int y, int width, int height) {
  float density = 1.0f;
  // The lambda reports whether anything changed. An identical viewport returns early, with no
  // framebuffer rebuild and no resize of the background layers.
  const bool changed = changeLiveView([&](VXViewState& view) {
    if (view.viewportX == x && view.viewportY == y && view.viewportWidth == width &&
        view.viewportHeight == height) {
      return false;
    }
    // 1 means landscape; a square viewport counts as 0.
    view.orientation = width > height ? 1 : 0;
    view.viewportX = x;
    view.viewportY = y;
    view.viewportWidth = width;
    view.viewportHeight = height;
    density = view.density;
    return true;
  });
  if (!changed) {
    return;
  }
  // Negative sizes are as empty as zero ones: there is nothing to set up. Without a context
  // (a host sizing the view before its GL thread runs) the set-up waits for VX_InitializeGL.
  if (width > 0 && height > 0 && isGLContextCurrent()) {
    rebuildFramebuffer(width, height);
  }
  // The mode only moves from low-res to high-res here; once high-res, a smaller viewport keeps it
  // high-res.
  if (worldTextures_ != nullptr && worldTextures_->mode() != WorldTextureMode::HighRes) {
    const double pixels = static_cast<double>(width) * height * density;
    worldTextures_->setMode(pixels > kHighResPixels ? WorldTextureMode::HighRes
                                                    : WorldTextureMode::LowRes);
  }
  resizeBackgroundLayers();
}

void MapRenderer::setView3D(bool on) {
  tileRenderBuilder_->view3D.store(on);
  view3DRequested_.store(on, std::memory_order_relaxed);
  view3DChanged_.store(true, std::memory_order_relaxed);
}

void MapRenderer::setViewCenterMercator(double x, double y) {
  changeLiveView([x, y](VXViewState& view) {
    view.centerX = x;
    view.centerY = y;
  });
}

void MapRenderer::getViewCenterMercator(double& x, double& y) const {
  std::lock_guard camera(cameraMutex_);
  x = viewState_->centerX;
  y = viewState_->centerY;
}

void MapRenderer::setViewCenterGPS(double longitude, double latitude) {
  const vec2<double> mercator = gpsToMercator(longitude, latitude);
  setViewCenterMercator(mercator.x, mercator.y);
}

void MapRenderer::getViewCenterGPS(double& longitude, double& latitude) const {
  double x = 0.0;
  double y = 0.0;
  getViewCenterMercator(x, y);
  const vec2<double> position = mercatorToGPS(x, y);
  longitude = position.x;
  latitude = position.y;
}

// The float argument is ignored. An empty box still moves the centre, but it is logged as invalid.
void MapRenderer::SetBoundingBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, float /*unused*/,
                                 int marginX, int marginY) {
  const bool valid = changeLiveView(
      [=](VXViewState& view) { return fitViewToBox(view, x1, y1, x2, y2, marginX, marginY); });
  if (!valid) {
    engineLog(EngineLogModule::MapRenderer, "SetBoundingBox() : invalid bbox!");
  }
}

// Sets the centre to the box's midpoint, then the largest scale that fits the box inside the
// viewport less both margins. Width and height are taken in 64 bits so that opposite int32
// extremes cannot overflow. Example: a 1000 by 800 viewport, margins 50 and 40, density 2, and a
// 10000 by 5000 box give sx = 0.045 and sy = 0.072, so the width sets the scale at 0.045.
bool MapRenderer::fitViewToBox(VXViewState& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int marginX, int marginY) {
  const int64_t w = static_cast<int64_t>(std::max(x1, x2)) - std::min(x1, x2);
  const int64_t h = static_cast<int64_t>(std::max(y1, y2)) - std::min(y1, y2);
  view.centerX = static_cast<float>(std::min(x1, x2)) + static_cast<float>(w) * 0.5f;
  view.centerY = static_cast<float>(std::min(y1, y2)) + static_cast<float>(h) * 0.5f;
  if (w <= 0 || h <= 0) {
    return false;
  }
  const float density = view.density;
  const float sy = static_cast<float>(view.viewportHeight - 2 * static_cast<int64_t>(marginY)) /
                   density / static_cast<float>(h);
  const float sx = static_cast<float>(view.viewportWidth - 2 * static_cast<int64_t>(marginX)) /
                   density / static_cast<float>(w);
  const float s = std::min(sx, sy);
  // Margins wider than the viewport leave no room to fit into: the scale stays.
  if (!(s > 0.0f) || !std::isfinite(s)) {
    return true;
  }
  view.setScale(s);
  return true;
}

namespace {

// The style's custom textures of the route's start and destination markers.
constexpr uint16_t kRouteMarkerTextures[] = {32, 47};
// The side that stands for a marker texture the style lacks.
constexpr int32_t kMissingMarkerSide = 64;

// Adds in 64 bits and clamps to the int range, so a huge inset cannot wrap when the marker size is
// added.
int saturatingAdd(int inset, int32_t extra) {
  return static_cast<int>(std::clamp<int64_t>(int64_t{inset} + extra, INT_MIN, INT_MAX));
}

}  // namespace

void MapRenderer::setRouteBox(const MercatorBox& box) {
  changeLiveView([&box](VXViewState& view) { view.routeBox = box; });
}

void MapRenderer::setFitBoundsEnabled(bool enabled) {
  changeLiveView([enabled](VXViewState& view) { view.setFitBoundsEnabled(enabled); });
}

// Each inset grows by the larger of the two route marker textures, at the style's display density;
// a missing texture counts as 64. Example: a top inset of 20 with markers 48 and 64 high becomes
// 84, so the markers at the route's ends stay on screen.
void MapRenderer::zoomToRoute(float fitX, float fitY, int top, int bottom, int left, int right) {
  int32_t markerWidth = 0;
  int32_t markerHeight = 0;
  const StyleCollection* style = currentStyle_ != nullptr ? currentStyle_->load() : nullptr;
  const std::shared_ptr<const StyleContent> content =
      style != nullptr ? style->snapshot() : nullptr;
  for (const uint16_t id : kRouteMarkerTextures) {
    int32_t width = kMissingMarkerSide;
    int32_t height = kMissingMarkerSide;
    if (content != nullptr) {
      const auto found = content->customTextures.find(id);
      if (found != content->customTextures.end() && found->second != nullptr) {
        width = found->second->widthFor(style->displayDensity());
        height = found->second->heightFor(style->displayDensity());
      }
    }
    markerWidth = std::max(markerWidth, width);
    markerHeight = std::max(markerHeight, height);
  }
  changeLiveView([&](VXViewState& view) {
    view.fitBoundingBox(fitX, fitY, saturatingAdd(top, markerHeight),
                        saturatingAdd(bottom, markerHeight), saturatingAdd(left, markerWidth),
                        saturatingAdd(right, markerWidth));
  });
}

namespace {

// Both ends are inclusive, and NaN is never in range.
bool isInRange(float value, float low, float high) {
  return value >= low && value <= high;
}

}  // namespace

// Writes the chosen member of the camera set for the current orientation, index 1 for landscape
// and 0 otherwise, so the other orientation keeps its own values. A redraw is raised only in 3D.
void MapRenderer::setFreeCameraField(float value, float CameraParameters::*field) {
  changeLiveView(
      [=](VXViewState& view) { view.camera[view.orientation == 1 ? 1 : 0].*field = value; });
  if (getView3D()) {
    VXRedrawFlags::instance().raise();
  }
}

bool MapRenderer::freeCameraSetCenterPosition(float value) {
  if (!isInRange(value, 0.1f, 0.9f)) {
    return false;
  }
  setFreeCameraField(value, &CameraParameters::center);
  return true;
}

bool MapRenderer::freeCameraSetRotationAngle(float degrees) {
  if (!isInRange(degrees, 0.0f, 90.0f)) {
    return false;
  }
  setFreeCameraField(degrees, &CameraParameters::tilt);
  return true;
}

bool MapRenderer::freeCameraSetDistance(float value) {
  if (!isInRange(value, 30.0f, 300.0f)) {
    return false;
  }
  setFreeCameraField(value, &CameraParameters::distance);
  return true;
}

void MapRenderer::setCCPPositionGPS(double longitude, double latitude, float accuracy,
                                    int centerView) {
  const vec2<double> mercator = gpsToMercator(longitude, latitude);
  // The coordinates are stored before the flag that marks them as set; each is a separate relaxed
  // store.
  ccpX_.store(mercator.x, std::memory_order_relaxed);
  ccpY_.store(mercator.y, std::memory_order_relaxed);
  ccpAccuracy_.store(accuracy, std::memory_order_relaxed);
  ccpPositionSet_.store(true, std::memory_order_relaxed);
  // Only exactly 1 recentres the view; any other value leaves it where it is.
  if (centerView == 1) {
    setViewCenterMercator(mercator.x, mercator.y);
  }
}

void MapRenderer::setCCPPositionMercator(double x, double y, int centerView) {
  ccpX_.store(x, std::memory_order_relaxed);
  ccpY_.store(y, std::memory_order_relaxed);
  ccpPositionSet_.store(true, std::memory_order_relaxed);
  if (centerView == 1) {
    setViewCenterMercator(x, y);
  }
}

void MapRenderer::getCCPPositionMercator(double& x, double& y) const {
  x = ccpX_.load(std::memory_order_relaxed);
  y = ccpY_.load(std::memory_order_relaxed);
}

void MapRenderer::setCCPHeading(float degrees, int rotateView) {
  // The heading is wrapped before it is stored, and the heading-set flag is raised only after any
  // rotation of the view.
  const float heading = VXViewState::wrapAngle(degrees);
  ccpHeading_.store(heading, std::memory_order_relaxed);
  if (rotateView == 1) {
    setAngle(heading);
  }
  ccpHeadingSet_.store(true, std::memory_order_relaxed);
}

void MapRenderer::setNavigationPan(float vertical, float horizontal) {
  navigationPanVertical_.store(vertical, std::memory_order_relaxed);
  navigationPanHorizontal_.store(horizontal, std::memory_order_relaxed);
}

void MapRenderer::setNorthIndicator(bool show, int offsetX, int offsetY) {
  showCompass_.store(show, std::memory_order_relaxed);
  compassOffsetX_.store(offsetX, std::memory_order_relaxed);
  compassOffsetY_.store(offsetY, std::memory_order_relaxed);
}

MapRenderer::ScreenRect MapRenderer::compassRect() const {
  std::lock_guard guard(compassRectMutex_);
  return compassRect_;
}

// Needs exactly two entries, each 0 or 1; repeats such as {0, 0} are accepted.
bool MapRenderer::setDrawingOrder(const std::vector<int>& order) {
  // Compared as unsigned, so -1 is no group either.
  if (order.size() != 2 || std::any_of(order.begin(), order.end(), [](int entry) {
        return static_cast<unsigned>(entry) > 1u;
      })) {
    return false;
  }
  std::lock_guard guard(overlayMutex_);
  drawingOrder_ = order;
  return true;
}

std::vector<int> MapRenderer::drawingOrder() const {
  std::lock_guard guard(overlayMutex_);
  return drawingOrder_;
}

// Turns the view to the stored heading only after both a position and a heading have been set.
void MapRenderer::applyHeadingRotation() {
  if (ccpPositionSet_.load(std::memory_order_relaxed) &&
      ccpHeadingSet_.load(std::memory_order_relaxed)) {
    setAngle(ccpHeading_.load(std::memory_order_relaxed));
  }
}
