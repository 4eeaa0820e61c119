/*
 * Flat-interface functions for shapes the host draws over the map, for the drive hull the route
 * manager computes, and for the heat map. Shape adders and removers reach the renderer through
 * liveRenderer, which answers null until the engine is initialised. They hand the shape to the
 * renderer's drawable object store, then call objectsChanged so the next frame draws it. The drive
 * hull and heat map functions read the renderer pointer directly, without that check.
 * VX_SetDriveHull builds an SRouteManagerInput, normalising the energy profile when the unit is 2,
 * and asks the route manager to start the computation.
 */
#include "shared/vxcc/interface/overlays/VXObjectInterface.h"

#include <cmath>

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/SRouteManagerInput.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// The unit value for which an energy profile is required and normalised.
constexpr int kEnergyUnit = 2;
// Profiles whose smallest positive value is below this are taken as they are.
constexpr float kMinEnergyDivisor = 0.001f;

MapRenderer* liveRenderer() {
  VXEngineState& state = VXEngineState::instance();
  return state.initialized.load() ? state.renderer : nullptr;
}

// A null pointer gives transparent black; otherwise four floats are read in RGBA order, so a null
// fill or stroke draws nothing visible.
GLColor colourOf(const float* rgba) {
  if (rgba == nullptr) {
    return GLColor{0.0f, 0.0f, 0.0f, 0.0f};
  }
  return GLColor{rgba[0], rgba[1], rgba[2], rgba[3]};
}

// Every change to the host's objects is drawn by the next frame.
void objectsChanged(MapRenderer& renderer) {
  renderer.markOverlaysChanged();
  VXEngineState::instance().raiseRedraw();
}

}  // namespace

bool VX_AddObjectPolygon(int identifier, const std::vector<VXCoordinate>& points,
                         const float* fillColour, const float* strokeColour, int borderWidth,
                         int borderDotSize, int borderDotSpacing, int lineStyle) {
  vxApiLog("VX_AddObjectPolygon points.size=%ld", static_cast<long>(points.size()));
  MapRenderer* renderer = liveRenderer();
  if (renderer == nullptr) {
    return false;
  }
  // Answers true whenever the renderer is live, once the shape has been handed to the store.
  renderer->drawableObjects().addPolygon(identifier, points, colourOf(fillColour),
                                         colourOf(strokeColour), borderWidth, borderDotSize,
                                         borderDotSpacing, lineStyle);
  objectsChanged(*renderer);
  return true;
}

bool VX_AddObjectMaskPolygon(int identifier, const std::vector<VXCoordinate>& points,
                             const float* fillColour, const float* strokeColour, int borderWidth,
                             float maskScale, int borderDotSize, int borderDotSpacing,
                             int lineStyle) {
  vxApiLog("VX_AddObjectMaskPolygon points.size=%ld", static_cast<long>(points.size()));
  MapRenderer* renderer = liveRenderer();
  if (renderer == nullptr) {
    return false;
  }
  renderer->drawableObjects().addMaskPolygon(identifier, points, colourOf(fillColour),
                                             colourOf(strokeColour), borderWidth, maskScale,
                                             borderDotSize, borderDotSpacing, lineStyle);
  objectsChanged(*renderer);
  return true;
}

bool VX_AddObjectCircle(int identifier, const VXCoordinate& centre, float radius, int segments,
                        const float* fillColour, const float* strokeColour, int borderWidth,
                        int borderDotSize, int borderDotSpacing, int lineStyle) {
  vxApiLog("VX_AddObjectCircle");
  MapRenderer* renderer = liveRenderer();
  if (renderer == nullptr) {
    return false;
  }
  renderer->drawableObjects().addCircle(identifier, centre, radius, segments, colourOf(fillColour),
                                        colourOf(strokeColour), borderWidth, borderDotSize,
                                        borderDotSpacing, lineStyle);
  objectsChanged(*renderer);
  return true;
}

bool VX_AddObjectMaskCircle(int identifier, const VXCoordinate& centre, float radius, int segments,
                            const float* fillColour, const float* strokeColour, int borderWidth,
                            float maskScale, int borderDotSize, int borderDotSpacing,
                            int lineStyle) {
  vxApiLog("VX_AddObjectMaskCircle");
  // Like its siblings: true only when the shape reached the layer.
  MapRenderer* renderer = liveRenderer();
  if (renderer == nullptr) {
    return false;
  }
  renderer->drawableObjects().addMaskCircle(
      identifier, centre, radius, segments, colourOf(fillColour), colourOf(strokeColour),
      borderWidth, maskScale, borderDotSize, borderDotSpacing, lineStyle);
  objectsChanged(*renderer);
  return true;
}

bool VX_AddObjectPolyline(int identifier, const std::vector<VXCoordinate>& points,
                          const float* lineColour, int lineWidth, const float* backgroundColour,
                          int backgroundWidth, int borderDotSize, int borderDotSpacing,
                          int lineStyle) {
  vxApiLog("VX_AddObjectPolyline points.size=%ld", static_cast<long>(points.size()));
  MapRenderer* renderer = liveRenderer();
  if (renderer == nullptr) {
    return false;
  }
  renderer->drawableObjects().addPolyline(identifier, points, colourOf(lineColour), lineWidth,
                                          colourOf(backgroundColour), backgroundWidth,
                                          borderDotSize, borderDotSpacing, lineStyle);
  objectsChanged(*renderer);
  return true;
}

bool VX_RemoveObject(int identifier) {
  vxApiLog("VX_RemoveObject %d", identifier);
  MapRenderer* renderer = liveRenderer();
  if (renderer == nullptr) {
    return false;
  }
  // A redraw is raised even when nothing was removed; the answer is the store's own.
  const bool removed = renderer->drawableObjects().remove(identifier);
  objectsChanged(*renderer);
  return removed;
}

