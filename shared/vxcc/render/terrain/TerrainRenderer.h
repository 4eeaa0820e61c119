#pragma once

#include <GLES2/gl2.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/items/labels/LabelObstacles.h"
#include "shared/vxcc/render/frame/FramePassObserver.h"
#include "shared/vxcc/render/terrain/TerrainTile.h"
#include "shared/vxcc/render/terrain/TerrainTileCache.h"
#include "shared/vxcc/style/StyleCollectionSlot.h"
#include "shared/vxcc/style/gl/Matrix4.h"
#include "shared/vxcc/view/VXViewState.h"

class ElevationManager;
class MapAccess;
class MapRenderer;
class MatcherDebugSource;
class RoadRenderTile;
class ShapeRenderTile;
struct StyleContent;

// The 3D terrain view: the ground drawn as elevation meshes draped with pictures of the map
// (one per terrain tile, rendered off screen one per frame), with near, far and marker
// layers of the overlays on top and the upper and lower road groups drawn over it. A member
// of the renderer; its frame calls draw instead of the flat passes while terrain is shown.
// Everything but setViewTerrain, elevationAt and reset runs on the GL thread in the frame,
// under the renderer's mutex.
class TerrainRenderer {
 public:
  static constexpr int kTileTextureSide = 512;
  static constexpr int kBaseCellCount = 16;
  static constexpr int kLayerTextureSide = 1024;
  static constexpr int kZoomCount = TerrainRenderTile::kMeshCount;
  // The bounds cache is emptied, not trimmed, once it grows past this.
  static constexpr std::size_t kElevationBoundsLimit = 10000;

  // A picture of overlays draped over the terrain, with the mesh it is drawn on.
  struct Layer {
    RenderQueue queue;
    GLuint texture = 0;
    MercatorBox box;
    int cellCount = 0;
    // The lowest and highest height its mesh stands at, metres.
    float lowest = 0.0f;
    float highest = 0.0f;
  };

  // The elevation manager is the map access's; either may be null (no heights: flat ground).
  TerrainRenderer(MapRenderer* renderer, MapAccess* mapAccess, MatcherDebugSource* matcher,
                  StyleCollectionSlot* style, uint32_t cacheCapacity);
  ~TerrainRenderer();
  TerrainRenderer(const TerrainRenderer&) = delete;
  TerrainRenderer& operator=(const TerrainRenderer&) = delete;

  // The terrain pass of a frame, instead of the flat map passes.
  void draw();
  // Drops the tiles, the layer textures and meshes and the pending textures, and asks for a
  // frame: the map style changed. Any thread holding the renderer's mutex (frames hold it);
  // away from the GL thread the GL names go to the engine's deletion list.
  void reset();
  // The terrain view switch; also tells the tile builder to build for terrain.
  void setViewTerrain(bool on);
  bool viewTerrain() const { return enabled_.load(std::memory_order_relaxed); }
  // The frame's check that switches terrain off over flat ground; on from construction.
  void setFlatnessCheck(bool on) { flatnessCheck_.store(on ? 1 : 0, std::memory_order_relaxed); }
  bool flatnessCheck() const { return flatnessCheck_.load(std::memory_order_relaxed) != 0; }

  // The height at a Mercator point. With `tileId` the elevation manager's terrain query
  // answers (its status; `setting` its download flag) and gives the tile id; without, the
  // height read, answer 0.
  int elevationAt(double x, double y, int setting, float& height, int32_t* tileId);
  // Whether the marker is held on a raised road segment, or still near where it last was.
  bool isMarkerHeld();
  // Follows the matcher's matched segment; the answer as isMarkerHeld.
  bool updateMarkerHold();
  float heldHeight() const { return heldHeight_; }

