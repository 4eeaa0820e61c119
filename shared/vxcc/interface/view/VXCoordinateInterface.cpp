/*
 * Converts between longitude and latitude, Mercator units, screen points and zoom or scale for the
 * host. Each call writes its API line through vxApiLog, then acts only once the engine's
 * initialised flag is set. The screen conversions also need the view state, which they reach
 * through initializedView. Projections to the screen work on a copy of the view, taken through the
 * renderer when one exists, so a camera that the host or the animation thread moves cannot change
 * halfway through one conversion. The zoom and scale pair are inverses built on
 * ZoomScaleTable::scale(0).
 */
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/state/ZoomScaleTable.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

bool engineInitialized() {
  return VXEngineState::instance().initialized.load();
}

}  // namespace

void VX_GPSToMercator(double longitude, double latitude, double* x, double* y) {
  vxApiLog("VX_GPSToMercator %g %g %p %p", longitude, latitude, static_cast<void*>(x),
           static_cast<void*>(y));
  // Null outputs are skipped silently, and the caller's variables keep their old values.
  if (!engineInitialized() || x == nullptr || y == nullptr) {
    return;
  }
  const vec2<double> mercator = gpsToMercator(longitude, latitude);
  *x = mercator.x;
  *y = mercator.y;
}

void VX_MercatorToGPS(double x, double y, double* longitude, double* latitude) {
  vxApiLog("VX_MercatorToGPS %g %g %p %p", x, y, static_cast<void*>(longitude),
           static_cast<void*>(latitude));
  if (!engineInitialized() || longitude == nullptr || latitude == nullptr) {
    return;
  }
  const vec2<double> position = mercatorToGPS(x, y);
  *longitude = position.x;
  *latitude = position.y;
}

float VX_ZoomToScale(float zoom) {
  vxApiLog("VX_ZoomToScale %f", static_cast<double>(zoom));
  if (!engineInitialized()) {
    return 0.0f;
  }
  // The scale doubles with each zoom level: zoom 0 gives scale(0), zoom 3 gives eight times it and
  // zoom -1 half of it.
  return ZoomScaleTable::scale(0) * std::exp2(zoom);
}

void VX_GetBoundingBoxByZoom(double longitude, double latitude, int width, int height, float zoom,
                             VXBoundingBox* box) {
  vxApiLog("VX_GetBoundingBoxByZoom %g %g %d %d %f", longitude, latitude, width, height,
           static_cast<double>(zoom));
  VXEngineState& state = VXEngineState::instance();
  if (!state.initialized.load() || state.viewState == nullptr || box == nullptr) {
    return;
  }
  // Both helpers here are the public calls, so each writes its own API line as well.
  const float scale = VX_ZoomToScale(zoom);
  const float density = state.viewState->screenScale;
  // The checks are written as negations so that a NaN scale or density is refused along with zero
  // or negative ones, which would otherwise turn the divisions below into infinities.
  if (!(scale > 0.0f) || !(density > 0.0f)) {
    return;
  }
  double x = 0.0;
  double y = 0.0;
  VX_GPSToMercator(longitude, latitude, &x, &y);
  const int32_t cx = saturatingTruncate(x);
  const int32_t cy = saturatingTruncate(y);
  // This is half the viewport in Mercator units: pixels over density gives points, and points over
  // scale gives units. For example, width 800, density 2 and scale 0.5 give 800 / 2 / 0.5 * 0.5 =
  // 400.
  const int32_t hw = saturatingTruncate(static_cast<float>(width) / density / scale * 0.5f);
  const int32_t hh = saturatingTruncate(static_cast<float>(height) / density / scale * 0.5f);
  // Wide boxes near the world's edge must not wrap round.
  const auto add = [](int32_t a, int32_t b) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(a) + b, INT32_MIN, INT32_MAX));
  };
  // Taking the min and max keeps the corners ordered even when a negative width or height makes
  // the half-extent negative.
  box->minX = std::min(add(cx, -hw), add(cx, hw));
  box->minY = std::min(add(cy, -hh), add(cy, hh));
  box->maxX = std::max(add(cx, -hw), add(cx, hw));
  box->maxY = std::max(add(cy, -hh), add(cy, hh));
}

namespace {

// The live view state, or null before the engine is initialised.
VXViewState* initializedView() {
  VXEngineState& state = VXEngineState::instance();
  return state.initialized.load() ? state.viewState : nullptr;
}

// A copy of the live view: the host and the animation thread change it meanwhile, through
// the renderer's camera lock.
VXViewState viewCopy(const VXViewState& live) {
  MapRenderer* renderer = VXEngineState::instance().renderer;
  return renderer != nullptr ? renderer->liveView() : live;
}

}  // namespace

bool VX_ScreenToGPS(double x, double y, double* longitude, double* latitude) {
  vxApiLog("VX_ScreenToGPS %g %g %p %p", x, y, static_cast<void*>(longitude),
           static_cast<void*>(latitude));
  VXViewState* view = initializedView();
  MapRenderer* renderer = VXEngineState::instance().renderer;
  if (view == nullptr || longitude == nullptr || latitude == nullptr) {
    return false;
  }
  // With a renderer, the projection of its last frame gives the answer, 3D tilt included.
  // Otherwise the view state's own conversion is used, and a zero result there means the point
  // missed.
  if (renderer != nullptr) {
    return renderer->screenToGPS(x, y, *longitude, *latitude);
  }
  return view->screenToGPS(x, y, 0, *longitude, *latitude) != 0;
}

void VX_GPSToScreen(double longitude, double latitude, double* x, double* y) {
  vxApiLog("VX_GPSToScreen %g %g %p %p", longitude, latitude, static_cast<void*>(x),
           static_cast<void*>(y));
  VXViewState* view = initializedView();
  if (view == nullptr || x == nullptr || y == nullptr) {
    return;
  }
  // The conversion runs on a copy so that the camera cannot move between reads of its parts.
  viewCopy(*view).gpsToScreen(longitude, latitude, *x, *y);
}

void VX_MercatorToScreen(double mercatorX, double mercatorY, double* x, double* y) {
  vxApiLog("VX_MercatorToScreen %g %g %p %p", mercatorX, mercatorY, static_cast<void*>(x),
           static_cast<void*>(y));
  VXViewState* view = initializedView();
  if (view == nullptr || x == nullptr || y == nullptr) {
    return;
  }
  viewCopy(*view).mercatorToScreen(mercatorX, mercatorY, *x, *y);
}

float VX_MercatorToMeters(float latitude) {
  vxApiLog("VX_MercatorToMeters %f", static_cast<double>(latitude));
  if (!engineInitialized()) {
    return 0.0f;
  }
  // The latitude goes from degrees to radians, and the cosine then shrinks the metres per unit
  // towards the poles: at latitude 60 the result is half that at the equator.
  const float cosine = std::cos(static_cast<float>(latitude * 0.017453292519943295));
  return static_cast<float>(cosine * 40040000.0 / kMercatorWorldSize);
}

float VX_ScaleToZoom(float scale) {
  vxApiLog("VX_ScaleToZoom %f", static_cast<double>(scale));
  if (!engineInitialized()) {
    return 0.0f;
  }
  // This is the inverse of VX_ZoomToScale: scale(0) gives 0 and twice it gives 1. A scale of 0
  // gives minus infinity and a negative one gives NaN, and both are passed on unchecked.
  return std::log2(scale / ZoomScaleTable::scale(0));
}
