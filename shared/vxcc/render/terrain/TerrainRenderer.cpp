/*
 * Draws a frame's terrain: the sky, then the cached terrain tiles as elevation meshes draped with
 * off-screen pictures of the map's areas and roads, then road group 4, the overlay layers and road
 * group 5. Tiles that are absent from the cache or whose picture was built at another zoom join a
 * pending queue, and each frame renders one queued picture while a textured parent or grandparent
 * may stand in. Tile fields are read and written under each tile's own lock; meshes are built on
 * first need, one per integer zoom, and reused.
 */
#include "shared/vxcc/render/terrain/TerrainRenderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/elevation/ElevationManager.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/camera/VisibleTiles.h"
#include "shared/vxcc/render/passes/ScreenSky.h"
#include "shared/vxcc/state/GLObjectList.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

namespace {

// Ancestors this coarse are too blurred to stand in for a tile.
constexpr int kLowestAncestorLevel = 10;
// Ancestors are looked for from this tile level on.
constexpr int kAncestorMinTileLevel = 11;
// Coarser tiles lie this much lower per level step, so finer ones win the depth test.
constexpr float kLevelDepthStep = 0.02f;
// Tiles more than this many levels above the zoom are too fine to draw.
constexpr int kFinestLevelStep = 2;
// Clear colour of every tile picture; its alpha is 0.
constexpr float kTileClear[4] = {0.92157f, 0.90196f, 0.86275f, 0.0f};
// Data slot for the tree queries, also ORed into tile ids (id << 3 | kSlot) to form cache keys.
constexpr uint32_t kSlot = 0;

// Truncated and clamped so it can index a tile's meshes: 14.9 gives 14, a negative zoom 0.
int frameZoom(const VXViewState& view) {
  return std::clamp(saturatingTruncate(view.zoom), 0, TerrainRenderer::kZoomCount - 1);
}

std::shared_ptr<const StyleContent> styleContent(StyleCollectionSlot* slot) {
  StyleCollection* style = slot != nullptr ? slot->load() : nullptr;
  return style != nullptr ? style->snapshot() : nullptr;
}

}  // namespace

TerrainRenderer::TerrainRenderer(MapRenderer* renderer, MapAccess* mapAccess,
                                 MatcherDebugSource* matcher, StyleCollectionSlot* style,
                                 uint32_t cacheCapacity)
    : renderer_(renderer),
      mapAccess_(mapAccess),
      matcher_(matcher),
      style_(style),
      tileCache_(cacheCapacity),
      elevationManager_(mapAccess != nullptr ? &mapAccess->elevationManager() : nullptr) {}

TerrainRenderer::~TerrainRenderer() {
  releaseLayer(nearLayer_);
  releaseLayer(farLayer_);
  releaseLayer(markerLayer_);
}

// One atomic strength for every instance, created with 2.0 on first call.
std::atomic<float>& TerrainRenderer::shadingStrength() {
  static std::atomic<float> strength{2.0f};
  return strength;
}

void TerrainRenderer::setViewTerrain(bool on) {
  enabled_.store(on, std::memory_order_relaxed);
  if (renderer_ != nullptr) {
    renderer_->tileRenderBuilder().terrain.store(on);
  }
}

// The mode follows tileId: with it, the terrain query gives status and tile id (-1 and
// kTerrainNoData without a manager); without it, the height at the truncated point is read and the
// answer is always 0.
int TerrainRenderer::elevationAt(double x, double y, int setting, float& height, int32_t* tileId) {
  height = 0.0f;
  if (elevationManager_ == nullptr) {
    if (tileId != nullptr) {
      *tileId = -1;
    }
    return tileId != nullptr ? ElevationManager::kTerrainNoData : 0;
  }
  if (tileId != nullptr) {
    uint32_t id = 0;
    const int status = elevationManager_->getTerrainElevation(x, y, ElevationManager::kQueryLevel,
                                                              setting != 0, height, id);
    *tileId = static_cast<int32_t>(id);
    return status;
  }
  height =
      elevationManager_->getElevation(std::trunc(x), std::trunc(y), ElevationManager::kQueryLevel,
                                      ElevationManager::kAllComponents, true);
  return 0;
}

