/*
 * Turns a place tile's records into one label tree per category in a render tile.
 * buildPOITileItems walks the requested categories under the builder's switch lock. It filters
 * each category through placeCategoryShown and the style record found at the clamped zoom, then
 * makes one label per record with makeLabels. Towns and villages are thinned at low zooms with
 * thinDensePlaces, and the result is swapped into the category's tree under the render tile's
 * lock. As a side effect the builder's style zoom, density and current style copy are overwritten.
 */
#include "shared/vxcc/items/tiles/PlaceLabelBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/ZoomLevelScale.h"
#include "shared/vxcc/base/text/LabelLanguages.h"
#include "shared/vxcc/data/formats/POITile.h"
#include "shared/vxcc/items/tiles/POIRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"

namespace {

// Categories whose visibility, unless all place kinds are on, follows the first place kind bit
// alone; isPoiViewGroup1 searches them linearly.
constexpr std::array<uint16_t, 14> kPoiViewGroup1{69,  82,  120, 193, 197, 211, 223,
                                                  382, 383, 413, 415, 416, 417, 418};
// Towns and villages: dense at low zooms, thinned on a grid.
constexpr uint16_t kTownCategory = 69;
constexpr uint16_t kVillageCategory = 211;
// Thinning runs only at zoom 9 or lower and only for more than 10 labels, so up to 10 towns at
// zoom 9 all stay.
constexpr int kThinningMaxZoom = 9;
constexpr std::size_t kThinningMinLabels = 10;
// Cell side of the thinning grid in pixels.
constexpr double kThinningCellPixels = 10.0;
// Names stored as they are rather than composed in the label languages.
constexpr uint16_t kVerbatimNameCategory = 313;

using Labels = POILabelTree::Labels;

// Keeps the higher-ranked labels with no kept label in their own or a neighbouring cell.
void thinDensePlaces(Labels& labels, const POITile& tile, int zoom, float density) {
  std::sort(labels.begin(), labels.end(), compareLabelsByRank);
  // The 10-pixel cell in tile-box units: pixels times density, divided by the zoom's scale. For
  // example, a 1000-unit-wide box with 100-unit cells has 10 columns.
  const double cell = kThinningCellPixels * density / zoomLevelScale(zoom);
  const double width = static_cast<double>(tile.box.x1) - tile.box.x0;
  const double height = static_cast<double>(tile.box.y1) - tile.box.y0;
  const int columns = cell > 0.0 ? saturatingTruncate(width / cell) : 0;
  const int rows = cell > 0.0 ? saturatingTruncate(height / cell) : 0;
  // Too few cells for the block test, which needs a border column and row on each side, so a count
  // is kept instead: columns × rows / 2 + 1. A 2 × 5 grid keeps 6 labels, and a zero-sized grid
  // keeps 1.
  if (columns <= 2 || rows <= 2) {
    const int64_t keep = static_cast<int64_t>(std::max(columns, 0)) * std::max(rows, 0) / 2 + 1;
    if (static_cast<int64_t>(labels.size()) > keep) {
      labels.resize(static_cast<std::size_t>(keep));
    }
    return;
  }
  // At most one label per cell survives, so a grid larger than the labels need is not
  // made: cells are looked up in a set of the occupied ones.
  std::unordered_set<int64_t> occupied;
  const auto cellKey = [columns](int column, int row) {
    return static_cast<int64_t>(row) * columns + column;
  };
  Labels kept;
  for (auto& label : labels) {
    // Clamping to 1..columns-2 keeps every neighbour at ±1 inside 0..columns-1, so cellKey never
    // aliases a cell of another row; labels outside the box land in the border cells.
    const int column =
        std::clamp(saturatingTruncate((label->anchorX - tile.box.x0) / cell), 1, columns - 2);
    const int row =
        std::clamp(saturatingTruncate((label->anchorY - tile.box.y0) / cell), 1, rows - 2);
    // A label is kept only if its whole 3×3 block is unclaimed, and a kept label claims its own
    // block. As a result, two kept labels end up at least three cells apart in column or row.
    bool free = true;
    for (int dy = -1; dy <= 1 && free; ++dy) {
      for (int dx = -1; dx <= 1 && free; ++dx) {
        free = occupied.count(cellKey(column + dx, row + dy)) == 0;
      }
    }
    if (!free) {
      continue;
    }
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        occupied.insert(cellKey(column + dx, row + dy));
      }
    }
    kept.push_back(std::move(label));
  }
  labels = std::move(kept);
}

