#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/base/threads/ThreadWorker.h"
#include "shared/vxcc/items/animation/AnimationController.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/items/labels/LabelObstacles.h"
#include "shared/vxcc/items/tiles/POIRenderTile.h"
#include "shared/vxcc/items/tiles/RenderTileCache.h"
#include "shared/vxcc/items/tiles/RoadRenderTile.h"
#include "shared/vxcc/items/tiles/ShapeRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/overlays/clusters/ClusterLayer.h"
#include "shared/vxcc/overlays/reach/DriveHullOverlay.h"
#include "shared/vxcc/overlays/routes/RouteLayer.h"
#include "shared/vxcc/overlays/shapes/DrawableObjectsLayer.h"
#include "shared/vxcc/overlays/traffic/TrafficRenderer.h"
#include "shared/vxcc/overlays/trail/PedestrianTrail.h"
#include "shared/vxcc/render/camera/BuiltTileMarks.h"
#include "shared/vxcc/render/camera/VisibleTiles.h"
#include "shared/vxcc/render/frame/AccuracyCircle.h"
#include "shared/vxcc/render/frame/CCPMarker.h"
#include "shared/vxcc/render/frame/FrameLabelPasses.h"
#include "shared/vxcc/render/frame/FramePassObserver.h"
#include "shared/vxcc/render/frame/FrameSetupGeometry.h"
#include "shared/vxcc/render/frame/FrameTimer.h"
#include "shared/vxcc/render/frame/MatcherDebugOverlay.h"
#include "shared/vxcc/render/frame/OffportRequest.h"
#include "shared/vxcc/render/frame/OneWayArrows.h"
#include "shared/vxcc/render/frame/TracksLayer.h"
#include "shared/vxcc/render/passes/VisualAdviceRenderer.h"
#include "shared/vxcc/render/resources/FramebufferStack.h"
#include "shared/vxcc/render/resources/StyleImages.h"
#include "shared/vxcc/render/resources/StyleTextureIds.h"
#include "shared/vxcc/render/terrain/HillShading.h"
#include "shared/vxcc/render/terrain/TerrainTile.h"
#include "shared/vxcc/render/world/EarthSphere.h"
#include "shared/vxcc/render/world/WorldTextures.h"
#include "shared/vxcc/style/StyleCollectionSlot.h"
#include "shared/vxcc/style/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/view/VXViewState.h"

class CustomPoiLayer;
struct AnimatedPlace;
class ElevationHeightSource;
struct LabelPassContext;
class MapLabelPasses;
class MapAccess;
class MatcherDebugSource;
class RouteManager;
class StyleCollection;
struct StyleContent;
struct ShaderSetup;
class TerrainHeightSource;
class TerrainRenderer;
struct VXInitParameters;
struct VXViewState;
// Animations.
struct AnimationValue;
struct VXCustomPOIInfo;

// Draws the map. Built once by engine start-up with references to the engine's
// objects; its threads are stopped by stopThreads before destroy frees it.
class MapRenderer {
 public:
  // The cache bits of clearRenderTileCaches; the first bit set decides.
  enum CacheBits : int { kRoadCache = 1, kShapeCache = 2, kPoiCache = 4, kAllCaches = 8 };

  static MapRenderer* construct(const VXInitParameters& parameters, MapAccess* mapAccess,
                                MatcherDebugSource* matcher, StyleCollectionSlot* currentStyle,
                                VXViewState* viewState, RouteManager* routeManager,
                                CustomPoiLayer* customPoiLayer);
  // Stops every thread that still runs, then frees the renderer. Null is ignored.
  static void destroy(MapRenderer* renderer);

  MapRenderer(const MapRenderer&) = delete;
  MapRenderer& operator=(const MapRenderer&) = delete;

  // How a background texture thread hands a loaded image over: two opaque pointers.
  using TextureLoadCallback = void (*)(void* first, void* second);
  struct TextureHandover {
    void* first = nullptr;
    void* second = nullptr;
  };

  // Starts the world-texture loader and the globe worker of the layers the start-up
  // parameters asked for; each hands its images over through its callback.
  void startBackgroundLayerThreads(TextureLoadCallback worldTextureLoaded,
                                   TextureLoadCallback earthTextureLoaded);
  // Null when the layer does not exist or its thread was never started.
  TextureLoadCallback worldTextureCallback() const;
  TextureLoadCallback earthTextureCallback() const;
  // Keep the hand-over for the next frame and ask for one.
  void requestWorldTexturesLoad(void* tileKey, void* image);
  void requestEarthTexturesLoad(void* record, void* pixels);
  TextureHandover worldTextureHandover();
  TextureHandover earthTextureHandover();
  // Stops and joins every renderer thread, the stopping flag first; safe to call twice.
  void stopThreads();
  bool stopping() const { return stopping_.load(std::memory_order_relaxed); }