void TerrainRenderer::releaseLayer(Layer& layer) {
  // Style switches run on the GL thread; from elsewhere the next frame deletes it.
  deleteTextureOnGLThread(layer.texture);
  layer.texture = 0;
  layer.queue.clear();
  layer.queue.releaseGLBuffers();
  layer.box = MercatorBox{};
  layer.cellCount = 0;
}

// Empties cache, layers and queue and zeroes unchangedFrames, then raises the redraw flag so a
// frame rebuilds them.
void TerrainRenderer::reset() {
  tileCache_.clear();
  releaseLayer(nearLayer_);
  releaseLayer(farLayer_);
  releaseLayer(markerLayer_);
  pendingTextures_.clear();
  unchangedFrames_ = 0;
  VXRedrawFlags::instance().raise();
}

// glFinish waits for all issued GL work before the observer hears of the step; with no observer
// nothing is forced.
void TerrainRenderer::stepEnded(FramePassObserver::TerrainStep step) {
  if (FramePassObserver* observer = renderer_->passObserver_) {
    glFinish();
    observer->terrainStepEnded(step);
  }
}

// Layers are updated before the tiles draw; road group 4 goes over the tiles, the layers over
// that, and road group 5 last with depth test off and tint alpha 0.2. The end restores
// FixedPipeline, white, depth test and unbound buffers.
void TerrainRenderer::draw() {
  stepEnded(FramePassObserver::kTerrainStarted);
  ShaderLibrary& library = ShaderLibrary::instance();
  library.useProgram(FixedPipeline);
  updateLayers();
  stepEnded(FramePassObserver::kTerrainLayers);
  updateAndDrawTiles();
  library.useProgram(FixedPipelineAlpha);
  drawRoadGroup(4);
  stepEnded(FramePassObserver::kTerrainRoadGroup4);
  library.useProgram(FixedPipeline);
  drawLayers();
  stepEnded(FramePassObserver::kTerrainLayerDraw);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glDisable(GL_DEPTH_TEST);
  library.setColor(1.0f, 1.0f, 1.0f, 0.2f);
  library.useProgram(FixedPipelineAlpha);
  drawRoadGroup(5);
  stepEnded(FramePassObserver::kTerrainRoadGroup5);
  library.useProgram(FixedPipeline);
  library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
  glEnable(GL_DEPTH_TEST);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TerrainRenderer::updateAndDrawTiles() {
  const VXViewState& view = renderer_->frameView();
  const int zoom = frameZoom(view);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ScreenSky::draw(renderer_->styleTextureIds().sky, view.viewportHeight, view.viewportWidth,
                  view.angle, view.currentCamera().horizon, true);

  std::array<std::vector<TerrainTileKey>, kZoomCount> drawLists;
  std::unordered_set<TerrainTileKey> drawn;
  // Levels at or past kZoomCount are dropped; the set keeps a tile that is both visible and an
  // ancestor from drawing twice.
  const auto addToDraw = [&](TerrainTileKey key) {
    const int level = terrainTileLevel(key);
    if (level < kZoomCount && drawn.insert(key).second) {
      drawLists[static_cast<std::size_t>(level)].push_back(key);
    }
  };
  // The parent, else the grandparent, when it has a picture to stand in with.
  const auto addAncestor = [&](const TerrainTileRef& ref) {
    // Only level 11 or finer looks up, stopping at level 10: a level-12 tile may use 11 or 10, a
    // level-11 tile only 10.
    if (terrainTileLevel(ref.key) < kAncestorMinTileLevel) {
      return;
    }
    TerrainTileRef ancestor = ref;
    for (int step = 0; step < 2 && ancestor.parent(ancestor); ++step) {
      if (terrainTileLevel(ancestor.key) < kLowestAncestorLevel) {
        return;
      }
      if (const auto tile = tileCache_.get(ancestor.key, false)) {
        std::lock_guard guard(tile->lock);
        if (tile->texture != 0) {
          addToDraw(ancestor.key);
          return;
        }
      }
    }
  };

  std::vector<TerrainTileRef> needed;
  for (const TerrainTileRef& ref : visibleTiles_) {
    // An absent tile gets an empty placeholder for later frames, is queued, and is not drawn
    // itself this frame.
    auto tile = tileCache_.get(ref.key, true);
    if (tile == nullptr) {
      tileCache_.put(ref.key,
                     std::make_shared<TerrainRenderTile>(ref.box, terrainTileLevel(ref.key)));
      needed.push_back(ref);
      addAncestor(ref);
      continue;
    }
    int builtZoom = -1;
    {
      std::lock_guard guard(tile->lock);
      builtZoom = tile->builtZoom;
    }
    // A tile draws with whatever picture it has; one built at another zoom is also queued, its
    // ancestor added too.
    addToDraw(ref.key);
    if (builtZoom != zoom) {
      needed.push_back(ref);
      addAncestor(ref);
    }
  }

  mergePendingTextures(needed);
  // The front tile moves to the back and is rendered there: [A, B, C] becomes [B, C, A] and A is
  // drawn, so frames work round the queue.
  if (!needed.empty() && !pendingTextures_.empty()) {
    std::rotate(pendingTextures_.begin(), pendingTextures_.begin() + 1, pendingTextures_.end());
    if (const auto tile = tileCache_.get(pendingTextures_.back().key, true)) {
      renderTileTexture(*tile);
    }
    // Redraws are asked for until the queue stays unchanged longer than its length: with three
    // pending, until unchangedFrames reaches 4.
    if (unchangedFrames_ <= pendingTextures_.size()) {
      VXRedrawFlags::instance().raise();
    }
  }

  stepEnded(FramePassObserver::kTerrainTileTexture);

  // Meshes first, then the draws, coarse levels first.
  std::vector<std::shared_ptr<TerrainRenderTile>> drawable;
  for (const auto& keys : drawLists) {
    for (const TerrainTileKey key : keys) {
      auto tile = tileCache_.get(key, true);
      if (tile == nullptr) {
        continue;
      }
      std::lock_guard guard(tile->lock);
      // Skips tiles without a picture or more than two levels coarser than the zoom: at zoom 15,
      // level 13 draws and level 12 does not.
      if (tile->texture == 0 || tile->level + kFinestLevelStep < zoom) {
        continue;
      }
      ensureMesh(*tile, zoom);
      drawable.push_back(std::move(tile));
    }
  }
  stepEnded(FramePassObserver::kTerrainMeshes);
  // Coarse levels draw first and LEQUAL lets later tiles at equal depth pass; the offset is (zoom
  // − level) × 0.02, 0.04 for level 13 at zoom 15.
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_DEPTH_TEST);
  const bool view3D = view.view3D != 0;
  for (const auto& tile : drawable) {
    std::lock_guard guard(tile->lock);
    drawTile(view, view3D, *tile->meshes[static_cast<std::size_t>(zoom)], tile->originX,
             tile->originY, MeshBlend::kReplace,
             static_cast<float>(zoom - tile->level) * kLevelDepthStep);
  }
  stepEnded(FramePassObserver::kTerrainTileDraw);
}

