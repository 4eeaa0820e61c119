/*
 * Builds, runs and tears down the map renderer. construct makes the tile builder, terrain and
 * label passes in dependency order, places the view and the background layers, then starts the
 * frame timer and animations. The tile selector thread calls back into tileNeedsUpdate and the
 * update handlers, which check built marks against the render-tile caches. The world-texture and
 * globe threads leave their latest image in hand-over slots under a mutex and raise the redraw
 * flag for the next frame to read. initGLResources does the GL-side set-up, and stopThreads joins
 * every thread before the members go.
 */
#include "shared/vxcc/render/MapRenderer.h"

#include <GLES2/gl2.h>

#include <stdexcept>
#include <utility>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/text/LabelLanguages.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/render/frame/AnimationCallbacks.h"
#include "shared/vxcc/render/labels/LabelPassContext.h"
#include "shared/vxcc/render/labels/MapLabelPasses.h"
#include "shared/vxcc/render/terrain/ElevationHeightSource.h"
#include "shared/vxcc/render/terrain/TerrainRenderer.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/style/gl/GLContextCurrent.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// Appended to the version registry's root path by plain concatenation; no separator is added.
constexpr const char* kTexturesSubfolder = "textures/v1/";
// The off-screen framebuffer's sample count, unless the style's detail level turns multisampling
// off.
constexpr int kFramebufferSamples = 2;

// Styles of detail level 2 (medium) and 3 (low) draw without multisampling.
int framebufferSamples(StyleCollectionSlot* currentStyle) {
  // No slot, or no loaded style, reads as level 0 and keeps multisampling.
  const uint32_t level = currentStyle != nullptr && currentStyle->load() != nullptr
                             ? currentStyle->load()->detailLevel()
                             : 0;
  // Level 2 or 3 gives 0 samples; level 0, 1 or any other value gives 2.
  return level == 2 || level == 3 ? 0 : kFramebufferSamples;
}

// Lines wider than this many pixels become triangles: thinner styles draw more lines as
// triangles.
int thickLineThresholdFor(const StyleCollection* style) {
  const uint32_t level = style != nullptr ? style->detailLevel() : 0;
  // Level 3 gives 5, level 2 gives 3, and any other level or a missing style gives 0.
  return level == 3 ? 5 : level == 2 ? 3 : 0;
}

// The active style's world colours (water, landmass, forest, glacier); zero without a style.
std::array<uint32_t, 4> worldColoursOf(StyleCollectionSlot* currentStyle) {
  const StyleCollection* style = currentStyle != nullptr ? currentStyle->load() : nullptr;
  // Holding the snapshot's shared_ptr keeps the content alive while its colours are read.
  const std::shared_ptr<const StyleContent> content =
      style != nullptr ? style->snapshot() : nullptr;
  if (content == nullptr) {
    // All four colours are 0 without content.
    return {};
  }
  const WorldSettings& world = content->world;
  // The order is relied on later: the globe takes indices 0, 1 and 3 of this array.
  return {world.waterColor, world.landmassColor, world.forestColor, world.glacierColor};
}

// The active style's globe texture zoom, or -1 without a loaded style.
int globeTextureZoom(StyleCollectionSlot* currentStyle) {
  const StyleCollection* style = currentStyle != nullptr ? currentStyle->load() : nullptr;
  const std::shared_ptr<const StyleContent> content =
      style != nullptr ? style->snapshot() : nullptr;
  return content != nullptr ? content->globeTextureZoom : -1;
}

}  // namespace