  void createVisibleTiles();
  void destroyVisibleTiles();
  bool hasVisibleTiles();
  // Whether the tile selector has built (or asked for) the render tiles of the last frame.
  bool tileSelectionCaughtUp();
  // Empties the caches of the first bit set (1 roads, 2 shapes, 4 places, 8 all three) and
  // zeroes the on-screen built marks.
  void clearRenderTileCaches(int bits);
  std::size_t renderTileCount(int cacheIndex);
  RenderTileCache<RoadRenderTile>& roadTiles() { return roadTiles_; }
  RenderTileCache<ShapeRenderTile>& shapeTiles() { return shapeTiles_; }
  RenderTileCache<POIRenderTile>& poiTiles() { return poiTiles_; }
  BuiltTileMarks& onScreenMarks() { return onScreenMarks_; }
  AnimationController& animations() { return animations_; }
  // Animations.
  // GL thread, inside the frame: the pulse of the current values about the marker, then the
  // plain marker on top.
  void drawMarkerPulse(const AnimationValue& value);
  // GL thread, inside the frame: an arriving place at its current scale and lift.
  void drawArrivingPlace(const AnimatedPlace& arrival, const AnimationValue& value);
  CustomPoiLayer* customPlaces() const { return customPoiLayer_; }

  // The selector's question: 1 when the tile of `key` must be built or rebuilt. A mark is
  // confirmed by a cache lookup, so an evicted tile, or another tile sharing the mark, is
  // built again.
  int tileNeedsUpdate(uint32_t key, const VXViewState& view, int offScreen);
  // The selector's second and third reports, with the keys that need work: the per-view
  // layers are refreshed, then the tiles built. onTileUpdated answers 1 when nothing new is
  // to be shown, else 0 after asking for a frame.
  void onLayersUpdate(const std::vector<uint32_t>& keys, const VXViewState& view);
  int onTileUpdated(const std::vector<uint32_t>& keys, const VXViewState& view, int offScreen);
  // Whether the last on-screen tile update ran for a view of this area, zoom, density and
  // projection and found every tile it wanted built for it: nothing built, nothing missing.
  bool tilesSettledFor(const VXViewState& view);
  // Keeps in each render-tile cache only the tiles of the working view.
  void refreshRenderTiles();
  // The frame's own state that tile passes read.
  void setWorkingZoom(float zoom) { workingZoom_.store(zoom, std::memory_order_relaxed); }
  void setKeepRedrawing(bool on) { keepRedrawing_.store(on, std::memory_order_relaxed); }
  void setEffective3D(bool on) { effective3D_.store(on, std::memory_order_relaxed); }
  void setLargeZoomAnimation(bool on) { largeZoomAnimation_.store(on, std::memory_order_relaxed); }
  bool largeZoomAnimation() const { return largeZoomAnimation_.load(std::memory_order_relaxed); }
  bool offscreenTilesReady() const { return offscreenTilesReady_.load(std::memory_order_relaxed); }
  void clearOffscreenTilesReady() { offscreenTilesReady_.store(false, std::memory_order_relaxed); }
  RouteLayer& routeLayer() { return routeLayer_; }
  // The view changed: a running tile update stops after its current key.
  void onTilesComplete() { abortTileUpdate_.store(true, std::memory_order_relaxed); }
  bool tileUpdateAborted() const { return abortTileUpdate_.load(std::memory_order_relaxed); }
  // Set by the frame while terrain is drawn at the current zoom.
  void setTerrainActive(bool active) { terrainActive_.store(active, std::memory_order_relaxed); }

  // Each answers whether a label language setting changed; a change drops the place
  // tiles so labels are laid out again.
  bool setMapLanguage(int index);
  bool setMapFallbackLanguage(int index);
  bool setInternationalization(int primaryOption, int fallbackOption, int showBoth,
                               int backupTransliterated);

  // Which place kinds the place tiles show (the builder's bits 1, 2 and 4, and 8 when all
  // three are on).
  void setPOIViewState(bool first, bool second, bool third);
  TileRenderBuilder& tileRenderBuilder() { return *tileRenderBuilder_; }
  TrafficRenderer& trafficRenderer() { return *trafficRenderer_; }

