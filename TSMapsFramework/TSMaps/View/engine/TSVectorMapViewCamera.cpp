// Camera operations of the engine-backed view (bearing, zoom, boxes, centring on the
// position, map images) and its current-position marker.

#include <cmath>
#include <cstdint>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/Service/TSPositionerService.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "TSMapsFramework/TSMaps/View/TSMapViewManager.h"
#include "TSMapsFramework/TSMaps/View/engine/TSAnnotationBitmap.h"
#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"
#include "TSMapsFramework/TSMaps/View/settings/TSMapViewCacheState.h"
#include "platform/ui/Screen.h"
#include "shared/vxcc/interface/navigation/VXRouteInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/interface/view/VXOffscreenInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"

namespace {

// Durations in milliseconds handed to the engine's camera calls.
constexpr int kSetAngleDurationMs = 500;
constexpr int kZoomDurationMs = 500;
constexpr int kRegionMoveDurationMs = 300;
constexpr int kCenterOnPositionDurationMs = 1500;
// Icon numbers for VX_SetCCPIcon: the first after a custom position picture is loaded, the second
// to go back.
constexpr int kCustomPositionIcon = 10;
constexpr int kStandardPositionIcon = 12;

// A count of pixels or milliseconds as the engine takes it: truncated, NaN and negatives
// as 0, saturated at the largest int.
int engineInt(double value) {
  // The negated comparison is also true for NaN, so NaN, zero and negatives all give 0; for
  // example -3.5 gives 0 and 2.9 gives 2.
  if (!(value > 0.0)) {
    return 0;
  }
  // Clamped before the cast because converting a double above the int range is undefined
  // behaviour; 3e9 gives 2147483647.
  return value >= 2147483647.0 ? 2147483647 : static_cast<int>(value);
}

}  // namespace

float TSVectorMapView::bearing() const {
  return VX_GetAngle();
}

void TSVectorMapView::setBearing(float degrees) {
  // The saved state takes the bearing even while off screen; the engine is told only while
  // visible.
  currentCache()->setBearing(degrees);
  if (mapVisible()) {
    // Unlike animateToBearing, this passes 0 as the second argument and asks for a frame itself.
    VX_SetAngle(degrees, 0, kSetAngleDurationMs);
    requestRender();
  }
}

void TSVectorMapView::animateToBearing(float degrees) {
  VX_SetAngle(degrees, 1, kSetAngleDurationMs);
}

void TSVectorMapView::animateToLocation(platform::Location coordinate, float durationMs) {
  // The duration is truncated to whole milliseconds: 250.7 becomes 250, a negative one 0.
  VX_SetViewPosition(coordinate.longitude, coordinate.latitude, 1, engineInt(durationMs));
}

void TSVectorMapView::animateToZoomLevel(float zoom) {
  // Zoom is moved by the difference from the engine's current level: from 12 to 14.5 zooms in by
  // 2.5 at the view's centre, from 12 to 10 zooms out by 2.
  const float current = VX_GetZoom();
  if (zoom > current) {
    const platform::Point middle = center();
    VX_ZoomInAt(middle.x, middle.y, zoom - current, 1, kZoomDurationMs);
  } else {
    const float step = current - zoom;
    // A target equal to the current level gives a step of 0, sent with 0 as the second argument.
    VX_ZoomOut(step, step == 0.0f ? 0 : 1, kZoomDurationMs);
  }
}

float TSVectorMapView::mapScaleForLatitude(float latitude) const {
  const double metres = VX_MercatorToMeters(latitude);
  const double scale = VX_GetScale();
  // Before the engine has a view its scale is 0: no scale rather than an infinite one.
  if (!(scale > 0.0)) {
    return 0.0f;
  }
  return static_cast<float>(metres / scale);
}

void TSVectorMapView::fitBounds(const TSBoundingBox& box, platform::Size padding) {
  tsLog(TSLogLevelDebug, "FitBounds: %s", box.description().c_str());
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  VX_GPSToMercator(box.topLeftCoordinate().longitude, box.topLeftCoordinate().latitude, &left,
                   &top);
  VX_GPSToMercator(box.bottomRightCoordinate().longitude, box.bottomRightCoordinate().latitude,
                   &right, &bottom);
  // The integer part of the screen scale turns points into the engine's pixels: a 390 by 844 frame
  // at scale 3 gives a 1170 by 2532 viewport, and the padding is scaled the same way.
  const double scale = std::trunc(platform::Screen::main().scale());
  const platform::Rect rect = frame();
  // The viewport is set first so that the box is fitted to the frame's current size.
  VX_SetViewport(0, 0, engineInt(rect.size.width * scale), engineInt(rect.size.height * scale));
  VX_SetBoundingBox(left, top, right, bottom, 0.0f, engineInt(padding.width * scale),
                    engineInt(padding.height * scale));
  requestRender();
}

