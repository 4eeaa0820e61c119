#include "shared/vxcc/render/MapRenderer.h"

#include <utility>

#include "shared/vxcc/base/LabelLanguages.h"
#include "shared/vxcc/base/VXRedrawFlags.h"

MapRenderer* MapRenderer::construct(const VXInitParameters& /*parameters*/, MapAccess* mapAccess,
                                    MapMatcher* matcher, StyleCollection** currentStyle,
                                    VXViewState* viewState, RouteManager* routeManager,
                                    CustomPoiLayer* customPoiLayer) {
  return new MapRenderer(mapAccess, matcher, currentStyle, viewState, routeManager, customPoiLayer);
}

void MapRenderer::destroy(MapRenderer* renderer) {
  delete renderer;
}

MapRenderer::MapRenderer(MapAccess* mapAccess, MapMatcher* matcher, StyleCollection** currentStyle,
                         VXViewState* viewState, RouteManager* routeManager,
                         CustomPoiLayer* customPoiLayer)
    : mapAccess_(mapAccess),
      matcher_(matcher),
      currentStyle_(currentStyle),
      viewState_(viewState),
      routeManager_(routeManager),
      customPoiLayer_(customPoiLayer) {
  createVisibleTiles();
  frameTimer_.start();
}

MapRenderer::~MapRenderer() {
  stopThreads();
}

void MapRenderer::startBackgroundLayerThreads(TextureLoadCallback worldTextureLoaded,
                                              TextureLoadCallback earthTextureLoaded) {
  worldTextureLoaded_.store(worldTextureLoaded);
  earthTextureLoaded_.store(earthTextureLoaded);
  // The loaders' reading and decoding come with the texture layers; until then the
  // threads only wait to be woken.
  worldTextures_.start(nullptr);
  globe_.start(nullptr);
}

void MapRenderer::requestWorldTexturesLoad(void* tileKey, void* image) {
  {
    std::lock_guard guard(handoverMutex_);
    worldHandover_ = {tileKey, image};
  }
  VXRedrawFlags::instance().raise();
}

void MapRenderer::requestEarthTexturesLoad(void* record, void* pixels) {
  {
    std::lock_guard guard(handoverMutex_);
    earthHandover_ = {record, pixels};
  }
  VXRedrawFlags::instance().raise();
}

MapRenderer::TextureHandover MapRenderer::worldTextureHandover() {
  std::lock_guard guard(handoverMutex_);
  return worldHandover_;
}

MapRenderer::TextureHandover MapRenderer::earthTextureHandover() {
  std::lock_guard guard(handoverMutex_);
  return earthHandover_;
}

void MapRenderer::stopThreads() {
  frameTimer_.stop();
  worldTextures_.stop();
  globe_.stop();
  destroyVisibleTiles();
  workQueue_.stop();
  workQueue_.join();
}

void MapRenderer::createVisibleTiles() {
  std::lock_guard guard(visibleTilesMutex_);
  if (visibleTiles_ == nullptr) {
    visibleTiles_ = std::make_unique<VisibleTiles>();
  }
}

void MapRenderer::destroyVisibleTiles() {
  std::unique_ptr<VisibleTiles> dropped;
  {
    std::lock_guard guard(visibleTilesMutex_);
    dropped = std::move(visibleTiles_);
  }
  // The selector is joined outside the mutex, so a selector pass may still take it.
}

bool MapRenderer::hasVisibleTiles() {
  std::lock_guard guard(visibleTilesMutex_);
  return visibleTiles_ != nullptr;
}

void MapRenderer::clearRenderTileCaches(int bits) {
  std::lock_guard guard(cacheMutex_);
  if ((bits & kRoadCache) != 0) {
    renderTileCaches_[0].clear();
  } else if ((bits & kShapeCache) != 0) {
    renderTileCaches_[1].clear();
  } else if ((bits & kPoiCache) != 0) {
    renderTileCaches_[2].clear();
  } else if ((bits & kAllCaches) != 0) {
    for (auto& cache : renderTileCaches_) {
      cache.clear();
    }
  }
}

std::size_t MapRenderer::renderTileCount(int cacheIndex) {
  std::lock_guard guard(cacheMutex_);
  if (cacheIndex < 0 || cacheIndex >= static_cast<int>(renderTileCaches_.size())) {
    return 0;
  }
  return renderTileCaches_[static_cast<std::size_t>(cacheIndex)].size();
}

bool MapRenderer::setMapLanguage(int index) {
  const bool changed = setMapLabelLanguage(index);
  afterLabelLanguageChange(changed);
  return changed;
}

bool MapRenderer::setMapFallbackLanguage(int index) {
  const bool changed = setMapFallbackLabelLanguage(index);
  afterLabelLanguageChange(changed);
  return changed;
}

bool MapRenderer::setInternationalization(int primaryOption, int fallbackOption, int showBoth,
                                          int backupTransliterated) {
  const bool changed = setLabelLanguageOptions(primaryOption, fallbackOption, showBoth != 0,
                                               backupTransliterated != 0);
  afterLabelLanguageChange(changed);
  return changed;
}

void MapRenderer::afterLabelLanguageChange(bool changed) {
  if (changed) {
    clearRenderTileCaches(kPoiCache);
  }
}

int MapRenderer::initGLResources(StyleCollection** /*currentStyle*/, const ShaderSetup& /*shaders*/,
                                 int /*refreshFonts*/, int /*reloadFonts*/,
                                 int /*reloadTextures*/) {
  // Shader programs, fonts and style textures arrive with their own parts; with none of
  // them present there is nothing to build and nothing can fail.
  return 0;
}

void MapRenderer::resizeBackgroundLayers() {
  worldTextures_.wakeUp();
  globe_.wakeUp();
}

bool MapRenderer::backgroundThreadsRunning() const {
  return worldTextures_.running() || globe_.running();
}
