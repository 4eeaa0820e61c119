/*
 * Keeps one ClusterGrid and three badge batches per cluster layer, and passes style loads, badge
 * colour setup and tap queries on to every node. Layers enter through addInitialLayer, which adds
 * layer 0, and through syncLayers, which inserts each layer id the place layer reports before the
 * first node whose id is smaller, so the list runs in falling id order. Colours come from a
 * snapshot of the current style, which stays held while pointers into it are copied into batches.
 * addInitialLayer, updateBadgeRects, reloadClusterStyles, clearBadges and getClustersAtPoint take
 * the mutex; insertLayer and syncLayers take none.
 */
#include "shared/vxcc/overlays/clusters/ClusterLayer.h"

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/style/StyleCollection.h"

namespace {

// The text and halo colours of one kind of badge.
struct BadgeColours {
  const GLColor* text = nullptr;
  const GLColor* halo = nullptr;
};

// Raster cells along the view's shorter side for a screen density; the product is truncated, so
// 2.7 cells becomes 2.
uint32_t baseCellsFor(float density) {
  const float cells = ClusterLayer::kBaseCellsPerPoint * density;
  // A screen scale that is not a positive number still gets a usable raster.
  if (!(cells >= 1.0f) || !std::isfinite(cells)) {
    return static_cast<uint32_t>(ClusterLayer::kBaseCellsPerPoint);
  }
  return static_cast<uint32_t>(cells);
}

}  // namespace

ClusterLayer::ClusterLayer(CustomPoiLayer* places, StyleCollectionSlot* currentStyle)
    : places_(places), currentStyle_(currentStyle) {}

void ClusterLayer::addInitialLayer(float density) {
  std::lock_guard guard(mutex_);
  // Kept so that layers inserted later are built with the same density and cell count as layer 0.
  density_ = density;
  layers_.emplace_back(0, baseCellsFor(density), density);
}

void ClusterLayer::insertLayer(uint32_t layerId) {
  // Walks to the first node whose id is smaller and inserts there; an id already present returns
  // early, and when no node has a smaller id the layer is not added.
  for (auto node = layers_.begin(); node != layers_.end(); ++node) {
    if (node->layerId() == layerId) {
      return;
    }
    if (node->layerId() < layerId) {
      auto added =
          layers_.emplace(node, static_cast<int32_t>(layerId), baseCellsFor(density_), density_);
      // The snapshot's shared pointer keeps the style content alive while pointers to its colours
      // are passed to setupBadgeBatch.
      StyleCollection* style = currentStyle_ != nullptr ? currentStyle_->load() : nullptr;
      const std::shared_ptr<const StyleContent> content =
          style != nullptr ? style->snapshot() : nullptr;
      const GLColor* pinText = content ? &content->cluster.customPinTextColor.value : nullptr;
      const GLColor* pinHalo =
          content ? &content->cluster.customPinTextOutlineColor.value : nullptr;
      // A new layer's first two batches both take the custom pin colours; updateBadgeRects sets
      // them per layer when it runs.
      setupBadgeBatch(added->badges[ClusterLayerNode::kMapPoiBadges], pinText, pinHalo);
      setupBadgeBatch(added->badges[ClusterLayerNode::kCustomBadges], pinText, pinHalo);
      setupBadgeBatch(added->badges[ClusterLayerNode::kBadgeKindFiveBadges],
                      content ? &content->cluster.foursquareFontColor.value : nullptr,
                      content ? &content->cluster.foursquareFontOutlineColor.value : nullptr);
      return;
    }
  }
}

void ClusterLayer::syncLayers(bool force) {
  // A std::set hands out each id once and in rising order; insertLayer skips any id already
  // present.
  std::set<int32_t> layerIds;
  if (places_ != nullptr) {
    places_->collectClusterLayerIds(layerIds);
  }
  for (const int32_t layerId : layerIds) {
    insertLayer(static_cast<uint32_t>(layerId));
  }
  StyleCollection* style = currentStyle_ != nullptr ? currentStyle_->load() : nullptr;
  // Every grid reloads the style before a forced clear, the order a label pass expects.
  for (ClusterLayerNode& node : layers_) {
    if (style != nullptr) {
      node.grid.loadStyle(*style);
    }
    if (force) {
      node.grid.clear();
    }
  }
}

void ClusterLayer::setupBadgeBatch(ClusterBadgeBatch& batch, const GLColor* textColour,
                                   const GLColor* haloColour) const {
  // Does nothing while digit badges are off; a null colour keeps the batch's current one, and the
  // glyph table is filled last.
  if (!digitBadges()) {
    return;
  }
  batch.texture = badgeTexture();
  if (textColour != nullptr) {
    batch.textColour = *textColour;
  }
  if (haloColour != nullptr) {
    batch.haloColour = *haloColour;
  }
  batch.fillGlyphTable();
}

