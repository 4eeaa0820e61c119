/*
 * Holds the renderer, map access, matcher, style slot, a tile cache of the given capacity, and the
 * elevation manager taken from map access. Most queries here return neutral results.
 * elevationRange reports no range, so MapRenderer::decideTerrain never finds ground flat.
 * isMarkerHeld is false, so the clearance ignores held heights. collectVisibleTiles fills no
 * tiles, so collectTerrainTiles leaves the selection area as it was.
 */
#include "shared/vxcc/render/TerrainRenderer.h"

#include "shared/vxcc/data/MapAccess.h"

TerrainRenderer::TerrainRenderer(MapRenderer* renderer, MapAccess* mapAccess,
                                 MatcherDebugSource* matcher, StyleCollectionSlot* style,
                                 uint32_t cacheCapacity)
    : renderer_(renderer),
      mapAccess_(mapAccess),
      matcher_(matcher),
      style_(style),
      tileCache_(cacheCapacity),
      elevationManager_(mapAccess != nullptr ? &mapAccess->elevationManager() : nullptr) {}

TerrainRenderer::~TerrainRenderer() = default;

// Function-local static, so one strength starting at 2.0 is shared by every terrain renderer and
// read and written atomically.
std::atomic<float>& TerrainRenderer::shadingStrength() {
  static std::atomic<float> strength{2.0f};
  return strength;
}

void TerrainRenderer::draw() {}

void TerrainRenderer::reset() {}

// Read back through viewTerrain by MapRenderer::terrainWanted.
void TerrainRenderer::setViewTerrain(bool on) { enabled_.store(on, std::memory_order_relaxed); }

// Reports a height of 0 and a result of 0 for any position.
int TerrainRenderer::elevationAt(double, double, int, float& height, int32_t*) {
  height = 0.0f;
  return 0;
}

bool TerrainRenderer::isMarkerHeld() { return false; }

bool TerrainRenderer::updateMarkerHold() { return false; }

void TerrainRenderer::collectVisibleTiles(const VXViewState&, const Matrix4*, const Matrix4*,
                                          std::vector<TerrainTileRef>&,
                                          std::vector<TerrainTileRef>&) {}

bool TerrainRenderer::tilesCoveringBox(const MercatorBox&, int, std::vector<TerrainTileRef>&) {
  return false;
}

void TerrainRenderer::buildBoxMesh(ElevationManager*, RenderQueue&, const MercatorBox&, GLuint,
                                   bool, int, const std::optional<MercatorBox>&, float&, float&,
                                   std::optional<float>, bool) {}

void TerrainRenderer::buildQuadMesh(ElevationManager*, RenderQueue&,
                                    const std::array<vec2<double>, 4>&,
                                    const std::array<vec2<float>, 4>&, GLuint, bool, int, float&,
                                    float&, std::optional<float>, bool) {}

// Returns opaque white for any vertex.
std::array<float, 4> TerrainRenderer::shadeVertex(const float*, const float*, int, float, bool) {
  return {1.0f, 1.0f, 1.0f, 1.0f};
}

int TerrainRenderer::drawTile(const VXViewState&, bool, RenderQueue&, int32_t, int32_t, bool,
                              float) {
  return 0;
}

bool TerrainRenderer::elevationRange(ElevationManager*, const MercatorBox&, int, float&, float&) {
  return false;
}

bool TerrainRenderer::projectWithElevation(const VXViewState&, float, float, float, vec2<float>&,
                                           float) {
  return false;
}

bool TerrainRenderer::projectedExtent(const VXViewState&, const std::array<float, 3>&,
                                      const std::array<float, 3>&, float&, float&, float) {
  return false;
}

// Always one cell, whatever the arguments.
int TerrainRenderer::meshCells(int, int) { return 1; }