Labels makeLabels(const POITile& tile, const POICategoryRange& range, uint16_t category,
                  const VXStyle& style, int32_t languageFlag) {
  Labels labels;
  // iconElement keeps nameless records as labels; iconTexture also needs a texture or the texture
  // flag, and with no text it makes the label icon-only.
  const bool iconElement = style.point.icon;
  const bool iconTexture =
      iconElement && (style.point.iconTexture != nullptr || style.point.iconTextureFlag);
  const VXTitleStyle& title = style.text.title;
  // The range is cut at the tile's record count, so a range running past the records yields fewer
  // labels instead of reading past them.
  const std::size_t end =
      std::min<std::size_t>(tile.pois.size(), static_cast<std::size_t>(range.first) + range.count);
  for (std::size_t index = range.first; index < end; ++index) {
    const POIRecord& poi = tile.pois[index];
    std::string text;
    if (category == kVerbatimNameCategory) {
      text = poi.name;
    } else {
      composeBilingualLabel(text, poi.name);
    }
    if (text.empty() && !iconElement) {
      continue;
    }
    const bool iconOnly = text.empty() && iconTexture;
    auto label = std::make_shared<MapLabel>(
        std::move(text), static_cast<double>(poi.x), static_cast<double>(poi.y), poi.rank,
        static_cast<int32_t>(poi.dollarNumber), static_cast<int32_t>(category), title.color.value,
        title.outlineColor.value, title.font.id, iconElement ? style.point.iconSpacing : 0.0f,
        title.fontSpacing, iconOnly, 0);
    // The record's hash number goes into population; inMapLanguage is set when the record's extra
    // texts carry the style's language flag bit.
    label->population = poi.hashNumber;
    const auto texts = tile.extraTexts.find(static_cast<uint16_t>(index));
    label->inMapLanguage =
        texts != tile.extraTexts.end() && (texts->second.flags & languageFlag) != 0;
    labels.push_back(std::move(label));
  }
  return labels;
}

}  // namespace

bool isPoiViewGroup1(uint16_t category) {
  return std::find(kPoiViewGroup1.begin(), kPoiViewGroup1.end(), category) != kPoiViewGroup1.end();
}

bool placeCategoryShown(uint32_t viewBits, uint16_t category, bool important) {
  // Checked in order. All kinds on shows everything, and group 1 follows the first kind bit. Other
  // categories follow the second kind bit unless the third is on; then only important ones show,
  // whatever the second bit says.
  if ((viewBits & TileRenderBuilder::kAllPlaceKinds) != 0) {
    return true;
  }
  if (isPoiViewGroup1(category)) {
    return (viewBits & TileRenderBuilder::kFirstPlaceKind) != 0;
  }
  if ((viewBits & TileRenderBuilder::kThirdPlaceKind) == 0) {
    return (viewBits & TileRenderBuilder::kSecondPlaceKind) != 0;
  }
  return important;
}

void buildPOITileItems(TileRenderBuilder& builder, POIRenderTile& renderTile,
                       const std::vector<uint16_t>& categories, const POITile& tile, int zoom,
                       float density) {
  // Held for the whole build, so a style switch cannot start midway; one already running makes the
  // call do nothing.
  std::lock_guard switching(builder.switchLock);
  if (builder.styleSwitchingLocked()) {
    return;
  }
  StyleCollection* style = builder.style();
  if (style == nullptr) {
    return;
  }
  builder.styleZoom = static_cast<uint32_t>(std::max(zoom, 0));
  builder.screenDensity = density;
  const std::shared_ptr<const StyleContent> content = style->snapshot();
  const uint32_t viewBits = builder.poiViewBits();
  const int32_t languageFlag = style->languageFlag();
  const auto styleZoom = static_cast<uint16_t>(std::clamp(zoom, 0, 0xFFFF));

  for (const uint16_t category : categories) {
    const auto range = tile.categoryIndex.find(category);
    if (range == tile.categoryIndex.end() || range->second.count == 0) {
      continue;
    }
    const bool important = content != nullptr && content->city.importantPois.count(category) != 0;
    if (!placeCategoryShown(viewBits, category, important)) {
      continue;
    }
    const std::shared_ptr<const VXStyle> record =
        style->findStyle(StyleCollection::StyleMap::Styles, category, styleZoom);
    if (record == nullptr) {
      continue;
    }
    // The copy is made before the text and detail checks, so a skipped category still leaves its
    // record in the builder.
    builder.currentStyle = *record;
    if (!record->text.enabled || !record->drawsAtDetail(style->detailLevel())) {
      continue;
    }
    Labels labels = makeLabels(tile, range->second, category, *record, languageFlag);
    if ((category == kTownCategory || category == kVillageCategory) && zoom <= kThinningMaxZoom &&
        labels.size() > kThinningMinLabels) {
      thinDensePlaces(labels, tile, zoom, density);
    }

    // The tile lock is taken per category, after the labels are made, so readers wait only for the
    // tree swap. A category with no labels still gets an emptied tree and counts as built.
    std::lock_guard guard(renderTile.lock);
    std::unique_ptr<POILabelTree>& tree = renderTile.labelTrees[category];
    if (tree == nullptr) {
      tree = std::make_unique<POILabelTree>();
    }
    tree->clear();
    if (!labels.empty()) {
      tree->build(std::move(labels));
    }
    renderTile.builtCategories.insert(category);
    renderTile.labelTreesChanged();
  }
}
