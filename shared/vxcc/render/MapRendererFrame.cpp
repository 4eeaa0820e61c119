// One frame of the map on the GL thread, its passes in a fixed order: the camera frozen into
// the working view, the background, the visible tiles, the area and road layers beside the
// label jobs, the one wait for those jobs, what lies over the map, the compass and the
// request for the next frame.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/camera/ViewAreas.h"
#include "shared/vxcc/render/terrain/TerrainRenderer.h"
#include "shared/vxcc/state/GLObjectList.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/GroundColor.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

namespace {

constexpr int kFlat3DZoom = 12;
constexpr int kCompassSide = 64;

// The working view's camera for a tilted frame at its zoom; frames of integer zoom 12 keep
// the flat start the set-up gave them, so 3D fades in from the first level it is drawn at.
void adjustCameraForZoom(CameraParameters& camera, float zoom, float defaultTilt) {
  if (saturatingTruncate(zoom) <= kFlat3DZoom) {
    camera.tilt = 0.0f;
    camera.center = 0.5f;
    return;
  }
  camera.tilt = std::min(25.0f, 10.0f * (zoom - 12.0f));
  camera.horizon = static_cast<float>(1.0 - static_cast<double>(defaultTilt) / 30.0);
  const float center = 0.5f - (zoom - 12.0f) / 10.0f;
  camera.center = static_cast<double>(center) < 0.3 ? 0.3f : center;
}

// A unit square as a triangle strip, with its texture coordinates.
void drawUnitQuad(GLuint texture) {
  static const float kCorners[8] = {0, 0, 0, 1, 1, 0, 1, 1};
  ShaderLibrary& library = ShaderLibrary::instance();
  library.useProgram(FixedPipeline);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  library.setClientState(kClientPositionArray, 1);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kCorners);
  library.setClientState(kClientTexCoordArray, 1);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, kCorners);
  library.setClientState(kClientColorArray, 0);
  library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
  glBindTexture(GL_TEXTURE_2D, texture);
  library.prepareDraw();
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  library.setClientState(kClientTexCoordArray, 0);
}

}  // namespace

void MapRenderer::render(int mode) {
  if (mode == 1) {
    frameTimer_.restart();
  }
  renderFrame(1);
}

void MapRenderer::renderFrame(int drawAnimations) {
  if (stopping() || viewState_ == nullptr) {
    return;
  }
  const VXViewState viewport = liveView();
  if (viewport.viewportWidth <= 0 || viewport.viewportHeight <= 0) {
    return;
  }
  std::lock_guard frame(rendererMutex_);
  if (passObserver_ != nullptr) {
    glFinish();
    passObserver_->frameStarted();
  }
  lastFrame_ = FrameReport{};
  beginFrame();
  applyProjection();
  drawBackground();
  passEnded(FramePassObserver::kSetUp);
  drawBackgroundLayers();
  passEnded(FramePassObserver::kBackground);
  collectVisibleTiles();
  drawMap();
  drawCompass();
  // Animations.
  if (drawAnimations == 1) {
    animations_.drawAll();
  }
  passEnded(FramePassObserver::kOverlay);
  finishOffportFrame();
  // A font's atlas emptied during this frame took glyphs the frame drew with.
  const bool atlasReset = labelPasses_ != nullptr && labelPasses_->takeAtlasReset();
  // The view moved while this frame was drawn: the next one shows where it went. A frame of
  // tiles or names still coming is not the view's last either: a view drawn on demand would
  // otherwise rest on it.
  const VXViewState& live = liveView();
  const bool unsettled = lastFrame_.visibleRoadTiles + lastFrame_.visibleShapeTiles > 0 &&
                         (!lastFrame_.tilesSettled || !lastFrame_.labelsSettled);
  if (live.centerX != frameStartView_.centerX || live.centerY != frameStartView_.centerY ||
      live.scale != frameStartView_.scale || live.angle != frameStartView_.angle ||
      offportRequests_.pending() || atlasReset || unsettled) {
    VXRedrawFlags::instance().raise();
  }
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  ShaderLibrary::instance().setClientState(kClientTexCoordArray, 0);
  ShaderLibrary::instance().setClientState(kClientColorArray, 0);
  previousFrame3D_ = frame3D_;
  lastFrame3D_.store(frame3D_, std::memory_order_relaxed);
  previousFrameTerrain_ = frameSetup_.terrainActive;
  passEnded(FramePassObserver::kOffscreenFinish);
}