  // The terrain tiles of this frame seen by the two frustums (null projections: the
  // current one). Tiles of the detailed list go to `out` and `visible`; tiles of the view's
  // own zoom add their parent to `visible` once.
  void collectVisibleTiles(const VXViewState& view, const Matrix4* firstProjection,
                           const Matrix4* secondProjection, std::vector<TerrainTileRef>& out,
                           std::vector<TerrainTileRef>& visible);
  std::vector<TerrainTileRef>& visibleTiles() { return visibleTiles_; }
  // Tiles waiting for their texture, the next first; frames render one each.
  const std::vector<TerrainTileRef>& pendingTextures() const { return pendingTextures_; }
  uint32_t unchangedFrames() const { return unchangedFrames_; }
  TerrainTileCache& tileCache() { return tileCache_; }
  const Layer& nearLayer() const { return nearLayer_; }
  const Layer& farLayer() const { return farLayer_; }
  const Layer& markerLayer() const { return markerLayer_; }
  std::size_t elevationBoundsCount() const { return elevationBounds_.size(); }
  // The cached (lowest, highest) heights of a terrain tile, whole metres, ground below sea
  // level counting as 0; none while the tile has not been looked at.
  std::optional<std::pair<uint32_t, uint32_t>> cachedElevationBounds(TerrainTileKey key) const {
    const auto found = elevationBounds_.find(key);
    if (found == elevationBounds_.end()) {
      return std::nullopt;
    }
    return std::make_pair(found->second.second, found->second.first);
  }
  // The position marker's square on screen (label pixels about the viewport's centre, y
  // down) when the last draw showed it: labels placed after the terrain keep clear of it.
  const std::optional<ScreenBox>& markerScreenBox() const { return markerScreenBox_; }
  // Tiles counted as culled by the last collectVisibleTiles.
  int culledTiles() const { return culledTiles_; }

  // The slope shading strength shared with the flat hill shading; the frame sets it.
  static std::atomic<float>& shadingStrength();

  // Appends the tiles of `level` that meet the box, column by column; false for a level
  // without tiles.
  static bool tilesCoveringBox(const MercatorBox& box, int level, std::vector<TerrainTileRef>& out);

  // A mesh of cells × cells cells over the box into the queue: heights from the elevation
  // manager (0 without one or without data) or the fixed height; shaded meshes colour their
  // vertices by height and slope. Cells whose two diagonal sample points lie in the
  // exclusion box are left out. The heights of the emitted cells widen [minimum, maximum].
  // `mode` selects the flat map's drape: item kind 2 and half the slope.
  static void buildBoxMesh(ElevationManager* elevations, RenderQueue& queue, const MercatorBox& box,
                           GLuint texture, bool shaded, int cells,
                           const std::optional<MercatorBox>& exclusion, float& minimum,
                           float& maximum, std::optional<float> fixedHeight, bool mode);
  // A mesh over a ground quadrilateral (corners in order, edges from the first towards the
  // second and the fourth), each corner with its texture coordinates, as one triangle strip
  // per column. Texture 0: the vertices' colours alone.
  static void buildQuadMesh(ElevationManager* elevations, RenderQueue& queue,
                            const std::array<vec2<double>, 4>& corners,
                            const std::array<vec2<float>, 4>& texCoords, GLuint texture,
                            bool shaded, int cells, float& minimum, float& maximum,
                            std::optional<float> fixedHeight, bool mode);
  // RGBA of a shaded vertex at column i of `current` (i ≥ 2), from the slope over the two
  // rows and the gradient colour of its height.
  static std::array<float, 4> shadeVertex(const float* previous, const float* current, int i,
                                          float cellSize, bool mode);
  // How a mesh's colours meet the frame's: written over it, blended over it by their alpha,
  // or multiplied into it (the frame's alpha kept).
  enum class MeshBlend { kReplace, kOver, kMultiply };
  // Draws a mesh at a Mercator origin in the view's camera; 0 when the queue holds nothing.
  static int drawTile(const VXViewState& view, bool view3D, RenderQueue& queue, int32_t originX,
                      int32_t originY, MeshBlend blend, float heightOffset);
  // The height range over (count + 1)² samples of the box; false for an empty box or count ≤ 0.
  static bool elevationRange(ElevationManager* elevations, const MercatorBox& box, int count,
                             float& minimum, float& maximum);
  // Screen point of a point in the current matrices; true when it lies in the viewport
  // widened by `margin` on every side.
  static bool projectWithElevation(const VXViewState& view, float x, float y, float z,
                                   vec2<float>& screen, float margin);
  // The screen width and height between two projected points; false when either lies
  // outside the widened viewport.
  static bool projectedExtent(const VXViewState& view, const std::array<float, 3>& first,
                              const std::array<float, 3>& second, float& width, float& height,
                              float margin);
  // Cells of a tile's mesh at an integer view zoom: 16 per level step finer, at least 1.
  static int meshCells(int level, int zoom);

