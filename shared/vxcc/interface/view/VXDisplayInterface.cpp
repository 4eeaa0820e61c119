/*
 * Forwards the host's display switches to the renderer: place filters and icons, road overlays,
 * the drawing order, the compass and the position marker with its icon and pulse. Most calls log
 * an API line and then act only through liveRenderer, which is null until the engine is
 * initialised, so the call becomes a no-op or answers 0 or false. Switches that change what the
 * place tiles contain empty the place tile cache so those tiles are built again.
 */
#include "shared/vxcc/interface/view/VXDisplayInterface.h"

#include <algorithm>
#include <vector>

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"

void VX_SetPOIViewState(int first, int second, int third) {
  vxApiLog("VX_SetPOIViewState %d %d %d", first, second, third);
  VXEngineState& state = VXEngineState::instance();
  // This checks the initialised flag and the renderer directly, because liveRenderer is declared
  // further down.
  if (!state.initialized.load() || state.renderer == nullptr) {
    return;
  }
  // The cache is emptied before the new state is set. The three ints collapse to bools, so any
  // non-zero value counts as on.
  state.renderer->clearRenderTileCaches(MapRenderer::kPoiCache);
  state.renderer->setPOIViewState(first != 0, second != 0, third != 0);
}

namespace {

// Returns null until the initialised flag is set, even when a renderer already exists.
MapRenderer* liveRenderer() {
  VXEngineState& state = VXEngineState::instance();
  return state.initialized.load() ? state.renderer : nullptr;
}

}  // namespace

void VX_ShowStreetSigns(int on) {
  vxApiLog("VX_ShowStreetSigns %d", on);
  if (MapRenderer* renderer = liveRenderer()) {
    // The flag is stored atomically on the tile builder. Only this road switch asks for a redraw;
    // the one-way and bicycle-lane switches below just store their flags.
    renderer->tileRenderBuilder().streetSigns.store(on != 0);
    VXEngineState::instance().raiseRedraw();
  }
}

void VX_ShowOneWays(int on) {
  vxApiLog("VX_ShowOneWays %d", on);
  if (MapRenderer* renderer = liveRenderer()) {
    renderer->tileRenderBuilder().oneWays.store(on != 0);
  }
}

void VX_RenderBicycleLanes(int on) {
  vxApiLog("VX_RenderBicycleLanes %d", on);
  if (MapRenderer* renderer = liveRenderer()) {
    renderer->tileRenderBuilder().bicycleLanes.store(on != 0);
  }
}

void VX_RenderHouseNumbers(int on) {
  vxApiLog("VX_RenderHouseNumbers %d", on);
  if (MapRenderer* renderer = liveRenderer()) {
    renderer->setRenderHouseNumbers(on != 0);
  }
}

void VX_SetPOIIconVisibility(int visible) {
  vxApiLog("VX_SetPOIIconVisibility %d", visible);
  if (MapRenderer* renderer = liveRenderer()) {
    renderer->clearRenderTileCaches(MapRenderer::kPoiCache);
    renderer->setShowPOIIcons(visible != 0);
  }
}

bool VX_SetDrawingOrder(const int* order, int count) {
  vxApiLog("VX_SetDrawingOrder");
  MapRenderer* renderer = liveRenderer();
  // A null list passes here only with count 0, which the size check below then refuses. A negative
  // count fails before any pointer arithmetic.
  if (renderer == nullptr || (order == nullptr && count != 0) || count < 0) {
    return false;
  }
  // Longer lists are refused without being read in full.
  if (count != 2) {
    return false;
  }
  // The renderer's answer is returned as is, so the renderer can still refuse entries outside the
  // values it allows.
  return renderer->setDrawingOrder(std::vector<int>(order, order + count));
}

int VX_GetDrawingOrder(int* order, int capacity) {
  vxApiLog("VX_GetDrawingOrder");
  MapRenderer* renderer = liveRenderer();
  if (renderer == nullptr || order == nullptr || capacity <= 0) {
    return 0;
  }
  const std::vector<int> current = renderer->drawingOrder();
  // Copies as many entries as fit: capacity 1 against an order of two entries copies one and
  // answers 1, with no sign that an entry was left out.
  const int copied = std::min(capacity, static_cast<int>(current.size()));
  std::copy_n(current.begin(), copied, order);
  return copied;
}

