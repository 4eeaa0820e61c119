/*
 * Keeps the engine's parsed map styles, listed in the state's styles map by id, and switches the
 * renderer between them. VX_ParseStyle creates and lists a collection. VX_SwitchStyle reloads
 * style 0 in place from another file, while VX_FastSwitchStyle only makes an already parsed style
 * current. Both switches bracket their work with the renderer's style-switching flag, reset the
 * old style's caches, re-apply the style to the background and traffic, and end by raising a
 * redraw. VX_RemoveStyle deletes collections but spares style 0 and the current one.
 */
#include "shared/vxcc/interface/style/VXStyleInterface.h"

#include <array>
#include <mutex>
#include <string>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"
#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

// Background colours in the order reloadBackgroundTextures receives them (water, landmass, forest,
// glacier), read from the style's current snapshot.
std::array<uint32_t, 4> worldColoursOf(const StyleCollection& style) {
  const WorldSettings& world = style.snapshot()->world;
  return {world.waterColor, world.landmassColor, world.forestColor, world.glacierColor};
}

// What the renderer cached of the previous style's look: render tiles, label sizes and the
// pop-up street names measured and drawn with the previous style's fonts and images.
void resetStyleCaches(VXEngineState& state) {
  state.renderer->clearRenderTileCaches(MapRenderer::kAllCaches);
  // The render-tile caches are cleared before the lock; the label cap heights and pop-up road
  // labels are reset together while the renderer's mutex is held.
  std::lock_guard lock(state.renderer->rendererMutex());
  state.labelCapHeights.fill(0);
  state.renderer->clearPopupRoadLabels();
}

// Points the renderer at the style's folder, reloads its background textures in the style's world
// colours, and re-applies the style to the resized background layers.
void applyStyleToRenderer(VXEngineState& state, StyleCollection& style) {
  MapRenderer& renderer = *state.renderer;
  renderer.setStylePath(style.folderPath());
  renderer.reloadBackgroundTextures(style.folderPath(), worldColoursOf(style));
  renderer.resizeBackgroundLayers();
  renderer.applyStyleToBackgroundLayers(true);
  // Terrain pictures and meshes were drawn in the previous style's colours.
  renderer.resetTerrain();
}

// Traffic is asked for from the new style's zoom thresholds.
void applyStyleToTraffic(VXEngineState& state, const StyleCollection& style) {
  if (state.trafficManager != nullptr) {
    state.trafficManager->updateZoomThresholds(style, true, true);
  }
}

// The parsed collection listed under this id, or null when none is.
StyleCollection* styleWithId(VXEngineState& state, uint32_t styleId) {
  const auto found = state.styles.find(styleId);
  return found == state.styles.end() ? nullptr : found->second;
}

}  // namespace

void VX_ParseStyle(const VXStyleParameters& parameters, bool asynchronous) {
  vxApiLog("VX_ParseStyle");
  VXEngineState& state = VXEngineState::instance();
  // An id already listed keeps its collection, and the parameters of a second call are dropped.
  if (state.styles.count(parameters.styleId) != 0) {
    return;
  }
  // Owned by state.styles from here on; VX_RemoveStyle is where it is deleted.
  auto* style = new StyleCollection();
  style->prepareLoad(parameters.styleId, parameters.styleFolder, parameters.styleFileName,
                     static_cast<uint32_t>(parameters.styleDetailLevel), parameters.displayDensity);
  style->setCallbackUserData(static_cast<uint32_t>(parameters.styleOption));
  style->setLanguage(state.mapLanguageCode);
  // Listed at once: the collection reads empty until its load has installed the content.
  state.styles[parameters.styleId] = style;
  // The asynchronous path returns before the content is installed. The synchronous path ignores
  // what load reports, so the collection stays listed either way.
  if (asynchronous) {
    style->startLoadingThread();
  } else {
    style->load();
  }
}