MapRenderer* MapRenderer::construct(const VXInitParameters& parameters, MapAccess* mapAccess,
                                    MatcherDebugSource* matcher, StyleCollectionSlot* currentStyle,
                                    VXViewState* viewState, RouteManager* routeManager,
                                    CustomPoiLayer* customPoiLayer) {
  // The constructor and destructor are private, so construct and destroy are the only way to make
  // and free a renderer.
  auto* renderer = new MapRenderer(parameters, mapAccess, matcher, currentStyle, viewState,
                                   routeManager, customPoiLayer);
  // labelPassContext dereferences tileRenderBuilder_, so the builder must exist before the label
  // passes are made.
  renderer->createTileRenderBuilder(parameters);
  // Terrain: its switch reaches the tile builder, and the labels reach its heights.
  renderer->createTerrainRenderer(parameters);
  // The labels reach the tile builder's switches, so they come after it.
  renderer->mapLabelPasses_ = std::make_shared<MapLabelPasses>(renderer->labelPassContext());
  // The renderer keeps its own owner in mapLabelPasses_ and installs the same object as the active
  // label passes.
  renderer->setLabelPasses(renderer->mapLabelPasses_);
  if (viewState != nullptr) {
    // A non-positive start-up scale leaves the view's screen scale and density as they were.
    if (parameters.screenScale > 0.0f) {
      viewState->screenScale = parameters.screenScale;
      viewState->density = parameters.screenScale;
    }
    // The map opens over Monaco's corner of Europe at zoom 17.
    viewState->centerX = 18024748.0;
    viewState->centerY = 11004862.0;
    viewState->setScale(1.0f);
  }
  renderer->createBackgroundLayers(parameters);
  // A timer thread that cannot be created leaves the timer stopped; frames then come
  // only when the host asks for them.
  renderer->frameTimer_.start();
  // The threads start only after every part above is built, since they reach the renderer through
  // this.
  renderer->animations_.start();
  return renderer;
}

void MapRenderer::destroy(MapRenderer* renderer) {
  // Runs the private destructor, which stops every thread before the members are freed; deleting
  // null does nothing.
  delete renderer;
}

MapRenderer::MapRenderer(const VXInitParameters& parameters, MapAccess* mapAccess,
                         MatcherDebugSource* matcher, StyleCollectionSlot* currentStyle,
                         VXViewState* viewState, RouteManager* routeManager,
                         CustomPoiLayer* customPoiLayer)
    : mapAccess_(mapAccess),
      matcher_(matcher),
      currentStyle_(currentStyle),
      viewState_(viewState),
      routeManager_(routeManager),
      customPoiLayer_(customPoiLayer),
      visualAdvice_(this, currentStyle, viewState, parameters.advisor.visualAdvicePath),
      routeLayer_(routeManager),
      roadTiles_(parameters.roadCacheSize),
      shapeTiles_(parameters.shapeCacheSize),
      poiTiles_(parameters.poiCacheSize),
      animations_(this, rendererAnimationCallbacks()),
      clusterLayer_(customPoiLayer, currentStyle) {
  // With false, no GL call is made: the framebuffer record is only zeroed, as no context is
  // assumed at construction.
  releaseFramebuffer(false);
  // The selector's handlers capture this, so the selector must be stopped before the renderer
  // goes; stopThreads does that.
  createVisibleTiles();
  bindHeatMapSources();
  // A non-positive start-up scale gives the first cluster layer a scale of 1.
  clusterLayer_.addInitialLayer(parameters.screenScale > 0.0f ? parameters.screenScale : 1.0f);
}

