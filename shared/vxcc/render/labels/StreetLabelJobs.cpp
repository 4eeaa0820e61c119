#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/items/labels/CurvedLabels.h"
#include "shared/vxcc/items/labels/PopupBadgeEntries.h"
#include "shared/vxcc/render/labels/MapLabelPasses.h"
#include "shared/vxcc/render/labels/StreetBadgeFilter.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"

namespace {

// A tile's origin, which its builds set under tileLock while the job may read the tile.
template <typename Tile>
vec2<int32_t> tileOrigin(Tile& tile) {
  std::lock_guard guard(tile.tileLock);
  return {tile.originX, tile.originY};
}

// The navigation mode of a replayed log, whose frames draw the navigation variant of the
// road lists.
constexpr int32_t kReplayedNavigation = 1;

std::shared_ptr<const StyleContent> currentContent(const StyleCollectionSlot* slot) {
  StyleCollection* style = slot != nullptr ? slot->load() : nullptr;
  return style != nullptr ? style->snapshot() : nullptr;
}

// The style's lists are indexed by the integer zoom.
uint16_t zoomLevel(float zoom) {
  return static_cast<uint16_t>(
      std::clamp(saturatingTruncate(zoom), 0, StyleContent::kZoomCount - 1));
}

const std::vector<int32_t>& roadCodesOf(const StyleContent& content, uint16_t zoom,
                                        int32_t navigationMode) {
  return navigationMode == kReplayedNavigation ? content.roadCodesWithoutNavigation[zoom]
                                               : content.roadCodes[zoom];
}

std::shared_ptr<const VXStyle> styleOf(const StyleContent& content, int32_t code, uint16_t zoom) {
  if (code < 0 || code > UINT16_MAX) {
    return nullptr;
  }
  return content.find(false, static_cast<uint16_t>(code), zoom);
}

bool meets(const ItemBox& box, const MercatorBox& area) {
  return box.valid() && box.maximum.x >= area.minX && box.minimum.x <= area.maxX &&
         box.maximum.y >= area.minY && box.minimum.y <= area.maxY;
}

// The names of one code whose road pieces reach into the area.
void collectCurvedTexts(const std::unordered_map<uint16_t, RoadRenderTile::CurvedTextList>& lists,
                        int32_t code, const MercatorBox& area,
                        RoadRenderTile::CurvedTextList& out) {
  const auto list = lists.find(static_cast<uint16_t>(code));
  if (list == lists.end()) {
    return;
  }
  for (const auto& text : list->second) {
    if (text != nullptr && meets(text->box, area)) {
      out.push_back(text);
    }
  }
}

}  // namespace

void MapLabelPasses::prepareStreetBadges() {
  if (!context_.tileBuilder.streetSigns.load()) {
    // Hidden badges keep both lists, so they come back where they were.
    return;
  }
  const VXViewState& view = frameView_;
  // Badges placed for the other projection stand wrong in this one.
  badges_.clear(frame3D_ != badges3D_);
  badges3D_ = frame3D_;
  const auto content = currentContent(context_.currentStyle);
  if (content == nullptr) {
    return;
  }
  const uint16_t zoom = zoomLevel(view.zoom);
  const std::vector<int32_t>& codes = content->roadCodes[zoom];

  BadgeBatch::LayerSet layers;
  std::shared_ptr<const VXStyle> lastBadgeStyle;
  for (const int32_t code : codes) {
    // The layer set has no room for larger codes; no map style uses them for roads.
    if (code < 0 || code >= BadgeBatch::kLayerCodes) {
      continue;
    }
    auto style = styleOf(*content, code, zoom);
    if (style != nullptr && style->text.badge.enabled) {
      layers.set(static_cast<std::size_t>(code));
      lastBadgeStyle = std::move(style);
    }
  }

  std::vector<PlacedBadge> placed;
  PopupBadgeEntries popupEntries(popupLabels_);
  BadgeBatch::Pass pass{&view,       nullptr,
                        frame3D_,    &context_.fonts,
                        &mainIcons_, &context_.labelIndex,
                        &placed,     framePopups_ ? &popupEntries : nullptr};
  if (lastBadgeStyle != nullptr) {
    pass.style = lastBadgeStyle.get();
    badges_.replaceKept(pass, layers, badgeFading_);
  }

  const bool wasEmpty = badges_.previous().empty() && badges_.current().empty();
  // New badges wait for a frame whose place layout saw every tile, so that they do not take
  // the places of names still to come.
  if (!layoutIncomplete_) {
    const double scale = view.scale;
    const MercatorBox& viewBox = view.visibleAreas[0];
    for (const int32_t code : codes) {
      if (code < 0 || code >= BadgeBatch::kLayerCodes ||
          !layers.test(static_cast<std::size_t>(code))) {
        continue;
      }
      const auto style = styleOf(*content, code, zoom);
      if (style == nullptr) {
        continue;
      }
      pass.style = style.get();
      for (const int32_t id : context_.visibleRoads.ids) {
        const auto tile = context_.roadTiles.get(static_cast<uint32_t>(id), false);
        if (tile == nullptr) {
          continue;
        }
        std::unique_lock lock(tile->labelLock, std::try_to_lock);
        if (!lock.owns_lock()) {
          continue;
        }
        const auto list = tile->badgeTextLists.find(static_cast<uint16_t>(code));
        if (list == tile->badgeTextLists.end()) {
          continue;
        }
        badgeCandidates_.clear();
        for (const auto& badge : list->second) {
          if (badge != nullptr && isStreetBadgeCandidate(*badge, scale, viewBox, frame3D_)) {
            badge->layerCode = static_cast<int16_t>(code);
            badgeCandidates_.push_back(badge.get());
          }
        }
        if (!badgeCandidates_.empty()) {
          badges_.placeNew(pass, wasEmpty, badgeCandidates_);
          badgeCandidates_.clear();
        }
      }
    }
  }

  const bool nowEmpty = badges_.previous().empty() && badges_.current().empty();
  if (badges_.changed() || (wasEmpty && !nowEmpty)) {
    // A fade goes on, or the first badges came: the next frame shows the next step.
    layoutUnsettled_.store(true);
    VXEngineState::instance().raiseRedraw();
  }
}