// Built once per zoom slot and reused; heights widen the tile's elevation range. Both callers hold
// the tile's lock.
void TerrainRenderer::ensureMesh(TerrainRenderTile& tile, int zoom) {
  auto& mesh = tile.meshes[static_cast<std::size_t>(zoom)];
  if (mesh != nullptr) {
    return;
  }
  mesh = std::make_unique<RenderQueue>();
  buildBoxMesh(elevationManager_, *mesh, tile.box, tile.texture, true, meshCells(tile.level, zoom),
               std::nullopt, tile.minElevation, tile.maxElevation, std::nullopt, false);
}

// Drops entries no longer needed and puts new ones at the front in needed order: pending [C] with
// needed [A, B, C] becomes [A, B, C]. Any change zeroes unchangedFrames; otherwise it counts up.
void TerrainRenderer::mergePendingTextures(const std::vector<TerrainTileRef>& needed) {
  std::unordered_set<TerrainTileKey> neededKeys;
  for (const TerrainTileRef& ref : needed) {
    neededKeys.insert(ref.key);
  }
  const std::size_t before = pendingTextures_.size();
  pendingTextures_.erase(
      std::remove_if(pendingTextures_.begin(), pendingTextures_.end(),
                     [&](const TerrainTileRef& ref) { return neededKeys.count(ref.key) == 0; }),
      pendingTextures_.end());
  bool changed = pendingTextures_.size() != before;
  std::unordered_set<TerrainTileKey> pendingKeys;
  for (const TerrainTileRef& ref : pendingTextures_) {
    pendingKeys.insert(ref.key);
  }
  for (auto ref = needed.rbegin(); ref != needed.rend(); ++ref) {
    if (pendingKeys.insert(ref->key).second) {
      pendingTextures_.insert(pendingTextures_.begin(), *ref);
      changed = true;
    }
  }
  unchangedFrames_ = changed ? 0 : unchangedFrames_ + 1;
}