LabelPassContext MapRenderer::labelPassContext() {
  // Every entry refers into the renderer's own members, so the context must not outlive the
  // renderer. terrainHeights_ is read as it stands and is null if terrain has not been made yet.
  return LabelPassContext{
      .rendererMutex = rendererMutex_,
      .currentStyle = currentStyle_,
      .fonts = fonts_,
      .labelIndex = labelIndex_,
      .roadTiles = roadTiles_,
      .poiTiles = poiTiles_,
      .visibleRoads = visibleRoads_,
      .visiblePlaces = visiblePlaces_,
      .frameSetup = frameSetup_,
      .styleImages = styleImages_,
      .clusterLayer = clusterLayer_,
      .customPlaces = customPoiLayer_,
      .routeLayer = routeLayer_,
      .tileBuilder = *tileRenderBuilder_,
      .navigationMode = navigationMode_,
      .matcher = matcher_,
      .labelAreaFactor = labelAreaFactor_,
      // The POI layout job's.
      .renderHouseNumbers = &renderHouseNumbers_,
      .showPOIIcons = &showPOIIcons_,

      // The street label jobs'.
      .shapeTiles = shapeTiles_,
      .visibleShapes = visibleShapes_,

      // The annotation pass's.
      .preNavigation = &preNavigation_,

      // The small passes'.
      .earthSphere = earthSphere_,
      .frameView = frameView_,
      .markerX = ccpX_,
      .markerY = ccpY_,
      .markerHeading = ccpHeading_,
      .headingMode = headingMode_,
      .crossingPicture = &visualAdvice_,

      // Terrain.
      .terrainHeights = terrainHeights_.get(),
  };
}

void MapRenderer::bindHeatMapSources() {
  DriveHullOverlay::HeatMapSources sources;
  sources.mapAccess = mapAccess_;
  sources.style = currentStyle_;
  // The lambdas capture this and read styleImages_ and fonts_ at call time, not when they are
  // bound.
  sources.findFontFile = [this](const std::string& folder, const std::string& name,
                                std::string& path) {
    return styleImages_.findResourceFile(folder, name, path);
  };
  // True only for a font id that setupFonts has already added to fonts_.
  sources.rendererHasFont = [this](int32_t fontId) { return fonts_.count(fontId) != 0; };
  driveHull_.setHeatMapSources(std::move(sources));
}

void MapRenderer::createTileRenderBuilder(const VXInitParameters& parameters) {
  tileRenderBuilder_ = std::make_unique<TileRenderBuilder>(currentStyle_, mapAccess_);
  // The overlay switch starts on; the bicycle, one-way and sign switches come from the start-up
  // parameters.
  tileRenderBuilder_->overlayEnabled.store(true);
  tileRenderBuilder_->bicycleLanes.store(parameters.renderBicycleLanes);
  tileRenderBuilder_->oneWays.store(parameters.showOneWays);
  tileRenderBuilder_->streetSigns.store(parameters.showStreetSigns);
  // The traffic renderer holds the builder, so the builder comes first; its flow state then seeds
  // the builder's traffic switch.
  trafficRenderer_ = std::make_unique<TrafficRenderer>(*tileRenderBuilder_, customPoiLayer_);
  tileRenderBuilder_->trafficDisplay.store(trafficRenderer_->flowsShown());
}

void MapRenderer::setPOIViewState(bool first, bool second, bool third) {
  tileRenderBuilder_->setPOIViewState(first, second, third);
}

