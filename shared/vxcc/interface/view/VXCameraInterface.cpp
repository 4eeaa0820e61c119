/*
 * Moves and reads the map camera for the flat interface. Most calls get the renderer through
 * liveRenderer and return, or give 0, while the engine is not initialised. animationFor chooses
 * between animating through the matcher's view smoother (animated = 1 with a record) and setting
 * the renderer at once. Zoom steps first stop the matcher's position following, and some of the
 * immediate changes raise a redraw. Elevation is read through the map access's elevation manager,
 * and the free-camera setters reach the renderer without the initialised check.
 */
#include "shared/vxcc/interface/view/VXCameraInterface.h"

#include <cmath>

#include "shared/vxcc/base/easing/Easing.h"
#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/interface/view/VXAnimationInterface.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/positioning/smoothing/AnimationThread.h"
#include "shared/vxcc/positioning/smoothing/ViewSmoother.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// The renderer of an initialised engine, or null.
MapRenderer* liveRenderer() {
  VXEngineState& state = VXEngineState::instance();
  return state.initialized.load() ? state.renderer : nullptr;
}

// The view smoother of the matcher's animation record when the call asks for an animation
// (animated = 1) and the engine has a matcher; else null, and the call acts at once.
ViewSmoother* animationFor(int animated) {
  if (animated != 1) {
    return nullptr;
  }
  AnimationThread* record = mapViewAnimationRecord();
  return record != nullptr ? &record->smoother : nullptr;
}

}  // namespace

void VX_SetZoom(float zoom, int animated, int duration) {
  vxApiLog("VX_SetZoom %f %d %d", static_cast<double>(zoom), animated, duration);
  MapRenderer* renderer = liveRenderer();
  if (renderer == nullptr) {
    return;
  }
  // An animated change goes to the smoother and returns without raising a redraw here; only the
  // immediate path raises one.
  if (ViewSmoother* smoother = animationFor(animated)) {
    smoother->animateZoom(zoom, duration);
    return;
  }
  renderer->setZoom(zoom);
  VXEngineState::instance().raiseRedraw();
}

void VX_ZoomInAt(double x, double y, float step, int animated, int duration) {
  vxApiLog("VX_ZoomInAt %g %g %f %d %d", x, y, static_cast<double>(step), animated, duration);
  MapRenderer* renderer = liveRenderer();
  // !(step > 0) also turns away a NaN step, since every comparison with NaN fails; a zero or
  // negative step does nothing.
  if (renderer == nullptr || !(step > 0.0f)) {
    return;
  }
  // The target is absolute. At zoom 12.5 with step 1 the view is asked for 13.5, and a target
  // outside the renderer's limits ends the call with nothing changed.
  const float target = renderer->getZoom() + step;
  VXEngineState& state = VXEngineState::instance();
  // Unlike VX_ZoomOut, zooming in needs a matcher and returns without one.
  if (!renderer->isZoomInLimits(target) || state.matcher == nullptr) {
    return;
  }
  // Position following is switched off first, whether the zoom then animates or happens at once.
  state.matcher->setCcpFollowing(false);
  if (ViewSmoother* smoother = animationFor(animated)) {
    smoother->zoomInAt(x, y, target, duration);
    return;
  }
  // The point under the finger stays where it is.
  ViewSmoother::zoomInAtImmediate(*renderer, x, y, target);
  state.raiseRedraw();
}

void VX_ZoomOut(float step, int animated, int duration) {
  vxApiLog("VX_ZoomOut %f %d %d", static_cast<double>(step), animated, duration);
  MapRenderer* renderer = liveRenderer();
  if (renderer == nullptr || !(step > 0.0f)) {
    return;
  }
  const float target = renderer->getZoom() - step;
  if (!renderer->isZoomInLimits(target)) {
    return;
  }
  if (MapMatcher* matcher = VXEngineState::instance().matcher) {
    matcher->setCcpFollowing(false);
  }
  if (ViewSmoother* smoother = animationFor(animated)) {
    smoother->animateZoom(target, duration);
    return;
  }
  // The immediate zoom-out raises no redraw here, unlike VX_SetZoom.
  renderer->setZoom(target);
}

