// The area pass of a frame: the land use, water and building layers of the visible shape
// tiles, bottom layer first, beneath the roads.
#include <GLES2/gl2.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/frame/ShapeLayerCodes.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

void MapRenderer::drawShapeLayers(const VXViewState& view, bool view3D, bool filteredOnly) {
  ShaderLibrary::instance().useProgram(FixedPipeline);
  StyleCollection* style = currentStyle_ != nullptr ? currentStyle_->load() : nullptr;
  const auto content = style != nullptr ? style->snapshot() : nullptr;
  if (content == nullptr) {
    return;
  }
  const int zoom = std::clamp(saturatingTruncate(view.zoom), 0, StyleContent::kZoomCount - 1);
  const std::vector<int32_t>& zoomCodes = content->shapeCodes[static_cast<std::size_t>(zoom)];
  const std::vector<int32_t> codes = shapePassCodes(zoomCodes, kCategoryFilter, filteredOnly);
  if (codes.empty()) {
    return;
  }
  // Hill shading.
  const bool shaded = !filteredOnly && frameSetup_.shading.visible;
  // The cache's lock is left before a tile's is tried; a tile being built is skipped for
  // this frame and drawn by the next.
  std::vector<std::shared_ptr<ShapeRenderTile>> tiles;
  for (const int32_t id : visibleShapes_.ids) {
    if (auto tile = shapeTiles_.get(static_cast<uint32_t>(id))) {
      tiles.push_back(std::move(tile));
    }
  }
  std::vector<std::unique_lock<std::mutex>> locks;
  std::vector<ShapeRenderTile*> locked;
  for (const auto& tile : tiles) {
    std::unique_lock lock(tile->tileLock, std::try_to_lock);
    if (lock.owns_lock()) {
      locks.push_back(std::move(lock));
      locked.push_back(tile.get());
    }
  }
  if (!shaded) {
    lastFrame_.areaElements += drawTileLayerCodes(codes, locked, view, view3D);
    return;
  }
  // Hill shading: the shaded areas are draped over the ground's relief, then the water and
  // the areas whose colours must stay as styled are drawn over them again.
  lastFrame_.areaElements +=
      drawTileLayerCodes(hillShadedCodes(codes, view.zoom), locked, view, view3D);
  hillShading_.draw(view, mapAccess_ != nullptr ? &mapAccess_->elevationManager() : nullptr);
  lastFrame_.areaElements += drawTileLayerCodes(
      hillShadingRedrawnCodes(zoomCodes, view.zoom, kCategoryFilter), locked, view, view3D);
}

int MapRenderer::drawTileLayerCodes(const std::vector<int32_t>& codes,
                                    const std::vector<ShapeRenderTile*>& tiles,
                                    const VXViewState& view, bool view3D) {
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  int drawn = 0;
  for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
    for (ShapeRenderTile* tile : tiles) {
      drawn += tile->drawCode(view, static_cast<uint16_t>(*code), view3D);
    }
  }
  matrices.pop();
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  return drawn;
}