void MapRenderer::createBackgroundLayers(const VXInitParameters& parameters) {
  // A 400 × 800 view at scale 2 gives 640000. It feeds both the texture budget and the
  // world-texture mode.
  const double devicePixels =
      static_cast<double>(parameters.viewWidth) * parameters.viewHeight * parameters.screenScale;
  const std::string resourceFolder = ensureTrailingSlash(parameters.commonResourcesPath);
  styleImages_.setResourceFolder(resourceFolder);
  stylePath_ = ensureTrailingSlash(parameters.styleFolderPath);
  // stylePath_ and the background folder are the same slash-ended style folder.
  const std::string backgroundFolder = ensureTrailingSlash(parameters.styleFolderPath);
  const std::array<uint32_t, 4> colours = worldColoursOf(currentStyle_);
  // Without this switch, worldTextures_ stays null and every later use checks for that.
  if (parameters.useWorldTextures) {
    WorldTextureFolders folders;
    folders.resourceFolder = resourceFolder;
    folders.backgroundImageFolder = backgroundFolder;
    // Without map access, the version and root folders keep their defaults and no tile downloader
    // is passed.
    if (mapAccess_ != nullptr) {
      MapVersionRegistry& registry = mapAccess_->versionRegistry();
      folders.versionTexturesFolder = registry.getTexturesPath();
      folders.rootTexturesFolder = registry.getRootPath() + kTexturesSubfolder;
    }
    // The budget also depends on the style's globe zoom, which is -1 when no style is loaded.
    worldTextures_ = std::make_unique<WorldTextures>(
        std::move(folders), static_cast<int32_t>(parameters.worldTexturesSize),
        chooseWorldTextureBudget(parameters.worldTexturesCacheSize, devicePixels,
                                 globeTextureZoom(currentStyle_)),
        colours, currentStyle_, mapAccess_ != nullptr ? &mapAccess_->tileDownloader() : nullptr);
    worldTextures_->setMode(chooseWorldTextureMode(devicePixels));
  }
  if (parameters.useGlobe) {
    // Sizes are the view times the screen scale, truncated: 400 points at scale 2.5 gives 1000.
    earthSphere_ = std::make_unique<EarthSphere>(
        static_cast<uint32_t>(static_cast<float>(parameters.viewWidth) * parameters.screenScale),
        static_cast<uint32_t>(static_cast<float>(parameters.viewHeight) * parameters.screenScale),
        resourceFolder, backgroundFolder,
        std::array<uint32_t, 3>{colours[0], colours[1], colours[3]});
  }
}

MapRenderer::~MapRenderer() {
  // Threads are joined here, before any member is destroyed, so no worker runs against a
  // half-destroyed renderer.
  stopThreads();
}

void MapRenderer::startBackgroundLayerThreads(TextureLoadCallback worldTextureLoaded,
                                              TextureLoadCallback earthTextureLoaded) {
  // Each layer is optional; a layer that was never made starts no thread.
  if (worldTextures_ != nullptr) {
    worldTextures_->startLoader(worldTextureLoaded);
  }
  if (earthSphere_ != nullptr) {
    earthSphere_->startWorker(earthTextureLoaded);
  }
}

MapRenderer::TextureLoadCallback MapRenderer::worldTextureCallback() const {
  // A null layer gives a null callback.
  return worldTextures_ != nullptr ? worldTextures_->loadCallback() : nullptr;
}

MapRenderer::TextureLoadCallback MapRenderer::earthTextureCallback() const {
  return earthSphere_ != nullptr ? earthSphere_->loadCallback() : nullptr;
}

void MapRenderer::requestWorldTexturesLoad(void* tileKey, void* image) {
  {
    std::lock_guard guard(handoverMutex_);
    // Only the latest hand-over is kept. A second request before the frame reads it overwrites the
    // first, and reading does not clear it.
    worldHandover_ = {tileKey, image};
  }
  // The redraw flag is raised after the mutex is released, so a frame woken by it can take the
  // slot at once.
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
  // The flag goes up before any join, so work that checks stopping() sees it while the joins below
  // wait.
  stopping_.store(true, std::memory_order_relaxed);
  animations_.stop();
  frameTimer_.stop();
  if (earthSphere_ != nullptr) {
    earthSphere_->stopWorker();
  }
  if (worldTextures_ != nullptr) {
    worldTextures_->stopLoader();
  }
  {
    // The selector is joined here but destroyed with the renderer.
    std::lock_guard guard(visibleTilesMutex_);
    if (visibleTiles_ != nullptr) {
      // The selector is stopped under its mutex, so a concurrent destroyVisibleTiles cannot free
      // it mid-call.
      visibleTiles_->stopWorker();
    }
  }
  // The work queue goes last: it is told to stop, then joined.
  workQueue_.stop();
  workQueue_.join();
}