void VX_SetNorthIndicator(int show, int offsetX, int offsetY) {
  vxApiLog("VX_SetNorthIndicator %d %d %d", show, offsetX, offsetY);
  // This reads the renderer pointer directly, so it also acts before initialisation.
  if (MapRenderer* renderer = VXEngineState::instance().renderer) {
    renderer->setNorthIndicator(show != 0, offsetX, offsetY);
  }
}

// Writes no API line, and fails without touching the array when there is no live renderer.
bool VX_GetCompassRect(float rectangle[4]) {
  MapRenderer* renderer = liveRenderer();
  if (renderer == nullptr || rectangle == nullptr) {
    return false;
  }
  // The rectangle's fields are converted to float one at a time, in x, y, width, height order.
  const MapRenderer::ScreenRect rect = renderer->compassRect();
  rectangle[0] = static_cast<float>(rect.x);
  rectangle[1] = static_cast<float>(rect.y);
  rectangle[2] = static_cast<float>(rect.width);
  rectangle[3] = static_cast<float>(rect.height);
  return true;
}

void VX_ShowPosition(int show) {
  vxApiLog("VX_ShowPosition %d", show);
  if (MapRenderer* renderer = liveRenderer()) {
    renderer->ccpMarker().setVisible(show != 0);
  }
}

void VX_SetCCPIcon(int icon) {
  vxApiLog("VX_SetCCPIcon %d", icon);
  if (MapRenderer* renderer = liveRenderer()) {
    renderer->ccpMarker().setIcon(icon);
  }
}

int VX_SetCustomCCPIconFromArray(const unsigned char* pixels, int width, int height) {
  vxApiLog("VX_SetCustomCCPIconFromArray %d %d", width, height);
  MapRenderer* renderer = liveRenderer();
  // The checks on pixels and sizes belong to the marker; without a renderer the call answers 0
  // without looking at the pixels.
  return renderer != nullptr ? renderer->ccpMarker().setCustomIcon(pixels, width, height) : 0;
}

bool VX_IsCCPAtPosition(double x, double y, double tolerance) {
  vxApiLog("VX_IsCCPAtPosition %g %g %g", x, y, tolerance);
  MapRenderer* renderer = liveRenderer();
  // Without a renderer this short-circuits to false.
  return renderer != nullptr && renderer->isCCPAtScreenPoint(x, y, tolerance);
}

int VX_SetCCPAnimation(const VXCCPAnimationInfo& animation) {
  vxApiLog("VX_SetCCPAnimation");
  MapRenderer* renderer = liveRenderer();
  // The start and stop results come from the renderer's animation controller.
  return renderer != nullptr ? renderer->animations().startCcpAnimation(animation) : 0;
}

int VX_StopCCPAnimation() {
  vxApiLog("VX_StopCCPAnimation");
  MapRenderer* renderer = liveRenderer();
  return renderer != nullptr ? renderer->animations().stopCcpAnimation() : 0;
}

void VX_ShowAccuracyCircle(int show) {
  vxApiLog("VX_ShowAccuracyCircle %d", show);
  if (MapRenderer* renderer = liveRenderer()) {
    renderer->setShowAccuracyCircle(show != 0);
  }
}

void VX_SetHeadingMode(int mode) {
  // Unlike the calls around it, this writes no API line.
  if (MapRenderer* renderer = liveRenderer()) {
    renderer->setHeadingMode(mode);
  }
}

void VX_ShowStreetNamesAsPopups(int on) {
  vxApiLog("VX_ShowStreetNamesAsPopups %d", on);
  if (MapRenderer* renderer = liveRenderer()) {
    renderer->setStreetNamesAsPopups(on != 0);
  }
}

void VX_ShowWikiCityPOIs(int on) {
  // Only the API line is written; the flag is not stored anywhere.
  vxApiLog("VX_ShowWikiCityPOIs %d", on);
}
