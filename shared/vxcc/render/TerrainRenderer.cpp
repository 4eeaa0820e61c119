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

std::atomic<float>& TerrainRenderer::shadingStrength() {
  static std::atomic<float> strength{2.0f};
  return strength;
}

void TerrainRenderer::draw() {}

void TerrainRenderer::reset() {}

void TerrainRenderer::setViewTerrain(bool on) { enabled_.store(on, std::memory_order_relaxed); }

int TerrainRenderer::elevationAt(double, double, int, float& height, int32_t*) {
  height = 0.0f;
  return 0;
}

bool TerrainRenderer::isMarkerHeld() { return false; }

bool TerrainRenderer::updateMarkerHold() { return false; }

void TerrainRenderer::collectVisibleTiles(const VXViewState&, const Matrix4*, const Matrix4*,
                                          std::vector<TerrainTileRef>&,
                                          std::vector<TerrainTileRef>&) {}