  // On the GL thread: builds the shader programs, then the off-screen framebuffer for the view's
  // viewport. 0 when done, 2 when the programs could not be built, 3 when shader files are
  // missing (the record says so). A framebuffer the driver refuses is logged and left out.
  int initGLResources(StyleCollectionSlot* currentStyle, ShaderSetup& shaders, int refreshFonts,
                      int reloadFonts, int reloadTextures);
  // The fonts of the active style by font id (GL thread). setupFonts brings them in line with
  // the style: fonts the style dropped, or every font with reloadFonts, are deleted; a font
  // whose files or size changed is made again; the others stay.
  using FontMap = std::map<int32_t, std::unique_ptr<TextureFont>>;
  void setupFonts(int reloadFonts);
  const FontMap& fonts() const { return fonts_; }
  std::unique_ptr<TextureFont> loadFonts(std::vector<std::string> files, bool halo, float scale,
                                         int32_t fontId, float fontSize, int nearestSampling);
  static void deleteFonts(std::unique_ptr<TextureFont>& font);
  // Zeroes the off-screen framebuffer record; with deleteNames its GL objects, and those the
  // render-to-texture pushes made, are deleted first when a context is current.
  void releaseFramebuffer(bool deleteNames);
  const OffscreenFramebuffer& offscreenFramebuffer() const { return framebuffer_; }
  // Hands the viewport size to the world textures and the globe, and asks for a frame.
  void resizeBackgroundLayers();
  // Repaints the world textures and the globe in the style's colours (GL thread).
  void applyStyleToBackgroundLayers(bool deleteOld);
  // The channel values of "gradient.txt", read by each GL set-up.
  static std::vector<uint8_t>& gradient();

  // The style's folder, from which its images and background pictures are read.
  void setStylePath(const std::string& folder) { stylePath_ = folder; }
  const std::string& stylePath() const { return stylePath_; }
  // Raised for the duration of a style switch: tile builds that start meanwhile give up.
  void setStyleSwitching(bool switching);
  // Hands the style's folder and world colours (water, landmass, forest, glacier) to the
  // world textures and the globe, when they exist.
  void reloadBackgroundTextures(const std::string& folder, const std::array<uint32_t, 4>& colours);

  // The two texture sets of style images (GL thread). A fast style is one whose images
  // are preloaded into the second set.
  bool hasFastStyle() const { return !styleImages_.textureIds(1).empty(); }
  void LoadFastStyle(StyleCollection* style);
  void UnloadFastStyle(StyleCollection* current);
  void updateStyleTextureIds();
  const StyleTextureIds& styleTextureIds() const { return styleImages_.styleTextureIds(); }
  StyleImages& styleImages() { return styleImages_; }
  // Held while a style reset clears what labels cached; frames run under it too.
  std::mutex& rendererMutex() { return rendererMutex_; }

  DriveHullOverlay& driveHull() { return driveHull_; }
  DrawableObjectsLayer& drawableObjects() { return drawableObjects_; }
  // The host's objects changed: the next frame builds the overlay geometry again.
  void markOverlaysChanged() { overlaysChanged_.store(true, std::memory_order_relaxed); }
  bool overlaysChanged() const { return overlaysChanged_.load(std::memory_order_relaxed); }
  TracksLayer& tracksLayer() { return tracksLayer_; }
  PedestrianTrail& pedestrianTrail() { return pedestrianTrail_; }
  // Crossing pictures of visual advice, written as PNG files from any thread.
  VisualAdviceRenderer& visualAdvice() { return visualAdvice_; }
  // Raised by the trail's draw; the renderer's record that the frame drew a changing scene.
  std::atomic<uint8_t>& sceneChanged() { return sceneChanged_; }
  // Null unless the start-up parameters asked for the layer.
  WorldTextures* worldTextures() { return worldTextures_.get(); }
  EarthSphere* earthSphere() { return earthSphere_.get(); }
  bool backgroundThreadsRunning() const;
  bool frameTimerRunning() const { return frameTimer_.isRunning(); }
  FrameTimer& frameTimer() { return frameTimer_; }