void MapRenderer::createVisibleTiles() {
  std::lock_guard guard(visibleTilesMutex_);
  // A second call keeps the selector that exists; each handler only forwards to the renderer's
  // method of the same role.
  if (visibleTiles_ == nullptr) {
    VisibleTiles::Handlers handlers;
    handlers.tiles.tileNeedsUpdate = [this](uint32_t key, const VXViewState& view, int offScreen) {
      return tileNeedsUpdate(key, view, offScreen);
    };
    handlers.tiles.onLayersUpdate = [this](const std::vector<uint32_t>& keys,
                                           const VXViewState& view) { onLayersUpdate(keys, view); };
    handlers.tiles.onTileUpdated = [this](const std::vector<uint32_t>& keys,
                                          const VXViewState& view, int offScreen) {
      return onTileUpdated(keys, view, offScreen);
    };
    handlers.onTilesComplete = [this] { onTilesComplete(); };
    visibleTiles_ = std::make_unique<VisibleTiles>(mapAccess_, currentStyle_, std::move(handlers));
  }
}

void MapRenderer::destroyVisibleTiles() {
  std::unique_ptr<VisibleTiles> dropped;
  {
    std::lock_guard guard(visibleTilesMutex_);
    // hasVisibleTiles and tileSelectionCaughtUp see null as soon as the move is done.
    dropped = std::move(visibleTiles_);
  }
  // The selector is joined outside the mutex, so a selector pass may still take it.
}

bool MapRenderer::hasVisibleTiles() {
  std::lock_guard guard(visibleTilesMutex_);
  return visibleTiles_ != nullptr;
}

bool MapRenderer::tileSelectionCaughtUp() {
  std::lock_guard guard(visibleTilesMutex_);
  // No selector counts as caught up.
  return visibleTiles_ == nullptr || visibleTiles_->caughtUp();
}

void MapRenderer::clearRenderTileCaches(int bits) {
  // Only the first set bit in the order roads, shapes, places, all acts. Bits 5 (roads and places)
  // empties only the roads.
  if ((bits & kRoadCache) != 0) {
    roadTiles_.clear();
  } else if ((bits & kShapeCache) != 0) {
    shapeTiles_.clear();
  } else if ((bits & kPoiCache) != 0) {
    poiTiles_.clear();
  } else if ((bits & kAllCaches) != 0) {
    roadTiles_.clear();
    shapeTiles_.clear();
    poiTiles_.clear();
  }
  // The marks are zeroed whatever the bits, even 0, so tileNeedsUpdate answers 1 for every
  // on-screen key until it is marked again.
  onScreenMarks_.clear();
  // The labels laid out from the dropped tiles; no frame or label job runs meanwhile.
  std::lock_guard frame(rendererMutex_);
  if (labelPasses_ != nullptr) {
    labelPasses_->dropLabelRecords();
  }
}

std::size_t MapRenderer::renderTileCount(int cacheIndex) {
  // Indexes 0, 1 and 2 are roads, shapes and places, not the bit values of clearRenderTileCaches;
  // any other index gives 0.
  switch (cacheIndex) {
    case 0:
      return roadTiles_.size();
    case 1:
      return shapeTiles_.size();
    case 2:
      return poiTiles_.size();
    default:
      return 0;
  }
}