VXViewState TerrainRenderer::boxView(const VXViewState& current, const MercatorBox& box, int width,
                                     int height) {
  VXViewState view = current;
  // Summed in int64 so large int32 bounds cannot overflow; the division truncates.
  view.centerX = static_cast<double>((static_cast<int64_t>(box.minX) + box.maxX) / 2);
  view.centerY = static_cast<double>((static_cast<int64_t>(box.minY) + box.maxY) / 2);
  view.orientation = width > height ? 1 : 0;
  view.viewportX = 0;
  view.viewportY = 0;
  view.viewportWidth = width;
  view.viewportHeight = height;
  std::fill(view.visibleAreas.begin(), view.visibleAreas.begin() + 6, box);
  // Cut to four decimals and clamped, NaN falling back to minZoom; scale is 2^(zoom − 17), 1 at
  // zoom 17 and 0.25 at zoom 15.
  const float zoom =
      std::clamp(std::trunc(current.zoom * 10000.0f) / 10000.0f, current.minZoom, current.maxZoom);
  view.zoom = std::isnan(zoom) ? current.minZoom : zoom;
  view.scale = std::exp2(view.zoom - 17.0f);
  view.angle = 0.0f;
  view.angleSin = 0.0f;
  view.angleCos = 1.0f;
  view.view3D = 0;
  view.elevationOffset = 0.0f;
  return view;
}

void TerrainRenderer::beginPictureDraw(const VXViewState& boxView, const MercatorBox& box, int side,
                                       const float clear[4]) {
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  // The model-view of the box's draws scales by density × scale, so the picture spans the
  // box at the same factor.
  const float factor = boxView.density * boxView.scale;
  // Width 1000, density 2, scale 0.25 give factor 0.5 and half width 250, so the ortho view spans
  // the box about its centre.
  const float halfWidth =
      factor * static_cast<float>(static_cast<int64_t>(box.maxX) - box.minX) / 2;
  const float halfHeight =
      factor * static_cast<float>(static_cast<int64_t>(box.maxY) - box.minY) / 2;
  // Both stacks are pushed here and popped by endPictureDraw, so each begin needs its end.
  matrices.matrixMode(kMatrixProjection);
  matrices.push();
  matrices.loadIdentity();
  matrices.ortho(-halfWidth, halfWidth, -halfHeight, halfHeight, -1.0f, 1.0f);
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  matrices.loadIdentity();
  glViewport(0, 0, side, side);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
}