// Gives 0 while the engine is not initialised, the same value a real zoom of 0 would give.
float VX_GetZoom() {
  vxApiLog("VX_GetZoom");
  MapRenderer* renderer = liveRenderer();
  return renderer != nullptr ? renderer->getZoom() : 0.0f;
}

float VX_GetScale() {
  vxApiLog("VX_GetScale");
  MapRenderer* renderer = liveRenderer();
  return renderer != nullptr ? renderer->getScale() : 0.0f;
}

void VX_SetZoomLimits(float minimum, float maximum) {
  vxApiLog("VX_SetZoomLimits %f %f", static_cast<double>(minimum), static_cast<double>(maximum));
  if (MapRenderer* renderer = liveRenderer()) {
    renderer->setZoomLimits(minimum, maximum);
  }
}

void VX_SetAngle(float bearing, int animated, int duration) {
  vxApiLog("VX_SetAngle %f %d %d", static_cast<double>(bearing), animated, duration);
  MapRenderer* renderer = liveRenderer();
  if (renderer == nullptr) {
    return;
  }
  if (ViewSmoother* smoother = animationFor(animated)) {
    smoother->animateAngle(bearing, duration);
    return;
  }
  // Bearing handed on unchanged; the immediate path raises no redraw.
  renderer->setAngle(bearing);
}

float VX_GetAngle() {
  vxApiLog("VX_GetAngle");
  MapRenderer* renderer = liveRenderer();
  return renderer != nullptr ? renderer->getAngle() : 0.0f;
}

void VX_SetViewPosition(double longitude, double latitude, int animated, int duration) {
  vxApiLog("VX_SetViewPosition %g %g %d %d", longitude, latitude, animated, duration);
  MapRenderer* renderer = liveRenderer();
  // A centre that is not a number would poison every later conversion.
  if (renderer == nullptr || std::isnan(longitude) || std::isnan(latitude)) {
    return;
  }
  if (ViewSmoother* smoother = animationFor(animated)) {
    smoother->animateToGpsPosition(longitude, latitude, duration);
    return;
  }
  renderer->setViewCenterGPS(longitude, latitude);
}

// Both outputs must be non-null. Otherwise, or without a renderer, they keep the caller's values.
void VX_GetViewPositionGPS(double* longitude, double* latitude) {
  vxApiLog("VX_GetViewPositionGPS");
  MapRenderer* renderer = liveRenderer();
  if (renderer == nullptr || longitude == nullptr || latitude == nullptr) {
    return;
  }
  renderer->getViewCenterGPS(*longitude, *latitude);
}

void VX_CenterOnPosition(float zoom, int animated, int duration) {
  vxApiLog("VX_CenterOnPosition %f %d %d", static_cast<double>(zoom), animated, duration);
  MapRenderer* renderer = liveRenderer();
  // Before the first position fix the position is no place at all: the view stays.
  if (renderer == nullptr || !renderer->ccpPositionSet()) {
    return;
  }
  // Zero-initialised, then filled with the current position in Mercator units.
  double x = 0.0;
  double y = 0.0;
  renderer->getCCPPositionMercator(x, y);
  if (ViewSmoother* smoother = animationFor(animated)) {
    // The centre eases out and the zoom in, for this one animation each.
    smoother->setEasing(ViewSmoother::kChannelPosition, kEaseOutCubic, 1);
    smoother->setEasing(ViewSmoother::kChannelZoom, kEaseInCubic, 1);
    // Position and zoom are given the same duration, so both animations are set to last equally
    // long.
    smoother->animateToMercator(x, y, duration);
    smoother->animateZoom(zoom, duration);
    return;
  }
  // The immediate path sets the centre before the zoom, then raises a redraw.
  renderer->setViewCenterMercator(x, y);
  renderer->setZoom(zoom);
  VXEngineState::instance().raiseRedraw();
}

void VX_SetBoundingBox(double x0, double y0, double x1, double y1, float unused, int paddingX,
                       int paddingY) {
  vxApiLog("VX_SetBoundingBox %g %g %g %g %f %d %d", x0, y0, x1, y1, static_cast<double>(unused),
           paddingX, paddingY);
  MapRenderer* renderer = liveRenderer();
  if (renderer == nullptr) {
    return;
  }
  // Each coordinate is truncated toward zero with saturation, so 1234.9 becomes 1234 and -1234.9
  // becomes -1234, and a value past the target range gives its bound. The fifth value is passed on
  // as received.
  renderer->SetBoundingBox(saturatingTruncate(x0), saturatingTruncate(y0), saturatingTruncate(x1),
                           saturatingTruncate(y1), unused, paddingX, paddingY);
  VXEngineState::instance().raiseRedraw();
}