void ClusterLayer::updateBadgeRects() {
  StyleCollection* style = currentStyle_ != nullptr ? currentStyle_->load() : nullptr;
  const std::shared_ptr<const StyleContent> content =
      style != nullptr ? style->snapshot() : nullptr;
  BadgeColours ear;
  BadgeColours customEar;
  BadgeColours customPin;
  BadgeColours foursquare;
  // Without a style snapshot all colours stay null, so every batch keeps its colours and only its
  // texture and glyph table are refreshed.
  if (content) {
    const ClusterSettings& cluster = content->cluster;
    ear = {&cluster.earTextColor.value, &cluster.earTextOutlineColor.value};
    customEar = {&cluster.customEarTextColor.value, &cluster.customEarTextOutlineColor.value};
    customPin = {&cluster.customPinTextColor.value, &cluster.customPinTextOutlineColor.value};
    foursquare = {&cluster.foursquareFontColor.value, &cluster.foursquareFontOutlineColor.value};
  }
  // The style snapshot is taken before locking; only the walk over the layers holds the mutex.
  std::lock_guard guard(mutex_);
  for (ClusterLayerNode& node : layers_) {
    // Layer 0 holds map places: its batches use the ear and custom ear colours, while every other
    // layer uses the custom ear and custom pin colours.
    const bool mapPlaces = node.layerId() == 0;
    const BadgeColours& first = mapPlaces ? ear : customEar;
    const BadgeColours& second = mapPlaces ? customEar : customPin;
    setupBadgeBatch(node.badges[ClusterLayerNode::kMapPoiBadges], first.text, first.halo);
    setupBadgeBatch(node.badges[ClusterLayerNode::kCustomBadges], second.text, second.halo);
    setupBadgeBatch(node.badges[ClusterLayerNode::kBadgeKindFiveBadges], foursquare.text,
                    foursquare.halo);
  }
}

void ClusterLayer::reloadClusterStyles() {
  StyleCollection* style = currentStyle_ != nullptr ? currentStyle_->load() : nullptr;
  if (style == nullptr) {
    return;
  }
  std::lock_guard guard(mutex_);
  for (ClusterLayerNode& node : layers_) {
    node.grid.reloadStyle(*style);
  }
}

void ClusterLayer::clearBadges() {
  std::lock_guard guard(mutex_);
  for (ClusterLayerNode& node : layers_) {
    for (ClusterBadgeBatch& batch : node.badges) {
      batch.clearBadges();
    }
  }
}

int ClusterLayer::getClustersAtPoint(double x, double y, std::map<int, VXClusterPOIs>& result,
                                     double radius, float scale) {
  // Cleared before any check, so a rejected query still returns an empty map.
  result.clear();
  std::lock_guard guard(mutex_);
  // A radius that is not a distance, or a view without a scale, finds nothing: squaring a
  // negative radius would otherwise accept clusters as far away as its size.
  if (!std::isfinite(x) || !std::isfinite(y) || !(radius >= 0.0) || !std::isfinite(radius) ||
      !(scale > 0.0f) || !std::isfinite(scale)) {
    return 0;
  }
  // A radius in screen points divided by the scale gives world units: 20 at scale 4 searches
  // within 5.
  const double mercatorRadius = radius / static_cast<double>(scale);
  std::vector<ClusterHit> customHits;
  std::vector<ClusterHit> placeHits;
  for (ClusterLayerNode& node : layers_) {
    customHits.clear();
    placeHits.clear();
    bool leaderIsCustom = false;
    int leaderIndex = 0;
    if (!node.grid.clustersAt(x, y, mercatorRadius, customHits, placeHits, leaderIsCustom,
                              leaderIndex)) {
      continue;
    }
    // Only layers with a hit get an entry, keyed by layer id.
    VXClusterPOIs& answer = result[static_cast<int>(node.layerId())];
    for (const ClusterHit& hit : customHits) {
      VXCustomPOIInfo place;
      // A custom hit's id is the caller's extra value handed back by the grid.
      place.id = hit.extra;
      place.x = hit.x;
      place.y = hit.y;
      place.clusterLayer = static_cast<int32_t>(node.layerId());
      answer.customPOIs.push_back(std::move(place));
    }
    for (const ClusterHit& hit : placeHits) {
      VXMapPOIInfo place;
      // Map places are reported in GPS coordinates, while custom places keep their Mercator
      // position.
      const vec2<double> gps = mercatorToGPS(hit.x, hit.y);
      place.longitude = gps.x;
      place.latitude = gps.y;
      place.name = hit.name;
      place.categoryCode = hit.type;
      answer.mapPOIs.push_back(std::move(place));
    }
    answer.selectedIndex = static_cast<uint32_t>(leaderIndex);
    answer.isCustomPOICluster = leaderIsCustom;
  }
  // 1 when any layer found a cluster, else 0.
  return result.empty() ? 0 : 1;
}