void TerrainRenderer::endPictureDraw(const VXViewState& view) {
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  matrices.matrixMode(kMatrixProjection);
  matrices.pop();
  matrices.matrixMode(kMatrixModelView);
  matrices.pop();
  library.setClientState(kClientColorArray, 0);
  library.setClientState(kClientTexCoordArray, 0);
  glViewport(view.viewportX, view.viewportY, view.viewportWidth, view.viewportHeight);
  glEnable(GL_DEPTH_TEST);
}

void TerrainRenderer::renderTileTexture(TerrainRenderTile& tile) {
  const VXViewState& view = renderer_->frameView();
  MercatorBox box;
  GLuint texture = 0;
  {
    // Copied under the lock, which is not held across the off-screen draw.
    std::lock_guard guard(tile.lock);
    box = tile.box;
    texture = tile.texture;
  }
  unsigned name = texture;
  renderer_->pushRenderToTexture(kTileTextureSide, kTileTextureSide, name, false, false, false);
  {
    std::lock_guard guard(tile.lock);
    tile.texture = name;
    // The size is counted again with the texture.
    tile.memorySize = 0;
  }
  const VXViewState tileView = boxView(view, box, kTileTextureSide, kTileTextureSide);
  beginPictureDraw(tileView, box, kTileTextureSide, kTileClear);
  // Both parts draw even if one is incomplete; builtZoom is set only when both complete, so the
  // tile stays queued while it differs from the zoom.
  const bool areas = drawAreasIntoTexture(tileView);
  const bool roads = drawRoadsIntoTexture(tileView);
  if (areas && roads) {
    std::lock_guard guard(tile.lock);
    tile.builtZoom = saturatingTruncate(tileView.zoom);
  }
  renderer_->popFramebuffer();
  endPictureDraw(view);
  std::lock_guard guard(tile.lock);
  ensureMesh(tile, frameZoom(view));
}

bool TerrainRenderer::queryPictureTiles(const VXViewState& tileView, bool roads,
                                        PictureTiles& out) {
  if (mapAccess_ == nullptr) {
    return false;
  }
  StyleCollection* style = style_ != nullptr ? style_->load() : nullptr;
  out.content = style != nullptr ? style->snapshot() : nullptr;
  if (out.content == nullptr) {
    return false;
  }
  out.zoom = frameZoom(tileView);
  out.codeLevel = static_cast<std::size_t>(std::clamp(out.zoom, 0, StyleContent::kZoomCount - 1));
  const VisibleTiles::QueryLevels levels = VisibleTiles::queryLevels(tileView.zoom, style);
  const MercatorBox& box = tileView.visibleAreas[0];
  const TileIndexTree& tree =
      roads ? mapAccess_->getRoadsTree(kSlot) : mapAccess_->getShapesTree(kSlot);
  std::vector<TileBox> boxes;
  std::vector<uint8_t> tileLevels;
  // Ids of the chosen tree's tiles meeting the box at the kind's query level; boxes and levels go
  // unused.
  tree.queryWithBoxes(TileBox{box.minX, box.minY, box.maxX, box.maxY},
                      roads ? levels.roads : levels.shapes, out.ids, boxes, tileLevels);
  return true;
}

template <typename Key>
bool TerrainRenderer::findRoadTiles(const std::vector<Key>& keys,
                                    std::vector<std::shared_ptr<RoadRenderTile>>& tiles) {
  // Found tiles are appended without clearing `tiles`; each absent key adds one to the frame's
  // missingTiles.
  bool complete = true;
  for (const Key key : keys) {
    auto tile = renderer_->roadTiles().get(static_cast<uint32_t>(key), true);
    if (tile == nullptr) {
      complete = false;
      ++renderer_->lastFrame_.missingTiles;
      continue;
    }
    tiles.push_back(std::move(tile));
  }
  return complete;
}