  // The camera: each changes the live view state in place; the next frame copies it.
  // The host, the animation thread and the frame reach it from their own threads: every
  // read and write goes through the camera lock. Zooms are truncated to four decimals and
  // clamped into the limits.
  void setZoom(float zoom);
  // Clamped without truncation: the view smoother's steps.
  void setZoomClamped(float zoom);
  void setScale(float scale);
  float getZoom() const;
  float getScale() const;
  float getAngle() const;
  // A consistent copy of the live view, for conversions off the GL thread.
  VXViewState liveView() const;
  bool isZoomInLimits(float zoom) const;
  // The maximum is lowered to 18.999 and the minimum raised to 1; a maximum below the
  // minimum then changes nothing (false). The zoom is clamped into new limits.
  bool setZoomLimits(float minimum, float maximum);
  void setAngle(float degrees);
  // A gesture step: pan in points, the scale multiplied by `factor`, `rotation` degrees
  // added to the bearing.
  void transform(int panX, int panY, float factor, float rotation);
  // Device pixels. The framebuffer is set up again for a new size.
  void setViewport(int x, int y, int width, int height);
  void setView3D(bool on);
  bool getView3D() const { return view3DRequested_.load(std::memory_order_relaxed); }
  void setViewCenterMercator(double x, double y);
  void getViewCenterMercator(double& x, double& y) const;
  void setViewCenterGPS(double longitude, double latitude);
  void getViewCenterGPS(double& longitude, double& latitude) const;
  // Centres on the box and fits it into the viewport less the margins (device pixels).
  void SetBoundingBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, float unused, int marginX,
                      int marginY);
  // The route box of the live view: the box a route fit shows, and whether it may.
  void setRouteBox(const MercatorBox& box);
  void setFitBoundsEnabled(bool enabled);
  // Fits the view to the route box of the live view, with the insets (device pixels) widened
  // by the size of the route's start and destination markers.
  void zoomToRoute(float fitX, float fitY, int top, int bottom, int left, int right);
  // The free camera of the current orientation; false for a value out of range.
  bool freeCameraSetCenterPosition(float value);
  bool freeCameraSetRotationAngle(float degrees);
  bool freeCameraSetDistance(float value);

  // The position marker's place and heading.
  void setCCPPositionGPS(double longitude, double latitude, float accuracy, int centerView);
  void setCCPPositionMercator(double x, double y, int centerView);
  void getCCPPositionMercator(double& x, double& y) const;
  void setCCPHeading(float degrees, int rotateView);
  // The radius of the marker's accuracy circle in metres.
  void setCCPAccuracy(float metres) { ccpAccuracy_.store(metres, std::memory_order_relaxed); }
  // Turns the view to the marker's heading once the marker has a position and a heading;
  // the matcher calls it when the view starts following the heading.
  void applyHeadingRotation();
  // The marker's heading in degrees; 0 while it has none.
  float getCCPHeading() const {
    return ccpHeadingSet_.load(std::memory_order_relaxed)
               ? ccpHeading_.load(std::memory_order_relaxed)
               : 0.0f;
  }
  bool ccpPositionSet() const { return ccpPositionSet_.load(std::memory_order_relaxed); }
  CCPMarker& ccpMarker() { return ccpMarker_; }
  // The circles about the marker: the accuracy circle shown or not, and the heading mode
  // (0 none, 1 a cone sized by the zoom, 2 a fixed image).
  void setShowAccuracyCircle(bool show) {
    showAccuracyCircle_.store(show, std::memory_order_relaxed);
  }
  void setHeadingMode(int mode) { headingMode_.store(mode, std::memory_order_relaxed); }
  const AccuracyCircle& accuracyCircle() const { return accuracyCircle_; }
  const AccuracyCircle& headingCircle() const { return headingCircle_; }
  // The map matcher's debug overlay, and within it its search box, candidates and tunnel.
  void setDebugPositions(bool overlay, bool box);
  // Mercator positions drawn as white points above the debug overlay, from any thread. The
  // list replaces the previous one; positions that are not finite are left out.
  void setExtraPositions(const std::vector<vec2<double>>& positions);
  // Map images of a box the host asked for, drawn off screen by later frames.
  OffportRequest& offportRequests() { return offportRequests_; }
  // GL thread: the marker's images from the current style.
  void loadCCPImages();
  // Whether the marker of the last frame lies within `tolerance` points of a screen point;
  // false while it is hidden.
  bool isCCPAtScreenPoint(double x, double y, double tolerance);
  void setNavigationPan(float vertical, float horizontal);

  // The north indicator and its margins in points; the rectangle of the last drawn one.
  void setNorthIndicator(bool show, int offsetX, int offsetY);
  struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };
  ScreenRect compassRect() const;

  // The order of the two overlay groups (0 user objects, 1 annotations and places): false,
  // the order kept, unless exactly two entries of 0 or 1 are given.
  bool setDrawingOrder(const std::vector<int>& order);
  std::vector<int> drawingOrder() const;

  // GL thread: draws into a width × height colour texture (generated when `texture` is 0;
  // 4-4-4-4 with is16, else 8-bit RGBA; no mipmaps) through the renderer's own framebuffer,
  // until popFramebuffer binds again the framebuffer bound before.
  void pushRenderToTexture(int width, int height, unsigned& texture, bool is16, bool nearest,
                           bool repeat);
  void popFramebuffer();
  const FramebufferStack& framebufferStack() const { return framebufferStack_; }
  // GL thread: a texture as a screen-aligned quad at (x, y) (screen units about the viewport's
  // centre, y down) of its size times `scale`, through the current program: the plain one or
  // the smoothing one, which has no model-view.
  static void drawTextureQuad(unsigned texture, int width, int height, float scale, float x,
                              float y, bool flipY, int viewportWidth, int viewportHeight);

  // GL thread: one frame of the map (mode 1 restarts the frame timer's stopwatch).
  void render(int mode);
  // The working view of the last frame.
  const VXViewState& frameView() const { return frameView_; }

  // The frame's label steps; null returns every one of them to doing nothing. Waits for a
  // running frame to end.
  void setLabelPasses(std::shared_ptr<FrameLabelPasses> passes);
  // What the renderer's own label passes reach of it.
  LabelPassContext labelPassContext();
  // The renderer's own label passes, made at construction; kept while others are set.
  MapLabelPasses& mapLabelPasses() { return *mapLabelPasses_; }
  // A style switch empties the pop-up street names' frame state and remembered labels.
  // Caller holds rendererMutex().
  void clearPopupRoadLabels();
  // The collision index of placed labels, emptied at the start of the map passes. Label
  // passes use it on the GL thread and in the frame's jobs only.
  LabelRTree& labelIndex() { return labelIndex_; }
  // Measurements only: told the pass boundaries of every later frame; it must outlive its
  // use, null stops it. Waits for a running frame to end.
  void setFramePassObserver(FramePassObserver* observer);

  // The host's navigation mode (0 none, 1 replayed log, 2 simulation, 4 real positions); the
  // frame's passes read this one, not the matcher's.
  void setNavigationMode(int32_t mode) { navigationMode_.store(mode, std::memory_order_relaxed); }
  int32_t getNavigationMode() const { return navigationMode_.load(std::memory_order_relaxed); }
  // The route is shown before navigation starts.
  void setPreNavigation(bool on) { preNavigation_.store(on, std::memory_order_relaxed); }
  bool preNavigation() const { return preNavigation_.load(std::memory_order_relaxed); }
  // Written by the matcher's navigation mode: positions are replayed or simulated.
  void setPositionNotFromGPS(bool on) { positionNotFromGPS_.store(on, std::memory_order_relaxed); }
  bool positionNotFromGPS() const { return positionNotFromGPS_.load(std::memory_order_relaxed); }
  // Street names as pop-ups; a frame draws them only when it is tilted.
  void setStreetNamesAsPopups(bool on) { popupStreetNames_.store(on, std::memory_order_relaxed); }
  bool streetNamesAsPopups() const { return popupStreetNames_.load(std::memory_order_relaxed); }
  // What the last frame's set-up derived from its view (GL thread).
  struct FrameSetup {
    bool terrainActive = false;
    bool popupStreetNames = false;
    TerrainShading shading;
    ViewQuadrilateral viewQuad{};
    vec2<float> labelStep;
    // The terrain marker's screen square of the previous frame when both it and this one
    // draw terrain: this frame's marker is drawn only after its label jobs have started, so
    // the pop-up names keep clear of where the marker stood a frame ago.
    std::optional<ScreenBox> terrainMarkerBox;
  };
  const FrameSetup& frameSetup() const { return frameSetup_; }
  // A screen point through the projection of the last frame (its 3D state and tilt) at the
  // live centre, zoom and bearing; false when it misses the ground.
  bool screenToGPS(double x, double y, double& longitude, double& latitude);
  // The clusters of every layer within `radius` points of a screen point, through the same
  // projection; 1 when any layer has one.
  int getClustersAtPoint(double x, double y, std::map<int, VXClusterPOIs>& result, double radius);
  ClusterLayer& clusterLayer() { return clusterLayer_; }
  // Whether the last frame was drawn in 3D; read from any thread.
  bool frameIs3D() const { return lastFrame3D_.load(std::memory_order_relaxed); }
  // What the last frame drew: visible road and area tiles, and those missing from caches;
  // whether the tile updates had finished with its view before it (nothing left to build or
  // fetch for it), and whether its names and badges were laid out for good.
  struct FrameReport {
    int visibleRoadTiles = 0;
    int visibleShapeTiles = 0;
    int missingTiles = 0;
    int roadElements = 0;
    int areaElements = 0;
    bool globeDrawn = false;
    // World texture tiles of the view were still being read.
    bool worldTexturesLoading = false;
    bool tilesSettled = false;
    bool labelsSettled = true;
    // Nothing of the frame is still coming: the next frames of the same view are this one.
    bool settled() const {
      return missingTiles == 0 && !worldTexturesLoading && tilesSettled && labelsSettled;
    }
    // Tiles were visible, every one came from its cache, and the frame is settled.
    bool complete() const { return settled() && visibleRoadTiles + visibleShapeTiles > 0; }
  };
  const FrameReport& lastFrame() const { return lastFrame_; }
  // How much larger than the first view area the place layout queries its labels.
  float labelAreaFactor() const { return labelAreaFactor_; }
  // What the place layout shows of the map's places: house numbers and the places' icons.
  // Written by the host's thread, read by the frame's jobs.
  void setRenderHouseNumbers(bool on) { renderHouseNumbers_.store(on, std::memory_order_relaxed); }
  bool renderHouseNumbers() const { return renderHouseNumbers_.load(std::memory_order_relaxed); }
  void setShowPOIIcons(bool on) { showPOIIcons_.store(on, std::memory_order_relaxed); }
  bool showPOIIcons() const { return showPOIIcons_.load(std::memory_order_relaxed); }

  // GL thread: places the one-way arrows of the visible road tiles for a view, into the tiles
  // or, while traffic or bicycle lanes are drawn, into the arrow list. 1 when the arrow style
  // exists at the view's zoom, else 0.
  int placeOneWayArrows(const VXViewState& view);
  // Places the arrows and draws those of the arrow list.
  void drawOneWayArrows(const VXViewState& view, bool view3D);
  // The arrows live in the road tiles unless traffic or bicycle lanes are drawn.
  bool arrowTileMode() const;
  OneWayArrows& oneWayArrows() { return oneWayArrows_; }
  // The road tiles the last frame selected.
  const std::vector<int32_t>& visibleRoadTileIds() const { return visibleRoads_.ids; }
  // Hill shading. The shading of flat frames' areas (GL thread).
  HillShading& hillShading() { return hillShading_; }

  // Terrain.
  // Made with the renderer; draws tilted frames over the terrain while its switch is on.
  TerrainRenderer* terrainRenderer() { return terrainRenderer_.get(); }
  // VX_SetViewTerrain: the next tilted frame above the style's terrain level draws terrain;
  // off, the terrain's tiles are kept for when it comes back.
  void setViewTerrain(bool on);
  // Both style switches: the terrain's tiles and pictures were drawn in the old style's
  // colours and are dropped; a frame is asked for.
  void resetTerrain();
  // The elevation tiles' heights; null without map data.
  const TerrainHeightSource* terrainHeights() const;
  // The shared shading strength the last frame gave the terrain's meshes.
  float terrainShadingStrength() const { return frameSetup_.shading.strength; }

 private:
  // Terrain: draws the frame's map passes in place of the flat ones, over the frame's state.
  friend class TerrainRenderer;

  MapRenderer(const VXInitParameters& parameters, MapAccess* mapAccess, MatcherDebugSource* matcher,
              StyleCollectionSlot* currentStyle, VXViewState* viewState, RouteManager* routeManager,
              CustomPoiLayer* customPoiLayer);
  void createTileRenderBuilder(const VXInitParameters& parameters);
  // The heat map's places, style and font lookups.
  void bindHeatMapSources();
  void createBackgroundLayers(const VXInitParameters& parameters);
  ~MapRenderer();
  void afterLabelLanguageChange(bool changed);
  // The road render tiles of the current map version among the keys, for their flow lines.
  std::vector<TrafficRenderer::VisibleRoadTile> visibleRoadTiles(const std::vector<uint32_t>& keys);
  // The off-screen framebuffer for a new viewport; a set-up the driver refuses is logged and
  // frames go on without one.
  void rebuildFramebuffer(int width, int height);
  void renderFrame(int drawAnimations);
  void beginFrame();
  void applyProjection();
  void drawBackground();
  // The background layers of a frame: uploads, the globe, the world textures.
  void drawBackgroundLayers();
  void uploadBackgroundTextures();
  bool drawGlobe(const StyleContent& content);
  void drawWorldTextures(const StyleContent& content);
  void loadGradient();
  void collectVisibleTiles();
  void drawMap();
  // The label steps of the frame; each does nothing without label passes.
  void drawAnnotationLayers(const VXViewState& view, bool view3D);
  void drawCrossingPicture(const VXViewState& view);
  void drawHeadingIndicator(const VXViewState& view, bool view3D);
  void drawPositionPoints(const std::vector<vec2<int32_t>>& points, const GLColor& colour);
  void drawTrackerDebug();
  void drawGlobeBorders(const VXViewState& view);
  // With an observer set: finishes the GL work and tells it that `pass` ended.
  void passEnded(FramePassObserver::Pass pass);
  // The area layers of the visible shape tiles; filteredOnly draws only the filtered
  // categories (the overlay pass), else the main pass leaves them out when filtering.
  void drawShapeLayers(const VXViewState& view, bool view3D, bool filteredOnly);
  // The codes from the last to the first, each over the tiles (their locks held).
  int drawTileLayerCodes(const std::vector<int32_t>& codes,
                         const std::vector<ShapeRenderTile*>& tiles, const VXViewState& view,
                         bool view3D);
  void drawTileLayers();
  // A tilted frame's map goes through the renderer's framebuffer: phase 0 draws into it,
  // phase 1 puts it on the screen through the smoothing program.
  void framebuffer3DPass(int phase);
  // The frame's steps of an off-screen image request.
  void beginOffportFrame();
  void finishOffportFrame();
  void releaseRenderToTexture();
  void drawPositionMarker(const VXViewState& view, bool view3D);
  // What lies over the map tiles: marker state, routes, trail, tracks, filtered areas and the
  // circles about the marker; then the two ordered groups, the debug overlay, the extra
  // positions and the marker.
  void drawOverlayLayers(const VXViewState& view, bool view3D);
  void drawAccuracyCircles(const VXViewState& view, bool view3D);
  void drawOrderedLayers(const VXViewState& view, bool view3D);
  void drawMatcherDebug(const VXViewState& view, bool view3D);
  void drawExtraPositions(const VXViewState& view, bool view3D);
  // The walked trail with the frame's view and, when one is to be logged, the position.
  void drawPedestrianTrail(const VXViewState& view, bool view3D, const double* position);
  // The style's globe level: below it the map is drawn on the globe.
  int globeLevel() const;
  void drawCompass();
  // The gesture step and the box fit on a view held under the camera lock.
  static void transformView(VXViewState& view, int panX, int panY, float factor, float rotation);
  // False for an empty box, which moves the centre but not the scale.
  static bool fitViewToBox(VXViewState& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           int marginX, int marginY);
  // A field of the current orientation's camera; a 3D view then redraws.
  void setFreeCameraField(float value, float CameraParameters::*field);
  // Runs `change` on the live view under the camera lock. It must not call out of the view:
  // the lock is the last one taken, below the smoother's and the frame's.
  template <typename Change>
  auto changeLiveView(Change&& change) {
    std::lock_guard camera(cameraMutex_);
    return change(*viewState_);
  }

  // Nothing in the start-up parameters turns the category filter on yet.
  static constexpr bool kCategoryFilter = false;

  MapAccess* mapAccess_;
  MatcherDebugSource* matcher_;
  StyleCollectionSlot* currentStyle_;
  VXViewState* viewState_;
  RouteManager* routeManager_;
  CustomPoiLayer* customPoiLayer_;
  TracksLayer tracksLayer_;
  DriveHullOverlay driveHull_;
  DrawableObjectsLayer drawableObjects_;
  std::atomic<bool> overlaysChanged_{false};
  PedestrianTrail pedestrianTrail_;
  std::atomic<uint8_t> sceneChanged_{0};
  VisualAdviceRenderer visualAdvice_;
  RouteLayer routeLayer_;
  ThreadWorker workQueue_{1};
  RenderTileCache<RoadRenderTile> roadTiles_;
  RenderTileCache<ShapeRenderTile> shapeTiles_;
  RenderTileCache<POIRenderTile> poiTiles_;
  BuiltTileMarks onScreenMarks_;
  BuiltTileMarks offScreenMarks_;
  AnimationController animations_;
  std::mutex visibleTilesMutex_;
  std::unique_ptr<VisibleTiles> visibleTiles_;
  std::mutex handoverMutex_;
  TextureHandover worldHandover_;  // under handoverMutex_
  TextureHandover earthHandover_;  // under handoverMutex_
  std::unique_ptr<TileRenderBuilder> tileRenderBuilder_;
  // Made with the builder, whose traffic flag it keeps.
  std::unique_ptr<TrafficRenderer> trafficRenderer_;
  std::unique_ptr<WorldTextures> worldTextures_;
  std::unique_ptr<EarthSphere> earthSphere_;
  FrameTimer frameTimer_;
  OffscreenFramebuffer framebuffer_;
  std::string stylePath_;
  StyleImages styleImages_;
  FontMap fonts_;
  std::mutex rendererMutex_;
  // Guards the fields of *viewState_; held only to copy or change them.
  mutable std::mutex cameraMutex_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> abortTileUpdate_{false};
  std::atomic<bool> terrainActive_{false};
  // The camera state beside the view.
  std::atomic<bool> view3DRequested_{false};
  std::atomic<bool> view3DChanged_{false};
  // Written by the matcher's or the host's thread, read by the frame.
  std::atomic<double> ccpX_{0.0};
  std::atomic<double> ccpY_{0.0};
  std::atomic<float> ccpHeading_{0.0f};
  std::atomic<float> ccpAccuracy_{0.0f};
  std::atomic<bool> ccpPositionSet_{false};
  std::atomic<bool> ccpHeadingSet_{false};
  std::atomic<float> navigationPanVertical_{0.0f};
  std::atomic<float> navigationPanHorizontal_{0.0f};
  std::atomic<bool> showCompass_{false};
  std::atomic<int> compassOffsetX_{5};
  std::atomic<int> compassOffsetY_{5};
  mutable std::mutex compassRectMutex_;
  ScreenRect compassRect_;  // under compassRectMutex_
  mutable std::mutex overlayMutex_;
  std::vector<int> drawingOrder_{0, 1};  // under overlayMutex_
  CCPMarker ccpMarker_;
  std::atomic<bool> showAccuracyCircle_{true};
  std::atomic<int> headingMode_{1};
  std::atomic<bool> debugOverlay_{false};
  std::atomic<bool> debugBox_{false};
  // Set from any thread and copied by the frame; no other lock is taken under this one.
  std::mutex extraPositionsMutex_;
  std::vector<vec2<int32_t>> extraPositions_;  // under extraPositionsMutex_
  // The frame's, on the GL thread.
  AccuracyCircle accuracyCircle_;
  AccuracyCircle headingCircle_;
  MatcherDebugOverlay matcherDebug_;
  std::vector<vec2<int32_t>> frameExtraPositions_;
  OffportRequest offportRequests_;
  FramebufferStack framebufferStack_;
  unsigned renderTextureFramebuffer_ = 0;
  std::shared_ptr<FrameLabelPasses> labelPasses_;  // under rendererMutex_
  std::shared_ptr<MapLabelPasses> mapLabelPasses_;
  FramePassObserver* passObserver_ = nullptr;  // under rendererMutex_
  LabelRTree labelIndex_;
  std::atomic<int32_t> navigationMode_{0};
  std::atomic<bool> preNavigation_{false};
  std::atomic<bool> positionNotFromGPS_{false};
  std::atomic<bool> popupStreetNames_{false};
  FrameSetup frameSetup_;
  // The frame's own, on the GL thread.
  VXViewState frameView_;
  VXViewState frameStartView_;
  bool frame3D_ = false;
  std::atomic<bool> lastFrame3D_{false};
  bool previousFrame3D_ = false;
  FrameReport lastFrame_;
  const float labelAreaFactor_ = 1.3f;
  std::atomic<bool> renderHouseNumbers_{true};
  std::atomic<bool> showPOIIcons_{true};
  TileGroup visibleRoads_{kTileKindRoads};
  TileGroup visibleShapes_{kTileKindShapes};
  TileGroup visiblePlaces_{kTileKindPlaces};
  // NaN until a frame tells its zoom: tile passes then take their own view's.
  std::atomic<float> workingZoom_{std::numeric_limits<float>::quiet_NaN()};
  std::atomic<bool> keepRedrawing_{true};
  std::atomic<bool> effective3D_{false};
  std::atomic<bool> largeZoomAnimation_{false};
  // The view of the last on-screen tile update that had nothing left to do, if the last one
  // had nothing left to do.
  struct SettledTiles {
    MercatorBox area;
    float zoom = 0.0f;
    float density = 0.0f;
    uint8_t view3D = 0;
  };
  std::mutex settledTilesMutex_;
  std::optional<SettledTiles> settledTiles_;
  std::atomic<bool> offscreenTilesReady_{false};
  // GL thread: the one-way arrows of the last placement.
  OneWayArrows oneWayArrows_;
  ClusterLayer clusterLayer_;
  // Hill shading.
  HillShading hillShading_;

  // Terrain.
  void createTerrainRenderer(const VXInitParameters& parameters);
  // The style's terrain level: terrain is drawn above it.
  int terrainLevel() const;
  // Whether this frame may draw terrain: the switch on, a usable view above the terrain
  // level. A tilted frame then draws it unless the ground about the view is flat.
  bool terrainWanted() const;
  // Frame set-up: whether this frame draws terrain.
  void decideTerrain(bool is3D);
  // The view's clearance above the highest ground at its centre and four points about it.
  void sampleTerrainClearance(VXViewState& view);
  // The terrain tiles the working view sees, with the selector's first area widened over
  // them, and the terrain pass that replaces the flat map's area and road passes.
  void collectTerrainTiles(VXViewState& selection);
  void drawTerrain();
  // After the render-tile caches: its tiles draw from them. Destroyed before them.
  std::unique_ptr<ElevationHeightSource> terrainHeights_;
  std::unique_ptr<TerrainRenderer> terrainRenderer_;
  // The box the flatness of the ground was last sampled over, and what it found.
  MercatorBox flatnessBox_;
  bool flatTerrain_ = false;
  // The detailed list of the frame's terrain tiles, kept for its storage.
  std::vector<TerrainTileRef> terrainDetailTiles_;
  bool previousFrameTerrain_ = false;
};
