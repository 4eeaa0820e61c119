/*
 * Prepares a POI tile for the view's integer zoom and density. build reads a snapshot of the style
 * and collects the codes listed for the zoom, each once and in listed order, noting which ones
 * carry an icon flag. It empties the quad lists of every other code, then hands the ordered codes
 * to buildPOITileItems without holding the tile lock. Afterwards it records the zoom, scale,
 * density and extent under the lock; needsRestyle compares the view against that zoom and density.
 * labelTreesChanged maintains the atomic byte total that estimatedBytes reads.
 */
#include "shared/vxcc/items/tiles/POIRenderTile.h"

#include <set>
#include <unordered_set>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/data/formats/POITile.h"
#include "shared/vxcc/items/tiles/PlaceLabelBuilder.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/view/VXViewState.h"

bool POIRenderTile::needsRestyle(const VXViewState& view) {
  std::lock_guard guard(lock);
  return saturatingTruncate(view.zoom) != styleZoom || view.density != density;
}

void POIRenderTile::build(const POITile& poiTile, TileRenderBuilder& builder,
                          const VXViewState& view) {
  const int zoom = saturatingTruncate(view.zoom);
  StyleCollection* style = builder.style();
  const std::shared_ptr<const StyleContent> content =
      style != nullptr ? style->snapshot() : nullptr;

  // Without a style there is no content: no code is shown and every quad list is emptied.
  std::unordered_set<uint16_t> shown;
  shown.max_load_factor(1.0f);
  std::vector<uint16_t> shownInOrder;
  std::set<uint16_t> withIcon;
  // The zoom indexes poiCodes, so a zoom outside 0 to kZoomCount - 1 shows nothing.
  if (content != nullptr && zoom >= 0 && zoom < StyleContent::kZoomCount) {
    for (const int32_t listed : content->poiCodes[static_cast<std::size_t>(zoom)]) {
      const auto code = static_cast<uint16_t>(listed);
      // A repeated code keeps the position of its first listing.
      if (shown.insert(code).second) {
        shownInOrder.push_back(code);
      }
      const std::shared_ptr<const VXStyle> record =
          style->findStyle(StyleCollection::StyleMap::Styles, code, static_cast<uint16_t>(zoom));
      // A code without a style record stays shown but is not flagged for icons, so its quad lists
      // are emptied below.
      if (record == nullptr) {
        engineLog(EngineLogModule::Styler, "POIRenderTile - Style() : Couldn't get style! %d\t%.2f",
                  static_cast<int>(code), static_cast<double>(view.zoom));
        continue;
      }
      if (record->iconFlag) {
        withIcon.insert(code);
      }
    }
  }
  {
    std::lock_guard guard(lock);
    // Only codes flagged for icons keep their quads; the other entries are emptied, not erased.
    for (auto& [code, lists] : quadLists_) {
      if (withIcon.count(code) == 0) {
        lists.clear();
      }
    }
  }
  if (!shownInOrder.empty()) {
    buildPOITileItems(builder, *this, shownInOrder, poiTile, zoom, view.density);
  }
  std::lock_guard guard(lock);
  styleZoom = zoom;
  viewValue = view.scale;
  density = view.density;
  // The box is inclusive, so x0 = 0 and x1 = 255 give a width of 256; the difference is taken in
  // 64 bits.
  const auto width = static_cast<float>(static_cast<int64_t>(poiTile.box.x1) - poiTile.box.x0 + 1);
  const auto height = static_cast<float>(static_cast<int64_t>(poiTile.box.y1) - poiTile.box.y0 + 1);
  extentQuad = {0.0f, 0.0f, width, 0.0f, width, height, 0.0f, height};
}

void POIRenderTile::labelTreesChanged() {
  // Missing trees count as zero. The atomic store lets estimatedBytes read the sum without taking
  // the tile lock.
  std::size_t bytes = 0;
  for (const auto& [category, tree] : labelTrees) {
    bytes += tree != nullptr ? tree->estimatedBytes : 0;
  }
  labelTreeBytes_.store(bytes);
}