void MapRenderer::passEnded(FramePassObserver::Pass pass) {
  if (passObserver_ != nullptr) {
    glFinish();
    passObserver_->passEnded(pass);
  }
}

void MapRenderer::beginFrame() {
  beginOffportFrame();
  // GL objects whose owners went on other threads die here, on the thread of their context;
  // left queued they would pile up until the engine ends.
  if (GLObjectList* list = VXEngineState::instance().glObjects) {
    list->release();
  }
  // An image request's frame draws the request's view, flat, and leaves the live one alone.
  const bool offport = offportRequests_.active();
  frameView_ = offport ? offportRequests_.view() : liveView();
  const bool is3D = !offport && getView3D() && frameView_.zoom >= static_cast<float>(kFlat3DZoom);
  frame3D_ = is3D;
  frameView_.view3D = is3D ? 1 : 0;
  // Tile passes on the selector's worker compare their zoom with the frame's.
  workingZoom_.store(frameView_.zoom, std::memory_order_relaxed);
  effective3D_.store(is3D, std::memory_order_relaxed);
  // The areas follow the host's camera; the tilt of this frame's zoom comes after. A frame
  // that may draw terrain takes the terrain's areas, which the flatness check samples about;
  // when the ground is flat after all, the plain tilted areas.
  const bool terrainCandidate = is3D && terrainWanted();
  computeViewAreas(frameView_, is3D, {1.0f, 1.0f}, terrainCandidate);
  // Terrain.
  decideTerrain(is3D);
  if (terrainCandidate && !frameSetup_.terrainActive) {
    computeViewAreas(frameView_, is3D, {1.0f, 1.0f}, false);
  }
  setTerrainActive(frameSetup_.terrainActive);
  frameStartView_ = frameView_;
  // Animations: the timer asks for frames only for animations near the host's view.
  if (!offport) {
    animations_.setVisibleArea(frameStartView_.visibleAreas[0]);
  }
  // Taken before the label jobs start; the square of an older frame would stand elsewhere.
  frameSetup_.terrainMarkerBox.reset();
  if (frameSetup_.terrainActive && previousFrameTerrain_) {
    frameSetup_.terrainMarkerBox = terrainRenderer_->markerScreenBox();
  }
  // A terrain frame's clearance above the ground comes with its tile selection.
  frameView_.elevationOffset = 0.0f;
  frameSetup_.shading = terrainShading(frameView_.zoom, terrainRenderer_ != nullptr, is3D);
  TerrainRenderer::shadingStrength().store(frameSetup_.shading.strength, std::memory_order_relaxed);
  if (is3D) {
    const int index = frameView_.orientation == 1 ? 1 : 0;
    const float defaultTilt =
        index == 1 ? CameraParameters::landscape().tilt : CameraParameters::portrait().tilt;
    adjustCameraForZoom(frameView_.camera[index], frameView_.zoom, defaultTilt);
    growTiltedFirstArea(frameView_);
  }
  if (view3DChanged_.exchange(false) || frameSetup_.terrainActive != previousFrameTerrain_) {
    // Labels laid out for the other projection are dropped with the place tiles.
    onScreenMarks_.clear();
  }
  // Street names of a terrain frame stand as pop-ups, for that frame only: the host's
  // setting is left as it was.
  frameSetup_.popupStreetNames = is3D && (streetNamesAsPopups() || frameSetup_.terrainActive);
  routeLayer_.setNavigationDrawing(routeLayer_.navigationStyle() && getNavigationMode() != 0);
  frameSetup_.viewQuad = viewQuadrilateral(frameView_, is3D);
  frameSetup_.labelStep = labelStepVector(frameView_.visibleAreas[0], frameView_.angle);
}