int MapRenderer::tileNeedsUpdate(uint32_t key, const VXViewState& view, int offScreen) {
  // Only offScreen equal to 1 takes this path, which checks the off-screen marks alone with no
  // cache lookup.
  if (offScreen == 1) {
    return offScreenMarks_.isSet(key) ? 0 : 1;
  }
  // A road tile whose traffic changed is answered once, for its flow lines.
  if (BuiltTileMarks::component(key) == BuiltTileMarks::kRoadComponent &&
      trafficRenderer_->takeChangedTile(BuiltTileMarks::tileId(key))) {
    return 1;
  }
  if (!onScreenMarks_.isSet(key)) {
    return 1;
  }
  // Marks are shared by ids equal in their low bits and outlive evicted tiles: the cache
  // says whether this very tile is there.
  const uint32_t cacheKey = key >> 2;
  // With terrain on, a cached road tile is also asked whether this view needs it rebuilt; with
  // terrain off, a cached road tile counts as up to date.
  const bool rebuildTest = terrainActive_.load(std::memory_order_relaxed);
  switch (BuiltTileMarks::component(key)) {
    case BuiltTileMarks::kPoiComponent:
      return poiTiles_.get(cacheKey) != nullptr ? 0 : 1;
    case BuiltTileMarks::kRoadComponent: {
      const auto tile = roadTiles_.get(cacheKey);
      if (tile == nullptr) {
        return 1;
      }
      return rebuildTest && tile->needsRebuild(view, true) ? 1 : 0;
    }
    case BuiltTileMarks::kShapeComponent:
      return shapeTiles_.get(cacheKey) != nullptr ? 0 : 1;
    // A key of an unknown component is never built.
    default:
      return 0;
  }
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
    // Only place tiles are dropped, because of the first-bit rule; the on-screen marks and label
    // records go too.
    clearRenderTileCaches(kPoiCache);
  }
}