int VX_SwitchStyle(const char* folderPath, const char* filePath, uint32_t detailLevel,
                   int32_t displayDensity) {
  vxApiLog("VX_SwitchStyle %s %s %d", vxApiText(folderPath), vxApiText(filePath),
           static_cast<int>(detailLevel));
  VXEngineState& state = VXEngineState::instance();
  if (folderPath == nullptr || filePath == nullptr || !state.initialized.load() ||
      state.renderer == nullptr || state.shaderSetup == nullptr) {
    return 0;
  }
  // Only style 0 is reloaded in place; other ids become current through VX_FastSwitchStyle.
  StyleCollection* style = styleWithId(state, 0);
  if (style == nullptr) {
    return 0;
  }
  MapRenderer& renderer = *state.renderer;
  // Raised before any change and lowered on every later exit, the failed load included.
  renderer.setStyleSwitching(true);
  // The file is parsed before anything changes: one that cannot be read leaves the style,
  // its request and the renderer as they were.
  style->waitForLoad();
  // waitForLoad has let any running parse of style 0 end before its request is read here. These
  // four values are what a failed load puts back.
  const std::string previousFolder = style->folderPath();
  const std::string previousFile = style->filePath();
  const uint32_t previousDetail = style->detailLevel();
  const int32_t previousDensity = style->displayDensity();
  style->prepareLoad(0, folderPath, filePath, detailLevel, displayDensity);
  if (!style->load()) {
    // Only the request returns to the previous file; currentStyle and the renderer have not been
    // touched yet.
    style->prepareLoad(0, previousFolder, previousFile, previousDetail, previousDensity);
    renderer.setStyleSwitching(false);
    return 0;
  }
  // Style 0 becomes current even when another style was current before.
  state.currentStyle.store(style);
  resetStyleCaches(state);
  applyStyleToRenderer(state, *style);
  applyStyleToTraffic(state, *style);
  // GL resources are rebuilt last, after the background and traffic have taken the new style,
  // reading it through currentStyle.
  renderer.initGLResources(&state.currentStyle, *state.shaderSetup, 0, 1, 1);
  renderer.setStyleSwitching(false);
  state.raiseRedraw();
  return 1;
}

void VX_FastSwitchStyle(const char* folderPath) {
  vxApiLog("VX_FastSwitchStyle %s", vxApiText(folderPath));
  VXEngineState& state = VXEngineState::instance();
  if (folderPath == nullptr || !state.initialized.load() || state.renderer == nullptr) {
    return;
  }
  MapRenderer& renderer = *state.renderer;
  // Without a preloaded fast style the call only logs and returns.
  if (!renderer.hasFastStyle()) {
    engineLog(EngineLogModule::Core, "\tFastStyle is not loaded!");
    return;
  }
  StyleCollection* style = nullptr;
  // Takes the first listed style whose folder text equals folderPath exactly. "styles/night"
  // therefore does not find a style stored as "styles/night/".
  for (const auto& entry : state.styles) {
    if (entry.second != nullptr && entry.second->folderPath() == folderPath) {
      style = entry.second;
      break;
    }
  }
  if (style == nullptr) {
    return;
  }
  renderer.setStyleSwitching(true);
  resetStyleCaches(state);
  // Here the caches are reset before the style becomes current; the texture ids, marker images and
  // background are updated after it is.
  state.currentStyle.store(style);
  renderer.updateStyleTextureIds();
  // The marker's textures belong to the style's image set just switched to.
  renderer.loadCCPImages();
  applyStyleToRenderer(state, *style);
  // The badge batches take the new style's digit strip and colours.
  renderer.clusterLayer().updateBadgeRects();
  applyStyleToTraffic(state, *style);
  renderer.setStyleSwitching(false);
  state.raiseRedraw();
}

void VX_RemoveStyle(uint32_t styleId) {
  vxApiLog("VX_RemoveStyle %d", static_cast<int>(styleId));
  VXEngineState& state = VXEngineState::instance();
  // Style 0 is never removed, because VX_SwitchStyle reloads it in place.
  if (styleId == 0) {
    return;
  }
  // The current style is matched by id, so its removal is refused while it is current.
  const StyleCollection* current = state.currentStyle.load();
  if (current != nullptr && current->styleId() == styleId) {
    return;
  }
  const auto found = state.styles.find(styleId);
  if (found == state.styles.end()) {
    return;
  }
  // The collection came from VX_ParseStyle's new, so deleting it ends the map's ownership before
  // the entry is erased.
  delete found->second;
  state.styles.erase(found);
}

void VX_LoadFastStyle(uint32_t styleId) {
  vxApiLog("VX_LoadFastStyle %d", static_cast<int>(styleId));
  VXEngineState& state = VXEngineState::instance();
  // Needs at least two listed styles; with one or none the call returns.
  if (!state.initialized.load() || state.renderer == nullptr || state.styles.size() <= 1) {
    return;
  }
  const auto found = state.styles.find(styleId);
  if (found != state.styles.end()) {
    state.renderer->LoadFastStyle(found->second);
  }
}

void VX_UnloadFastStyle() {
  vxApiLog("VX_UnloadFastStyle");
  VXEngineState& state = VXEngineState::instance();
  if (!state.initialized.load() || state.renderer == nullptr) {
    return;
  }
  // The current style is passed so the renderer can keep the second texture set when the current
  // style draws from it.
  state.renderer->UnloadFastStyle(state.currentStyle.load());
}