 private:
  // Tells the renderer's pass observer, when one is set, that a step of the pass ended.
  void stepEnded(FramePassObserver::TerrainStep step);
  // Tiles and textures.
  void updateAndDrawTiles();
  void mergePendingTextures(const std::vector<TerrainTileRef>& needed);
  void renderTileTexture(TerrainRenderTile& tile);
  // The style's layer codes at a tile picture's zoom and the data tiles of one kind under
  // its box.
  struct PictureTiles {
    std::shared_ptr<const StyleContent> content;
    int zoom = 0;
    // The zoom's index into the style's code lists.
    std::size_t codeLevel = 0;
    std::vector<uint32_t> ids;
  };
  bool queryPictureTiles(const VXViewState& tileView, bool roads, PictureTiles& out);
  // The cached road tiles of the keys; a missing one marks the frame incomplete and the
  // answer false.
  template <typename Key>
  bool findRoadTiles(const std::vector<Key>& keys,
                     std::vector<std::shared_ptr<RoadRenderTile>>& tiles);
  bool drawAreasIntoTexture(const VXViewState& tileView);
  bool drawRoadsIntoTexture(const VXViewState& tileView);
  void ensureMesh(TerrainRenderTile& tile, int zoom);
  void drawRoadGroup(int group);
  // Layers.
  void updateLayers();
  void drawLayers();
  void renderLayer(Layer& layer, const MercatorBox& box, int cellCount,
                   const std::optional<MercatorBox>& exclusion);
  void releaseLayer(Layer& layer);
  // The view that draws `box` into a width × height picture: centred on the box, its six
  // first visible areas the box, not turned, flat.
  static VXViewState boxView(const VXViewState& current, const MercatorBox& box, int width,
                             int height);
  // Projection and model-view for drawing a box view into its picture; undone by
  // endPictureDraw.
  static void beginPictureDraw(const VXViewState& boxView, const MercatorBox& box, int side,
                               const float clear[4]);
  static void endPictureDraw(const VXViewState& view);
  // The cached or sampled height range of a tile for the visibility test.
  std::pair<float, float> tileBounds(const TerrainTileRef& ref);

  MapRenderer* renderer_;
  MapAccess* mapAccess_;
  MatcherDebugSource* matcher_;
  StyleCollectionSlot* style_;
  TerrainTileCache tileCache_;
  std::vector<TerrainTileRef> visibleTiles_;
  std::vector<TerrainTileRef> pendingTextures_;
  uint32_t unchangedFrames_ = 0;
  Layer nearLayer_;
  Layer farLayer_;
  Layer markerLayer_;
  // Maximum, then minimum, of the five samples of a tile.
  std::unordered_map<TerrainTileKey, std::pair<uint32_t, uint32_t>> elevationBounds_;
  std::vector<std::shared_ptr<ShapeRenderTile>> lockedAreaTiles_;
  int32_t lastSegmentKey_ = -1;
  ElevationManager* elevationManager_;
  std::atomic<bool> enabled_{false};
  std::atomic<uint8_t> flatnessCheck_{1};
  bool held_ = false;
  float heldHeight_ = 0.0f;
  // Nowhere until the marker is first held.
  double lastHeldX_ = std::numeric_limits<double>::quiet_NaN();
  double lastHeldY_ = std::numeric_limits<double>::quiet_NaN();
  bool rebuildLayers_ = false;
  int culledTiles_ = 0;
  std::optional<ScreenBox> markerScreenBox_;
};
