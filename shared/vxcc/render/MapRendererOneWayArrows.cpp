// The one-way arrows of a frame: placed for the working view before the road pass, which
// draws the tiles' arrows above their road layers, and again by the overlay pass, which draws
// the arrow list.
#include <algorithm>
#include <memory>
#include <vector>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"

bool MapRenderer::arrowTileMode() const {
  return !trafficRenderer_->flowsShown() && !tileRenderBuilder_->bicycleLanes.load();
}

int MapRenderer::placeOneWayArrows(const VXViewState& view) {
  oneWayArrows_.clear();
  StyleCollection* style = currentStyle_ != nullptr ? currentStyle_->load() : nullptr;
  if (style == nullptr) {
    return 0;
  }
  const auto content = style->snapshot();
  const int zoom = std::clamp(saturatingTruncate(view.zoom), 0, StyleContent::kZoomCount - 1);
  const auto arrow = style->findStyle(StyleCollection::StyleMap::AttributeStyles,
                                      OneWayArrows::kArrowStyleCode, static_cast<uint16_t>(zoom));
  if (arrow == nullptr) {
    return 0;
  }
  const auto second =
      style->findStyle(StyleCollection::StyleMap::AttributeStyles,
                       OneWayArrows::kSecondArrowStyleCode, static_cast<uint16_t>(zoom));
  std::vector<std::shared_ptr<RoadRenderTile>> tiles;
  tiles.reserve(visibleRoads_.ids.size());
  for (const int32_t id : visibleRoads_.ids) {
    if (auto tile = roadTiles_.get(static_cast<uint32_t>(id))) {
      tiles.push_back(std::move(tile));
    }
  }
  oneWayArrows_.place(tiles, content->roadCodes[static_cast<std::size_t>(zoom)], view, *arrow,
                      second.get(), style->displayDensity(), arrowTileMode());
  return 1;
}

void MapRenderer::drawOneWayArrows(const VXViewState& view, bool view3D) {
  placeOneWayArrows(view);
  oneWayArrows_.draw(view, view3D);
}