void VX_RemoveAllObjects() {
  vxApiLog("VX_RemoveAllObjects");
  if (MapRenderer* renderer = liveRenderer()) {
    renderer->drawableObjects().clear();
    objectsChanged(*renderer);
  }
}

int VX_GetObjectAtLocation(const VXCoordinate& position) {
  vxApiLog("VX_GetObjectAtLocation %g %g", position.longitude, position.latitude);
  MapRenderer* renderer = liveRenderer();
  if (renderer == nullptr) {
    return 0;
  }
  const VXViewState* view = VXEngineState::instance().viewState;
  // Without a view state, density 1 is used; the hit test gets scale times density and the
  // density, e.g. scale 2 and density 3 pass 6 and 3, with latitude before longitude.
  const double density = view != nullptr ? static_cast<double>(view->density) : 1.0;
  return renderer->drawableObjects().objectAtLocation(
      position.latitude, position.longitude, static_cast<double>(renderer->getScale()) * density,
      density);
}

bool VX_SetDriveHull(int transportMode, int unit, int connectionMode, float range, const double* x,
                     const double* y, const std::vector<float>& energyProfile, bool roundTrip) {
  vxApiLog("VX_SetDriveHull %d %d %d", transportMode, unit, connectionMode);
  VXEngineState& state = VXEngineState::instance();
  // Written as `!(range > 0)` so a NaN range is rejected too.
  if (!state.initialized.load() || state.routeManager == nullptr || !(range > 0.0f) ||
      x == nullptr || y == nullptr) {
    return false;
  }
  // With unit 2, the profile must have exactly kEnergyWeightCount entries, checked before any
  // routing profile is chosen.
  if (unit == kEnergyUnit && energyProfile.size() != SRouteSolverInput::kEnergyWeightCount) {
    return false;
  }
  SRouteManagerInput input;
  // Fails when selectRoutingProfile rejects the transport mode and unit pair.
  if (!selectRoutingProfile(input, transportMode, unit)) {
    return false;
  }
  if (unit == kEnergyUnit) {
    // The divisor is the smallest positive weight; e.g. {0, 2, 0.5, 4} gives 0.5 and the
    // normalised weights {0, 4, 1, 8}.
    float divisor = energyProfile.front();
    bool found = false;
    for (const float value : energyProfile) {
      if (value > 0.0f && (!found || value < divisor)) {
        divisor = value;
        found = true;
      }
    }
    // No positive weight, a smallest weight below 0.001 such as 0.0005, or NaN all fall back to
    // divisor 1, which leaves the weights as they are.
    if (!(divisor >= kMinEnergyDivisor)) {
      divisor = 1.0f;
    }
    input.energyWeights = energyProfile;
    input.weightFactor = divisor;
    input.normalisedEnergyWeights.clear();
    for (const float value : energyProfile) {
      input.normalisedEnergyWeights.push_back(value / divisor);
    }
  }
  input.connectionMode = connectionMode;
  // Range and start position pass through saturatingTruncate; startGeo is derived from the
  // truncated Mercator start, not from *x and *y.
  input.range = saturatingTruncate(range);
  input.startMercator = {saturatingTruncate(*x), saturatingTruncate(*y)};
  const vec2<double> start = mercatorToGPS(input.startMercator[0], input.startMercator[1]);
  input.startGeo = {static_cast<float>(start.x), static_cast<float>(start.y)};
  input.roundTrip = roundTrip;
  // True means only that the input was accepted and the computation started.
  state.routeManager->startDriveHullComputation(input);
  return true;
}

void VX_DriveHullSwitch(bool on) {
  vxApiLog("VX_DriveHullSwitch %d", on ? 1 : 0);
  // Uses the renderer pointer without the initialised check the shape functions make.
  if (MapRenderer* renderer = VXEngineState::instance().renderer) {
    renderer->driveHull().setEnabled(on);
  }
}

bool VX_GetDriveHullBoundingBox(VXBoundingBox* box) {
  vxApiLog("VX_GetDriveHullBoundingBox");
  MapRenderer* renderer = VXEngineState::instance().renderer;
  // The box is written only when boundingBox succeeds, taking the four corners in order.
  int32_t corners[4] = {};
  if (renderer == nullptr || box == nullptr || !renderer->driveHull().boundingBox(corners)) {
    return false;
  }
  *box = VXBoundingBox{corners[0], corners[1], corners[2], corners[3]};
  return true;
}

int VX_GetPointToDriveHullPosition(const double* x, const double* y) {
  // Null coordinates are logged as 0, so the log line never reads through a null pointer.
  vxApiLog("VX_GetPointToDriveHullPosition %lf %lf", x != nullptr ? *x : 0.0,
           y != nullptr ? *y : 0.0);
  MapRenderer* renderer = VXEngineState::instance().renderer;
  if (renderer == nullptr || x == nullptr || y == nullptr) {
    // 2 answers a missing renderer or coordinate; any other value comes from pointToPosition.
    return 2;
  }
  return renderer->driveHull().pointToPosition(*x, *y);
}

void VX_HeatMapSwitch(bool on, int mode, const std::vector<int>& filter, bool buildNow) {
  vxApiLog("VX_HeatMapSwitch %d %d filter.size=%ld", on ? 1 : 0, mode,
           static_cast<long>(filter.size()));
  if (MapRenderer* renderer = VXEngineState::instance().renderer) {
    // Each argument goes to the drive hull's heat map unchanged.
    renderer->driveHull().setHeatMap(on, mode, filter, buildNow);
  }
}