void TSVectorMapView::centerOnCurrentPosition() {
  const auto positioner = TSPositionerService::sharedInstance();
  if (!mapVisible()) {
    // Before the first fix the positioner answers (0, 0): keeping the saved centre beats
    // coming back over the open sea.
    const platform::Location position = positioner->currentCoordinate();
    if (position.latitude == 0.0 && position.longitude == 0.0) {
      return;
    }
    // Only the centre of the saved region changes; its zoom level is kept.
    TSCoordinateRegion region = currentCache()->tsRegionCurrentRegion();
    region.center = position;
    currentCache()->setTsRegionCurrentRegion(region);
    return;
  }
  auto& manager = TSMapViewManager::sharedInstance();
  if (const auto onScreen = manager.vectorMapViewOnScreen()) {
    const TSCoordinateRegion region = onScreen->visibleRegion();
    const platform::Location position = positioner->currentCoordinate();
    TSMapViewDelegate* delegate = onScreen->delegate();
    const auto mapView = manager.mapViewOnScreen();
    // The delegate is told only when both latitude and longitude differ from the visible centre,
    // and it gets the region before the centring move starts.
    if (position.latitude != region.center.latitude &&
        position.longitude != region.center.longitude && delegate != nullptr &&
        delegate->respondsToDidEndRegionChangeToRegion()) {
      delegate->mapViewDidEndRegionChangeToRegion(mapView.get(), onScreen->visibleRegion());
    }
  }
  // The current zoom is kept while the camera moves to the position over 1.5 seconds.
  VX_CenterOnPosition(VX_GetZoom(), 0, kCenterOnPositionDurationMs);
  requestRender();
}

void TSVectorMapView::changeVisibleRegion(const TSCoordinateRegion& region, bool animated) {
  if (!mapVisible()) {
    // Off screen, only the saved region takes the new one.
    currentCache()->setTsRegionCurrentRegion(region);
    return;
  }
  // The position move follows the animated flag, while the zoom always passes 0 as its second
  // argument.
  VX_SetViewPosition(region.center.longitude, region.center.latitude, animated ? 1 : 0,
                     kRegionMoveDurationMs);
  VX_SetZoom(region.zoomLevel, 0, kZoomDurationMs);
}

void TSVectorMapView::showRoute(bool show) {
  VX_AllowRouteRendering(show ? 1 : 0);
}

void TSVectorMapView::renderMapImageInBoundingBox(const TSBoundingBox& box, const std::string& path,
                                                  platform::Size size) {
  // The completion callback posts its delegate notice to the main queue; a request of 0 is taken
  // as not started, so no frame is asked for.
  const int request = VX_SetOffportBBoxRequest(
      TSUtils::vxBoundingBoxForBoundingBox(box), engineInt(size.width), engineInt(size.height),
      path.c_str(), &TSVectorMapView::offportRequestCompletedCallback);
  // The image is drawn by a later frame: a map at rest would otherwise never draw one.
  if (request != 0) {
    requestRender();
  }
}

bool TSVectorMapView::updateCurrentPosition(std::shared_ptr<platform::View> view) {
  if (view == nullptr) {
    // Only the stored view is dropped; restoreCurrentPosition also switches the engine back to its
    // standard icon.
    customCurrentPositionView_ = nullptr;
    return false;
  }
  bool answer = false;
  if (mapVisible()) {
    const platform::Rect bounds = view->bounds();
    // The side is worked out from the truncated bounds, as for annotation pictures.
    const int side = TSAnnotationBitmap::properAnnotationSizeForViewWithWidthAndHeight(
        engineInt(bounds.size.width), engineInt(bounds.size.height));
    const std::vector<std::uint8_t> bitmap = TSAnnotationBitmap::convertViewToBitmap(*view);
    // An empty bitmap is read as a view larger than the maximum side.
    if (bitmap.empty()) {
      tsLog(TSLogLevelError, "TSVectorMapView current position view refused: side %d above %d",
            side, TSAnnotationBitmap::kMaximumSide);
    } else {
      // The answer reflects only loading the picture; the icon switch and the frame follow
      // whatever the engine answered.
      answer = VX_SetCustomCCPIconFromArray(bitmap.data(), side, side) != 0;
      VX_SetCCPIcon(kCustomPositionIcon);
      requestRender();
    }
  }
  // The view is kept even when off screen or refused.
  customCurrentPositionView_ = std::move(view);
  return answer;
}

void TSVectorMapView::restoreCurrentPosition() {
  customCurrentPositionView_ = nullptr;
  if (mapVisible()) {
    // Off screen, only the stored view is cleared.
    VX_SetCCPIcon(kStandardPositionIcon);
  }
}

bool TSVectorMapView::showsCompassOnScreen() const {
  const auto mapView = TSMapViewManager::sharedInstance().mapViewOnScreen();
  // The compass setting comes from whichever map view is on screen, not from this view.
  return mapView != nullptr && mapView->settings()->showCompass();
}

bool TSVectorMapView::startCurrentPositionAnnimation(
    const TSCurrentPositionAnimationSettings& settings) {
  // A nonzero engine answer counts as started.
  return VX_SetCCPAnimation(TSUtils::currentPositionAnimationInfo(settings)) != 0;
}

bool TSVectorMapView::stopCurrentPositionAnnimation() {
  return VX_StopCCPAnimation() != 0;
}