bool TerrainRenderer::drawAreasIntoTexture(const VXViewState& tileView) {
  PictureTiles query;
  if (!queryPictureTiles(tileView, false, query)) {
    return false;
  }
  bool complete = true;
  // Locks are held until every code is drawn; try_lock skips a busy tile instead of waiting,
  // marking the picture incomplete.
  std::vector<std::unique_lock<std::mutex>> locks;
  lockedAreaTiles_.clear();
  for (const uint32_t id : query.ids) {
    auto tile = renderer_->shapeTiles().get(id << 3 | kSlot, true);
    if (tile == nullptr) {
      complete = false;
      continue;
    }
    std::unique_lock lock(tile->tileLock, std::try_to_lock);
    if (!lock.owns_lock()) {
      complete = false;
      continue;
    }
    // The builder keeps areas styled a zoom or two off: waiting for the exact zoom would wait
    // for a build that never comes.
    if (!ShapeRenderTile::styleZoomServes(tile->styleZoom, query.zoom)) {
      complete = false;
    }
    locks.push_back(std::move(lock));
    lockedAreaTiles_.push_back(std::move(tile));
  }
  const std::vector<int32_t>& codes = query.content->shapeCodes[query.codeLevel];
  // Codes run from the list's end, each across all tiles before the next, so layers stack alike
  // across tile borders.
  for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
    for (const auto& tile : lockedAreaTiles_) {
      tile->drawCode(tileView, static_cast<uint16_t>(*code), false);
    }
  }
  // Locks go first, so each mutex unlocks while its tile is still held alive.
  locks.clear();
  lockedAreaTiles_.clear();
  return complete;
}

bool TerrainRenderer::drawRoadsIntoTexture(const VXViewState& tileView) {
  PictureTiles query;
  if (!queryPictureTiles(tileView, true, query)) {
    return false;
  }
  for (uint32_t& id : query.ids) {
    id = id << 3 | kSlot;
  }
  std::vector<std::shared_ptr<RoadRenderTile>> tiles;
  const bool complete = findRoadTiles(query.ids, tiles);
  // Each group draw takes its tile's lock itself.
  const std::vector<int32_t>& codes = query.content->roadCodes[query.codeLevel];
  const auto eachCode = [&](auto&& drawCode) {
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
      for (const auto& tile : tiles) {
        drawCode(*tile, static_cast<uint16_t>(*code));
      }
    }
  };
  // Three passes in this order, each over every code from the end and every tile.
  eachCode([&](RoadRenderTile& t, uint16_t c) { t.drawGroup1Pass0(tileView, c, false); });
  eachCode([&](RoadRenderTile& t, uint16_t c) { t.drawGroup1Pass1(tileView, c, false); });
  eachCode([&](RoadRenderTile& t, uint16_t c) { t.drawGroup3Pass1(tileView, c, false); });
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  return complete;
}

// Group 4 draws group 4's passes, any other value group 5's; only pass 0 gets the elevation
// manager. The completeness answer is ignored, though absent tiles are still counted.
void TerrainRenderer::drawRoadGroup(int group) {
  const auto content = styleContent(style_);
  if (content == nullptr) {
    return;
  }
  const VXViewState& view = renderer_->frameView();
  const bool view3D = view.view3D != 0;
  std::vector<std::shared_ptr<RoadRenderTile>> tiles;
  findRoadTiles(renderer_->visibleRoadTileIds(), tiles);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
  const std::vector<int32_t>& codes = content->roadCodes[static_cast<std::size_t>(
      std::clamp(frameZoom(view), 0, StyleContent::kZoomCount - 1))];
  const void* terrain = elevationManager_;
  for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
    const auto c = static_cast<uint16_t>(*code);
    for (const auto& tile : tiles) {
      if (group == 4) {
        tile->drawGroup4Pass0(view, c, view3D, terrain);
        tile->drawGroup4Pass1(view, c, view3D);
      } else {
        tile->drawGroup5Pass0(view, c, view3D, terrain);
        tile->drawGroup5Pass1(view, c, view3D);
      }
    }
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}