int MapRenderer::initGLResources(StyleCollectionSlot* currentStyle, ShaderSetup& shaders,
                                 int refreshFonts, int reloadFonts, int /*reloadTextures*/) {
  if (ShaderLibrary::instance().init(shaders) == 0) {
    // A failed shader set-up ends the call before any other step; the record's missing-file count
    // chooses 3 over 2.
    return shaders.missingShaderFiles != 0 ? 3 : 2;
  }
  StyleCollection* style = currentStyle != nullptr ? currentStyle->load() : nullptr;
  // A missing style stores threshold 0.
  tileRenderBuilder_->thickLineThreshold.store(thickLineThresholdFor(style));
  // The live view is copied under the camera lock. Without a view state, the empty view skips the
  // framebuffer.
  const VXViewState view = viewState_ != nullptr ? liveView() : VXViewState{};
  if (view.viewportWidth != 0 && view.viewportHeight != 0 && viewState_ != nullptr) {
    // Only runtime_error is caught here; rebuildFramebuffer catches any std::exception.
    try {
      setupFramebuffer(framebuffer_, view.viewportWidth, view.viewportHeight,
                       TextureFormat{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
                       framebufferSamples(currentStyle));
    } catch (const std::runtime_error& error) {
      engineLogError(EngineLogModule::MapRenderer,
                     "The map is drawn without an off-screen framebuffer: %s", error.what());
    }
  }
  if (style != nullptr) {
    styleImages_.loadStyleImages(*style, StyleImages::setOf(*style));
    clusterLayer_.reloadClusterStyles();
  }
  loadGradient();
  if (style != nullptr) {
    // The ids handed to the cluster badges and drive-hull legend are read after this update of the
    // style's texture ids.
    styleImages_.updateStyleTextureIds(*style);
    clusterLayer_.setBadgeTexture(styleTextureIds().clusterDigits);
    driveHull_.setLegendTextures(styleTextureIds().reachableFirst,
                                 styleTextureIds().reachableSecond);
    ccpMarker_.loadImages(*style);
  }
  // Fonts are fully set up when none exist or reloadFonts is non-zero. Otherwise, only
  // refreshFonts of exactly 1 remakes the textures of the existing fonts and of the drive hull.
  if (fonts_.empty() || reloadFonts != 0) {
    setupFonts(reloadFonts);
  } else if (refreshFonts == 1) {
    for (auto& entry : fonts_) {
      entry.second->createTextures();
    }
    driveHull_.createTextures();
  }
  // Runs after the badge texture was set above, so the rects match the current style's badge
  // image.
  clusterLayer_.updateBadgeRects();
  // Trail drawings made in an older context or style are built again.
  pedestrianTrail_.markSegmentsDirty();
  return 0;
}

void MapRenderer::setStyleSwitching(bool switching) {
  tileRenderBuilder_->setStyleSwitching(switching);
}

void MapRenderer::reloadBackgroundTextures(const std::string& folder,
                                           const std::array<uint32_t, 4>& colours) {
  if (worldTextures_ != nullptr) {
    worldTextures_->setTextureFolder(folder, colours);
  }
  if (earthSphere_ != nullptr) {
    // The globe keeps its own data folder and gets only water, landmass and glacier.
    earthSphere_->setTextureFolder(earthSphere_->dataFolder(), folder,
                                   {colours[0], colours[1], colours[3]});
  }
}

void MapRenderer::LoadFastStyle(StyleCollection* style) {
  if (style == nullptr) {
    engineLog(EngineLogModule::MapRenderer,
              "\tMapRenderer::LoadFastStyle() : Invalid styleCollection pointer!");
    return;
  }
  styleImages_.loadStyleImages(*style, StyleImages::setOf(*style));
  clusterLayer_.reloadClusterStyles();
}

void MapRenderer::UnloadFastStyle(StyleCollection* current) {
  if (current == nullptr) {
    engineLog(EngineLogModule::MapRenderer,
              "\tMapRenderer::UnloadFastStyle() : Invalid styleCollection pointer!");
    return;
  }
  // The current style drawing from the second set would lose its textures.
  if (!hasFastStyle() || StyleImages::setOf(*current) != 0) {
    engineLog(EngineLogModule::Core, "\tCan't unload FastStyle while active!");
    return;
  }
  styleImages_.releaseImageTextures(1);
}

void MapRenderer::updateStyleTextureIds() {
  // Does nothing while no style is loaded.
  if (StyleCollection* style = currentStyle_ != nullptr ? currentStyle_->load() : nullptr) {
    styleImages_.updateStyleTextureIds(*style);
    clusterLayer_.setBadgeTexture(styleTextureIds().clusterDigits);
    driveHull_.setLegendTextures(styleTextureIds().reachableFirst,
                                 styleTextureIds().reachableSecond);
  }
}

void MapRenderer::releaseFramebuffer(bool deleteNames) {
  // GL names are deleted only when asked and a context is current; otherwise the record is just
  // zeroed.
  if (deleteNames && isGLContextCurrent()) {
    // A name of 0 was never made, so each one is checked before its delete.
    if (framebuffer_.multisampleFramebuffer != 0) {
      glDeleteFramebuffers(1, &framebuffer_.multisampleFramebuffer);
    }
    if (framebuffer_.multisampleRenderbuffer != 0) {
      glDeleteRenderbuffers(1, &framebuffer_.multisampleRenderbuffer);
    }
    if (framebuffer_.extraTexture != 0) {
      glDeleteTextures(1, &framebuffer_.extraTexture);
    }
    if (framebuffer_.framebuffer != 0) {
      glDeleteFramebuffers(1, &framebuffer_.framebuffer);
    }
    if (framebuffer_.colourTexture != 0) {
      glDeleteTextures(1, &framebuffer_.colourTexture);
    }
    // The objects made by render-to-texture pushes go with the framebuffer's own.
    releaseRenderToTexture();
  }
  // The size goes too: a set-up of the old size must build again, not keep empty names.
  framebuffer_ = OffscreenFramebuffer{};
}

void MapRenderer::rebuildFramebuffer(int width, int height) {
  // The old objects go first, so a failed set-up cannot leave a mix of old and new names.
  releaseFramebuffer(true);
  try {
    setupFramebuffer(framebuffer_, width, height, TextureFormat{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
                     framebufferSamples(currentStyle_));
  } catch (const std::exception& error) {
    engineLogError(EngineLogModule::MapRenderer,
                   "The map is drawn without an off-screen framebuffer: %s", error.what());
    releaseFramebuffer(true);
  }
}

bool MapRenderer::backgroundThreadsRunning() const {
  // False when neither layer exists; true while either layer's thread runs.
  return (worldTextures_ != nullptr && worldTextures_->loaderRunning()) ||
         (earthSphere_ != nullptr && earthSphere_->workerRunning());
}