bool VX_SetView3D(int on) {
  vxApiLog("VX_SetView3D %d", on);
  MapRenderer* renderer = liveRenderer();
  if (renderer == nullptr) {
    return false;
  }
  // The call answers true once the renderer is reached, whatever setView3D does, and raises no
  // redraw, unlike VX_SetViewTerrain.
  renderer->setView3D(on != 0);
  return true;
}

bool VX_GetView3D() {
  vxApiLog("VX_GetView3D");
  MapRenderer* renderer = liveRenderer();
  // Also false while the engine is not initialised.
  return renderer != nullptr && renderer->getView3D();
}

bool VX_SetViewTerrain(int on) {
  vxApiLog("VX_SetViewTerrain %d", on);
  MapRenderer* renderer = liveRenderer();
  if (renderer == nullptr) {
    return false;
  }
  renderer->setViewTerrain(on != 0);
  VXEngineState::instance().raiseRedraw();
  return true;
}

// Two modes, chosen by requestKey. When requestKey is null, the stored elevation is read and the
// result is 0. When it is given, the terrain query may report a tile still pending; its id goes to
// *requestKey and its status is returned. -1 means no initialised engine or no map access.
int VX_GetElevationAtPosition(VXCoordinate position, int download, int* elevation,
                              int* requestKey) {
  vxApiLog("VX_GetElevationAtPosition %g %g", position.longitude, position.latitude);
  MapAccess* mapAccess = VXEngineState::instance().mapAccess;
  if (liveRenderer() == nullptr || mapAccess == nullptr) {
    return -1;
  }
  // GPS degrees become Mercator coordinates, the units both elevation queries take.
  const vec2<double> mercator = gpsToMercator(position.longitude, position.latitude);
  ElevationManager& heights = mapAccess->elevationManager();
  if (requestKey == nullptr) {
    // The Mercator coordinates are truncated toward zero for this query, while the terrain query
    // below takes them unrounded.
    const float metres =
        heights.getElevation(std::trunc(mercator.x), std::trunc(mercator.y),
                             ElevationManager::kQueryLevel, ElevationManager::kAllComponents, true);
    if (elevation != nullptr) {
      *elevation = saturatingTruncate(metres);
    }
    return 0;
  }
  float metres = 0.0f;
  uint32_t tileId = 0;
  // Only download == 1 asks for a missing tile to be fetched; any other value only reads.
  const int status = heights.getTerrainElevation(
      mercator.x, mercator.y, ElevationManager::kQueryLevel, download == 1, metres, tileId);
  // Where no tile exists the height is known: sea level, nothing to wait for.
  if (status == ElevationManager::kTerrainReady || status == ElevationManager::kTerrainNoData) {
    if (elevation != nullptr) {
      *elevation = saturatingTruncate(metres);
    }
    return 0;
  }
  *requestKey = static_cast<int>(tileId);
  return status;
}

// The three free-camera setters skip the initialised check and reach the renderer whenever one is
// set. They give false also when the renderer refuses the value.
bool VX_FreeCameraSetCenterPosition(float value) {
  vxApiLog("VX_FreeCameraSetCenterPosition");
  MapRenderer* renderer = VXEngineState::instance().renderer;
  return renderer != nullptr && renderer->freeCameraSetCenterPosition(value);
}

bool VX_FreeCameraSetRotationAngle(float degrees) {
  vxApiLog("VX_FreeCameraSetRotationAngle");
  MapRenderer* renderer = VXEngineState::instance().renderer;
  return renderer != nullptr && renderer->freeCameraSetRotationAngle(degrees);
}

bool VX_FreeCameraSetDistance(float distance) {
  vxApiLog("VX_FreeCameraSetDistance");
  MapRenderer* renderer = VXEngineState::instance().renderer;
  return renderer != nullptr && renderer->freeCameraSetDistance(distance);
}