void MapLabelPasses::prepareCurvedLabels() {
  const VXViewState& view = frameView_;
  const auto content = currentContent(context_.currentStyle);
  if (content == nullptr) {
    return;
  }
  const uint16_t zoom = zoomLevel(view.zoom);
  RoadLabels* popups = framePopups_ ? &popupLabels_ : nullptr;
  // In a terrain frame names are lifted onto the terrain.
  const TerrainHeightSource* terrain = frameTerrainHeights();
  const MercatorBox& queryBox = view.visibleAreas[0];
  const vec2<float>* screenQuad = context_.frameSetup.viewQuad.data();
  const uint32_t markerTexture = context_.styleImages.styleTextureIds().poiPopup;
  curvedCandidates_.reserve(2000);
  // One code's names over the visible tiles of one cache. A tile whose labels are being
  // rebuilt is passed over for this frame rather than waited for.
  const auto layOutCode = [&](auto& cache, const TileGroup& visible, bool touch, int32_t code,
                              const VXStyle& style, const TextureRecord& background,
                              int16_t popupSize, uint32_t marker, RoadLabels* popupTarget) {
    for (const int32_t id : visible.ids) {
      const auto tile = cache.get(static_cast<uint32_t>(id), touch);
      if (tile == nullptr) {
        continue;
      }
      const vec2<int32_t> origin = tileOrigin(*tile);
      std::unique_lock lock(tile->labelLock, std::try_to_lock);
      if (!lock.owns_lock()) {
        layoutUnsettled_.store(true);
        continue;
      }
      collectCurvedTexts(tile->curvedTextLists, code, queryBox, curvedCandidates_);
      if (!curvedCandidates_.empty()) {
        CurvedLabels::layoutTile(view, screenQuad, background, popupSize, marker, curvedCandidates_,
                                 style, &context_.labelIndex, context_.fonts, origin.x, origin.y,
                                 frame3D_, popupTarget, terrain);
        curvedCandidates_.clear();
      }
    }
  };

  for (const int32_t code : roadCodesOf(*content, zoom, frameNavigationMode_)) {
    const auto style = styleOf(*content, code, zoom);
    if (style == nullptr) {
      continue;
    }
    TextureRecord background;
    int16_t popupSize = 0;
    const VXPopupStyle& popupStyle = style->text.popup;
    if (popups != nullptr && popupStyle.enabled) {
      if (popupStyle.texture != nullptr) {
        background = popupStyle.texture->texture;
      }
      // The pop-up's text size stands for its size entry.
      popupSize = static_cast<int16_t>(
          std::clamp(saturatingTruncate(popupStyle.textSize), 0, static_cast<int32_t>(INT16_MAX)));
    }
    if (popups != nullptr) {
      popups->setPopupMarkerTexture(markerTexture);
    }
    if (!style->text.title.enabled) {
      continue;
    }
    layOutCode(context_.roadTiles, context_.visibleRoads, false, code, *style, background,
               popupSize, markerTexture, popups);
  }

  if (popups != nullptr) {
    return;
  }
  // Names along rivers and other lines: never pop-ups.
  for (const int32_t code : content->shapeCodes[zoom]) {
    const auto style = styleOf(*content, code, zoom);
    if (style == nullptr || !style->text.title.enabled) {
      continue;
    }
    layOutCode(context_.shapeTiles, context_.visibleShapes, true, code, *style, TextureRecord{}, 0,
               0, nullptr);
  }
}

void MapLabelPasses::preparePopupRoadLabels() {
  const VXViewState& view = frameView_;
  vec2<int32_t> routeOrigin{0, 0};
  context_.routeLayer.collectRouteLabels(routeOrigin, routePoints_);
  popupLabels_.addRouteObstacles(view, context_.frameSetup.viewQuad.data(), routeOrigin,
                                 routePoints_, frame3D_);
  if (const auto& marker = context_.frameSetup.terrainMarkerBox) {
    popupLabels_.obstacles().addBox(*marker);
  }
  // Without a style no code is labelled, so no remembered street name comes back.
  const auto content = currentContent(context_.currentStyle);
  std::span<const int32_t> codes;
  if (content != nullptr) {
    codes = roadCodesOf(*content, zoomLevel(view.zoom), frameNavigationMode_);
  }
  popupLabels_.reviveRememberedLabels(view, frameTerrainHeights(), codes);
}