void MapRenderer::applyProjection() {
  VXViewState& view = frameView_;
  glViewport(view.viewportX, view.viewportY, view.viewportWidth, view.viewportHeight);
  // Terrain frames take the camera's nearer far plane for terrain.
  view.updateFrustum(frameSetup_.terrainActive);
  const CameraParameters& p = view.currentCamera();
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  matrices.matrixMode(kMatrixProjection);
  matrices.loadIdentity();
  if (frame3D_) {
    matrices.frustum(p.frustumLeft, p.frustumRight, p.frustumBottom, p.frustumTop, p.frustumNear,
                     p.frustumFar);
  } else {
    const auto halfWidth = static_cast<float>(view.viewportWidth / 2);
    const auto halfHeight = static_cast<float>(view.viewportHeight / 2);
    matrices.ortho(-halfWidth, halfWidth, halfHeight, -halfHeight, -1.0f, 1.0f);
  }
  matrices.matrixMode(kMatrixModelView);
  matrices.loadIdentity();
}

void MapRenderer::drawBackground() {
  // Land until the sea areas of the map tiles are drawn over it.
  const GLColor ground = groundColor(currentStyle_);
  glClearColor(ground.r, ground.g, ground.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void MapRenderer::collectVisibleTiles() {
  std::lock_guard guard(visibleTilesMutex_);
  if (visibleTiles_ == nullptr) {
    visibleRoads_.clear();
    visibleShapes_.clear();
    visiblePlaces_.clear();
    return;
  }
  // The view's own first area, before a tilted frame grew it.
  trafficRenderer_->requestVisibleTraffic(frameStartView_.visibleAreas[0], frameStartView_.zoom);
  // The selector takes the view as it was before its clearance above the terrain was set.
  VXViewState selection = frameView_;
  if (frameSetup_.terrainActive) {
    sampleTerrainClearance(frameView_);
    collectTerrainTiles(selection);
  }
  visibleTiles_->update(selection, visibleRoads_, visibleShapes_, visiblePlaces_);
}

void MapRenderer::drawMap() {
  FrameLabelPasses* const labels = labelPasses_.get();
  const bool popups = frameSetup_.popupStreetNames;
  LabelRTree::clear(&labelIndex_);
  // The label jobs lay out beside the tile passes; nothing they write is read before the join.
  if (labels != nullptr) {
    labels->beginMapPass(frameView_, ShaderLibrary::instance().matrices().top(kMatrixProjection),
                         frame3D_, popups);
    labels->postJobs(workQueue_, popups);
  }
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  if (frameSetup_.terrainActive) {
    // Terrain.
    drawTerrain();
  } else {
    framebuffer3DPass(0);
    drawShapeLayers(frameView_, frame3D_, false);
    passEnded(FramePassObserver::kAreas);
    routeLayer_.countVisibleRoutePoints(frameView_, frame3D_);
    drawTileLayers();
    passEnded(FramePassObserver::kRoadsAndArrows);
    // A tilted frame's picture is put on the screen here, before the join.
    framebuffer3DPass(1);
    passEnded(FramePassObserver::kComposite3D);
  }
  // The frame's one join: what the label jobs wrote is read by the steps below.
  workQueue_.waitUntilDrained();
  passEnded(FramePassObserver::kJoinWait);
  lastFrame_.labelsSettled = labels == nullptr || labels->layoutSettled();
  if (!frameSetup_.terrainActive) {
    drawOverlayLayers(frameView_, frame3D_);
  }
  if (labels != nullptr && !popups) {
    labels->drawBatches(frameView_);
  }
  if (frameSetup_.terrainActive) {
    drawAnnotationLayers(frameView_, frame3D_);
  } else {
    drawOrderedLayers(frameView_, frame3D_);
  }
  if (labels != nullptr) {
    if (frame3D_ && !frameSetup_.terrainActive) {
      labels->drawSky(frameView_.viewportHeight, frameView_.viewportWidth, frameView_.angle);
    }
    labels->endMapPass();
  }
}

void MapRenderer::drawTileLayers() {
  // The tiles' one-way arrows are placed anew for this view and drawn above their road layers.
  const bool arrows =
      arrowTileMode() && tileRenderBuilder_->oneWays.load() && placeOneWayArrows(frameView_) == 1;
  const auto tileArrows = [&](RoadRenderTile& t, int level, uint16_t c) {
    return arrows ? OneWayArrows::drawTileArrows(t, level, c, frameView_, frame3D_) : 0;
  };
  lastFrame_.visibleRoadTiles = static_cast<int>(visibleRoads_.size());
  lastFrame_.visibleShapeTiles = static_cast<int>(visibleShapes_.size());
  lastFrame_.tilesSettled = tilesSettledFor(frameView_);
  for (const int32_t id : visibleShapes_.ids) {
    if (shapeTiles_.get(static_cast<uint32_t>(id)) == nullptr) {
      ++lastFrame_.missingTiles;
    }
  }
  // Each group draw takes its tile's lock itself (builds insert into the same queue maps);
  // holding it here as well would wait on ourselves.
  std::vector<std::shared_ptr<RoadRenderTile>> tiles;
  for (const int32_t id : visibleRoads_.ids) {
    auto tile = roadTiles_.get(static_cast<uint32_t>(id));
    if (tile == nullptr) {
      ++lastFrame_.missingTiles;
      continue;
    }
    tiles.push_back(std::move(tile));
  }
  StyleCollection* style = currentStyle_ != nullptr ? currentStyle_->load() : nullptr;
  const auto content = style != nullptr ? style->snapshot() : nullptr;
  if (content == nullptr || tiles.empty()) {
    return;
  }
  const int zoom = std::clamp(saturatingTruncate(frameView_.zoom), 0, StyleContent::kZoomCount - 1);
  const std::vector<int32_t>& codes = content->roadCodes[static_cast<std::size_t>(zoom)];
  const VXViewState& view = frameView_;
  const bool threeD = frame3D_;
  int drawn = 0;
  // Bottom layer first: the lists run from the top layer down.
  const auto eachCode = [&](auto&& draw) {
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
      for (const auto& tile : tiles) {
        drawn += draw(*tile, static_cast<uint16_t>(*code));
      }
    }
  };
  eachCode(
      [&](RoadRenderTile& t, uint16_t c) { return t.drawGroup5Pass0(view, c, threeD, nullptr); });
  eachCode([&](RoadRenderTile& t, uint16_t c) { return t.drawGroup1Pass0(view, c, threeD); });
  eachCode([&](RoadRenderTile& t, uint16_t c) {
    return t.drawGroup5Pass1(view, c, threeD) + tileArrows(t, OneWayArrowRecord::kLower, c);
  });
  eachCode([&](RoadRenderTile& t, uint16_t c) {
    return t.drawGroup1Pass1(view, c, threeD) + t.drawGroup2Pass0(view, c, threeD) +
           t.drawGroup2Pass1(view, c, threeD) + tileArrows(t, OneWayArrowRecord::kPlain, c);
  });
  eachCode(
      [&](RoadRenderTile& t, uint16_t c) { return t.drawGroup4Pass0(view, c, threeD, nullptr); });
  eachCode([&](RoadRenderTile& t, uint16_t c) {
    return t.drawGroup4Pass1(view, c, threeD) + tileArrows(t, OneWayArrowRecord::kUpper, c);
  });
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  lastFrame_.roadElements = drawn;
}

void MapRenderer::drawPositionMarker(const VXViewState& view, bool view3D) {
  if (!ccpPositionSet()) {
    return;
  }
  const double x = ccpX_.load(std::memory_order_relaxed);
  const double y = ccpY_.load(std::memory_order_relaxed);
  if (saturatingTruncate(view.zoom) >= globeLevel()) {
    // The marker is a little smaller in 3D on screens of density 1.
    ccpMarker_.setScale(view3D && view.density == 1.0f ? 0.75f : 1.0f);
    ccpMarker_.setColour(GLColor::predefined(0));
    ccpMarker_.place(x, y, ccpHeading_.load(std::memory_order_relaxed));
    ccpMarker_.drawArrow(view, view3D);
    return;
  }
  ccpMarker_.drawIcon(view, view3D, x, y);
}

int MapRenderer::globeLevel() const {
  StyleCollection* style = currentStyle_ != nullptr ? currentStyle_->load() : nullptr;
  const auto content = style != nullptr ? style->snapshot() : nullptr;
  return content != nullptr ? content->globeTextureZoom : 0;
}

bool MapRenderer::screenToGPS(double x, double y, double& longitude, double& latitude) {
  VXViewState view = liveView();
  bool is3D = false;
  {
    std::lock_guard frame(rendererMutex_);
    is3D = frame3D_;
    if (is3D) {
      view.camera = frameView_.camera;
    }
  }
  return view.screenToGPS(x, y, is3D ? 1 : 0, longitude, latitude) != 0;
}

void MapRenderer::loadCCPImages() {
  if (StyleCollection* style = currentStyle_ != nullptr ? currentStyle_->load() : nullptr) {
    ccpMarker_.loadImages(*style);
  }
}

bool MapRenderer::isCCPAtScreenPoint(double x, double y, double tolerance) {
  if (!ccpMarker_.shown() || !ccpPositionSet()) {
    return false;
  }
  std::lock_guard frame(rendererMutex_);
  double screenX = 0.0;
  double screenY = 0.0;
  if (frameView_.mercatorToWindow(frame3D_, ccpX_.load(std::memory_order_relaxed),
                                  ccpY_.load(std::memory_order_relaxed), screenX, screenY) == 0) {
    return false;
  }
  const double dx = screenX - x;
  const double dy = screenY - y;
  return std::sqrt(dx * dx + dy * dy) <= tolerance;
}

void MapRenderer::drawCompass() {
  if (!showCompass_.load(std::memory_order_relaxed)) {
    return;
  }
  const VXViewState& view = frameView_;
  const float density = view.density;
  const float width = static_cast<float>(view.viewportWidth);
  const float height = static_cast<float>(view.viewportHeight);
  const int offsetX = compassOffsetX_.load(std::memory_order_relaxed);
  const int offsetY = compassOffsetY_.load(std::memory_order_relaxed);
  const float x = width / density * 0.5f - 32.0f - static_cast<float>(offsetX);
  const float y = -height / density * 0.5f + 32.0f + static_cast<float>(offsetY);
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  // The compass lies flat on the screen whatever the map's projection.
  matrices.matrixMode(kMatrixProjection);
  matrices.push();
  matrices.loadIdentity();
  const auto halfWidth = static_cast<float>(view.viewportWidth / 2);
  const auto halfHeight = static_cast<float>(view.viewportHeight / 2);
  matrices.ortho(-halfWidth, halfWidth, halfHeight, -halfHeight, -1.0f, 1.0f);
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
  const StyleTextureIds& textures = styleImages_.styleTextureIds();
  const auto placeQuad = [&](float rotation) {
    matrices.loadIdentity();
    matrices.scale(density, density, 1.0f);
    matrices.translate(x, y, 0.0f);
    if (rotation != 0.0f) {
      matrices.rotateZ(rotation);
    }
    matrices.scale(static_cast<float>(kCompassSide), static_cast<float>(kCompassSide), 1.0f);
    matrices.translate(-0.5f, -0.5f, 0.0f);
  };
  placeQuad(0.0f);
  drawUnitQuad(textures.compassBase);
  {
    std::lock_guard guard(compassRectMutex_);
    compassRect_ = ScreenRect{saturatingTruncate(width / density) - kCompassSide - offsetX, offsetY,
                              kCompassSide, kCompassSide};
  }
  placeQuad(-view.angle);
  drawUnitQuad(textures.compassNeedle);
  matrices.pop();
  matrices.matrixMode(kMatrixProjection);
  matrices.pop();
  matrices.matrixMode(kMatrixModelView);
}
