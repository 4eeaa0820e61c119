// The application's places and the traffic-incident markers over the map, layer by layer of
// the cluster layer, with their cluster counts and labels; then the frame's road labels and
// the text they and the places added.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/projection/Projection.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/items/labels/ClusterCountText.h"
#include "shared/vxcc/items/labels/PoiLabelBatch.h"
#include "shared/vxcc/items/tiles/PlaceIconStyle.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/overlays/places/OwnImageAnchor.h"
#include "shared/vxcc/render/frame/MatcherDebugSource.h"
#include "shared/vxcc/render/labels/MapLabelPasses.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/style/gl/Frustum.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"

namespace {

// Only places of these classes or lower join a cluster.
constexpr int32_t kHighestClusterClass = 3;
// A place of this badge kind with its badge style flag set counts in the layer's own batch.
constexpr int32_t kOwnBatchBadgeKind = 5;
// The digit strip's glyphs are this many pixels high.
constexpr float kDigitGlyphHeight = 52.0f;
// Place records name no font: their labels take the font of this size.
constexpr float kPlaceLabelFontSize = 32.0f;
// A place's own image uses the whole texture. drawIconQuad reads the four values as left u, right
// u, top v, bottom v.
constexpr LabelGeometry::TextureRect kWholeTexture{0.0f, 1.0f, 0.0f, 1.0f};

// A place without a real position stands nowhere on the map.
bool truncatedPosition(const VXCustomPOIInfo& place, int32_t& x, int32_t& y) {
  // Every caller skips the place when this answers false, and x and y are then left as they were.
  if (!std::isfinite(place.x) || !std::isfinite(place.y)) {
    return false;
  }
  x = saturatingTruncate(place.x);
  y = saturatingTruncate(place.y);
  return true;
}

// Keeps the set in step with the latest role, so a place that stops clustering loses its id. Later
// readers of the set, such as the front place and drawPOIIconsAndBadges, then see it alone.
void setFlag(std::unordered_set<int32_t>& flagged, int32_t id, bool on) {
  if (on) {
    flagged.insert(id);
  } else {
    flagged.erase(id);
  }
}

GLColor glColour(const VXColor& colour) {
  return {colour.red, colour.green, colour.blue, colour.alpha};
}

// A zero, negative, NaN or infinite scale or density would turn the pixel conversions, such as
// 1/(density*scale), into divisions by zero or NaN, so such views draw nothing.
bool usableView(const VXViewState& view) {
  return view.scale > 0.0f && std::isfinite(view.scale) && view.density > 0.0f &&
         std::isfinite(view.density);
}

}  // namespace

// Copies the icon out under the style mutex, so the caller works on its own value after the lock
// is released. Ids outside 0..65535 are rejected before the cast so they cannot wrap onto another
// key. A missing or null entry answers false and leaves out unchanged.
bool MapLabelPasses::findIcon(const StyleCollection& style,
                              const std::map<uint16_t, std::shared_ptr<IconStyle>>& icons,
                              int32_t id, IconStyle& out) {
  if (id < 0 || id > 0xFFFF) {
    return false;
  }
  std::lock_guard lock(style.styleMutex());
  const auto found = icons.find(static_cast<uint16_t>(id));
  if (found == icons.end() || found->second == nullptr) {
    return false;
  }
  out = *found->second;
  return true;
}

void MapLabelPasses::drawAnnotationLayers(const VXViewState& view, bool view3D) {
  ClusterLayer& clusters = context_.clusterLayer;
  std::list<ClusterLayerNode>& layers = clusters.layers();
  // Pop-up street-name frames route places, pop-up entries and text through popupLabels_ and
  // return early. The other path uses roadLabels_ under its mutex and also draws the layers'
  // cluster badges.
  if (context_.frameSetup.popupStreetNames) {
    // The renderer mutex, which the pop-up labels share, is held by the frame.
    for (auto node = layers.rbegin(); node != layers.rend(); ++node) {
      // Layers are walked from the list's back to its front. Text batches are flushed after each
      // layer that produced count labels, so those counts are drawn before the next layer's places
      // are drawn over them.
      if (drawLayerPlaces(node->grid, view, view3D) > 0) {
        drawTextBatches(view);
      }
    }
    // In a terrain frame the entries stand on the terrain.
    popupLabels_.addPopupEntries(view, context_.fonts, frameTerrainHeights(), textureTable());
    prepareCurvedLabels();
    const double speed = context_.matcher != nullptr ? context_.matcher->getCurrentSpeed() : 0.0;
    // The current speed (0 without a matcher) and the navigation mode steer pop-up placement. The
    // road-label path passes 0 and 0.0 instead.
    popupLabels_.placeCandidates(
        view, context_.fonts, context_.navigationMode.load(std::memory_order_relaxed), speed, true);
    // After drawing, the batches and frame state are emptied, and the text the pop-up labels
    // queued is flushed by the following drawTextBatches.
    popupLabels_.draw();
    popupLabels_.clearBatches();
    popupLabels_.clearFrame();
    drawTextBatches(view);
    return;
  }
  // The lock is held from the first layer's places to clearAll, because addPlaceLabel adds place
  // labels to roadLabels_ candidates while the layers are drawn.
  std::lock_guard lock(roadLabels_.mutex());
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  for (auto node = layers.rbegin(); node != layers.rend(); ++node) {
    drawLayerPlaces(node->grid, view, view3D);
    // Badge centres are device pixels about the view centre, upright on screen.
    matrices.matrixMode(kMatrixProjection);
    // The projection is swapped for labelProjection_ only while this layer's badges draw, then
    // restored and the mode set back to model-view.
    matrices.push();
    matrices.loadIdentity();
    matrices.multiply(labelProjection_);
    for (const ClusterBadgeBatch& batch : node->badges) {
      clusters.drawBadges(batch);
    }
    matrices.matrixMode(kMatrixProjection);
    matrices.pop();
    matrices.matrixMode(kMatrixModelView);
  }
  // Placement runs once, after every layer, so the place labels added as candidates compete with
  // the road labels in one pass.
  roadLabels_.placeCandidates(view, context_.fonts, 0, 0.0, false);
  roadLabels_.draw();
  drawTextBatches(view);
  roadLabels_.clearFrame();
  roadLabels_.clearAll();
}

// Pushes a model-view matrix that the caller must pop: drawLayerPlaces pops it after its markers,
// and drawAnimatedPlace pops it itself. Colour blends by source alpha while alpha is added (ONE,
// ONE). The final scale by density*scale makes Mercator offsets from the view centre come out in
// device pixels.
void MapLabelPasses::pushPlaceIconState(const VXViewState& view, bool view3D) {
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  library.useProgram(FixedPipeline);
  library.setClientState(kClientTexCoordArray, 1);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
  view.loadModelView(view3D);
  matrices.scale(view.density * view.scale, view.density * view.scale, 1.0f);
}

// Answers how many count labels were laid out; drawAnnotationLayers flushes text batches only when
// this is above 0. Terrain frames, a missing place layer or an unusable view answer 0.
int MapLabelPasses::drawLayerPlaces(ClusterGrid& grid, const VXViewState& view, bool view3D) {
  // Places standing on the terrain come with terrain frames, drawn by their own pass.
  if (context_.frameSetup.terrainActive) {
    drawTerrainPlaces(grid, view);
    return 0;
  }
  CustomPoiLayer* places = context_.customPlaces;
  if (places == nullptr || !usableView(view)) {
    return 0;
  }
  // The matrix pushed here is popped once both custom places and incidents are drawn, before the
  // count labels are laid out outside it.
  pushPlaceIconState(view, view3D);
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  std::vector<MapLabel> labelTexts;
  drawLayerCustomPlaces(*places, grid, labelTexts, view, view3D);
  drawLayerIncidents(*places, grid, labelTexts, view, view3D);
  matrices.pop();
  if (labelTexts.empty()) {
    return 0;
  }
  layOutCountLabels(labelTexts, view, view3D);
  return static_cast<int>(labelTexts.size());
}

// Picks one of three outcomes. Alone means drawn at the place's own position with its label.
// Cluster icon means drawn once at the cluster's position with a count badge. Hidden means another
// member stands for it. `drawn` is shared across one layer's places, so a second representative at
// the same x and y gets kHidden.
MapLabelPasses::ClusterRole MapLabelPasses::clusterRole(const ClusterGrid& grid, int32_t x,
                                                        int32_t y, int32_t groupId,
                                                        int32_t clusterClass, bool mayCluster,
                                                        std::unordered_set<uint64_t>& drawn) {
  // A place the last layout run did not cluster (not fed to the grid, or no clustering run
  // since, as in pop-up frames) stands alone rather than vanishing.
  if (!mayCluster || clusterClass > kHighestClusterClass || grid.isSingle(x, y) ||
      grid.findCluster(x, y, ClusterItem::kCustomPlace, groupId, clusterClass) == nullptr) {
    return ClusterRole::kAlone;
  }
  // One icon per cluster: its representative's, once per position.
  if (grid.isRepresentative(x, y, ClusterItem::kCustomPlace, groupId, clusterClass) &&
      drawn.insert(placedPositionKey(x, y)).second) {
    return ClusterRole::kClusterIcon;
  }
  return ClusterRole::kHidden;
}

void MapLabelPasses::drawLayerCustomPlaces(CustomPoiLayer& places, ClusterGrid& grid,
                                           std::vector<MapLabel>& labelTexts,
                                           const VXViewState& view, bool view3D) {
  // The zoom is truncated, so at zoom 12.9 a place with minZoom 13 is still skipped.
  const int32_t zoom = saturatingTruncate(view.zoom);
  const bool clustering = context_.clusterLayer.clusteringOn();
  std::unordered_set<uint64_t> drawnClusters;
  // The place lock covers both loops. The map is walked in reverse key order, and front places are
  // left to the second loop so they end up over everything drawn here.
  std::lock_guard lock(places.placeLock());
  CustomPoiLayer::PlaceMap& map = places.places();
  for (auto entry = map.rbegin(); entry != map.rend(); ++entry) {
    VXCustomPOIInfo& place = entry->second;
    int32_t x = 0;
    int32_t y = 0;
    if (place.clusterLayer != grid.layerId() || zoom < place.minZoom || place.inFront ||
        !truncatedPosition(place, x, y)) {
      continue;
    }
    const ClusterRole role =
        clusterRole(grid, x, y, place.id, place.clusterClass, clustering, drawnClusters);
    // The flag is rewritten on every pass over the place's layer, so it follows the latest grid.
    setFlag(clusteredPlaces_, place.id, role != ClusterRole::kAlone);
    if (role != ClusterRole::kHidden) {
      drawPlace(place, places.iconStore().textureNamed(place.id, place.texture), place.id,
                role == ClusterRole::kClusterIcon, grid, labelTexts, view, view3D);
    }
  }
  // The front place last, on top of every layer's places; its own layer decides whether it
  // is clustered.
  for (auto& [id, place] : map) {
    if (!place.inFront || place.minZoom > zoom) {
      continue;
    }
    int32_t x = 0;
    int32_t y = 0;
    if (truncatedPosition(place, x, y) && place.clusterLayer == grid.layerId()) {
      const ClusterRole role =
          clusterRole(grid, x, y, place.id, place.clusterClass, clustering, drawnClusters);
      setFlag(clusteredPlaces_, place.id, role != ClusterRole::kAlone);
    }
    drawPlace(place, places.iconStore().textureNamed(place.id, place.texture), place.id,
              clusteredPlaces_.count(place.id) != 0, grid, labelTexts, view, view3D);
    break;
  }
}

void MapLabelPasses::drawLayerIncidents(CustomPoiLayer& places, ClusterGrid& grid,
                                        std::vector<MapLabel>& labelTexts, const VXViewState& view,
                                        bool view3D) {
  // Nothing is drawn while traffic display is off, nor for layer 0.
  if (!context_.tileBuilder.trafficDisplay.load() || grid.layerId() == 0) {
    return;
  }
  const int32_t zoom = saturatingTruncate(view.zoom);
  const int32_t navigationMode = context_.navigationMode.load(std::memory_order_relaxed);
  // Markers cluster only in a flat view outside navigation, with both the layer's clustering and
  // the place layer's incident clustering on.
  const bool mayCluster = context_.clusterLayer.clusteringOn() && places.incidentClustering() &&
                          !view3D && navigationMode == 0;
  // Markers within the first view area grown to twice its size about its centre.
  const MercatorBox& area = view.visibleAreas[0];
  // halfWidth and halfHeight hold the full extents, so the window is twice the area about its
  // centre. For example, x from 100 to 300 gives centre 200 and a window from 0 to 400.
  const double centreX = (static_cast<double>(area.minX) + area.maxX) / 2.0;
  const double centreY = (static_cast<double>(area.minY) + area.maxY) / 2.0;
  const double halfWidth = (static_cast<double>(area.maxX) - area.minX);
  const double halfHeight = (static_cast<double>(area.maxY) - area.minY);
  const MercatorBox window{
      saturatingTruncate(centreX - halfWidth), saturatingTruncate(centreY - halfHeight),
      saturatingTruncate(centreX + halfWidth), saturatingTruncate(centreY + halfHeight)};
  std::unordered_set<uint64_t> drawnClusters;
  std::vector<VXCustomPOIInfo*> used;
  // Markers of another layer, below their minimum zoom, without a real position or outside the
  // window are skipped. The rest are classed and, unless hidden, collected so they can be
  // depth-sorted before drawing.
  const auto consider = [&](VXTrafficIncidentInfo& marker) {
    int32_t x = 0;
    int32_t y = 0;
    if (marker.clusterLayer != grid.layerId() || zoom < marker.minZoom ||
        !truncatedPosition(marker, x, y) || x < window.minX || x > window.maxX || y < window.minY ||
        y > window.maxY) {
      return;
    }
    const ClusterRole role = clusterRole(grid, x, y, marker.clusterGroup, marker.clusterClass,
                                         mayCluster, drawnClusters);
    setFlag(clusteredIncidents_, marker.id, role != ClusterRole::kAlone);
    if (role != ClusterRole::kHidden) {
      used.push_back(&marker);
    }
  };
  std::lock_guard lock(places.incidentLock());
  CustomPoiLayer::IncidentMap& markers = places.incidentMarkers();
  const bool preNavigation = context_.preNavigation != nullptr && context_.preNavigation->load();
  // During navigation or pre-navigation with at least one route, only the route's incidents are
  // considered.
  const bool onRouteOnly =
      (navigationMode != 0 || preNavigation) && context_.routeLayer.routeCount() > 0;
  if (onRouteOnly) {
    std::vector<int32_t> ids(places.routeIncidents().begin(), places.routeIncidents().end());
    // The ids are sorted as unsigned values, so the draw order does not follow the container's
    // iteration order. For example, -1 sorts after 5.
    std::sort(ids.begin(), ids.end(), [](int32_t a, int32_t b) {
      return static_cast<uint32_t>(a) < static_cast<uint32_t>(b);
    });
    for (const int32_t id : ids) {
      const auto found = markers.find(static_cast<uint32_t>(id));
      if (found != markers.end()) {
        consider(found->second);
      }
    }
  } else {
    for (auto& entry : markers) {
      consider(entry.second);
    }
  }
  // Only 3D views reorder by depth; flat views keep the collected order.
  if (view3D) {
    sortFarthestFirst(used, view);
  }
  for (VXCustomPOIInfo* marker : used) {
    // Incidents cluster by clusterGroup rather than by their own id, and have no own image.
    drawPlace(*marker, nullptr, marker->clusterGroup, clusteredIncidents_.count(marker->id) != 0,
              grid, labelTexts, view, view3D);
  }
}

// Projects each marker's offset from the view centre with the current matrices and orders by
// window depth, largest first, so nearer markers are drawn later, over farther ones. A non-finite
// depth counts as 0, and stable_sort keeps equal depths in their collected order.
void MapLabelPasses::sortFarthestFirst(std::vector<VXCustomPOIInfo*>& markers,
                                       const VXViewState& view) {
  const MatrixStack& matrices = ShaderLibrary::instance().matrices();
  const Matrix4& modelView = matrices.top(kMatrixModelView);
  const Matrix4& projection = matrices.top(kMatrixProjection);
  const int viewport[4] = {view.viewportX, view.viewportY, view.viewportWidth, view.viewportHeight};
  std::vector<std::pair<float, VXCustomPOIInfo*>> byDepth;
  byDepth.reserve(markers.size());
  for (VXCustomPOIInfo* marker : markers) {
    const float object[3] = {static_cast<float>(marker->x - view.centerX),
                             static_cast<float>(marker->y - view.centerY), 0.0f};
    float window[3] = {0.0f, 0.0f, 0.0f};
    projectToScreen(object, modelView.data(), projection.data(), viewport, window);
    byDepth.emplace_back(std::isfinite(window[2]) ? window[2] : 0.0f, marker);
  }
  std::stable_sort(byDepth.begin(), byDepth.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; i < markers.size(); ++i) {
    markers[i] = byDepth[i].second;
  }
}

// Draws one place grouped by its own id, with the clustered flag the last layer pass left in
// clusteredPlaces_.
void MapLabelPasses::drawPOIIconsAndBadges(VXCustomPOIInfo& place, const TextureRecord* ownImage,
                                           ClusterGrid& grid, std::vector<MapLabel>& labelTexts,
                                           const VXViewState& view, bool view3D) {
  drawPlace(place, ownImage, place.id, clusteredPlaces_.count(place.id) != 0, grid, labelTexts,
            view, view3D);
}

void MapLabelPasses::drawPlace(const VXCustomPOIInfo& place, const TextureRecord* ownImage,
                               int32_t groupId, bool clustered, ClusterGrid& grid,
                               std::vector<MapLabel>& labelTexts, const VXViewState& view,
                               bool view3D) {
  int32_t x = 0;
  int32_t y = 0;
  if (!truncatedPosition(place, x, y)) {
    return;
  }
  // A place flagged clustered whose cluster the grid no longer finds is drawn at its own position
  // and gets no badge.
  const GridCluster* cluster =
      clustered ? grid.findCluster(x, y, ClusterItem::kCustomPlace, groupId, place.clusterClass)
                : nullptr;
  double positionX = place.x;
  double positionY = place.y;
  if (cluster != nullptr) {
    positionX = cluster->worldX;
    positionY = cluster->worldY;
  }
  StyleCollection* style =
      context_.currentStyle != nullptr ? context_.currentStyle->load() : nullptr;
  // How far the drawn icon reaches below its position, in pixels.
  float belowPosition = 0.0f;
  // An own image is drawn at its texture size times density. Clustered ones are centred on the
  // cluster; the others use the anchor drawnOwnImageAnchor derives.
  if (place.ownTexture == 1) {
    const float width = static_cast<float>(place.textureWidth) * view.density;
    const float height = static_cast<float>(place.textureHeight) * view.density;
    vec2<float> anchor{width / 2.0f, height / 2.0f};
    if (!clustered) {
      const vec2<double> drawn =
          drawnOwnImageAnchor(place.anchorX, place.anchorY, width, height, ownImage);
      anchor = {static_cast<float>(drawn.x), static_cast<float>(drawn.y)};
    }
    drawIconQuad(positionX, positionY, place.texture, width, height, glColour(place.color),
                 kWholeTexture, anchor, view, view3D);
    // For example, a 40-pixel-high image anchored at row 30 reaches 10 pixels below its position.
    belowPosition = height - anchor.y;
  } else if (style != nullptr) {
    belowPosition =
        drawStyleIcons(place, *style, cluster != nullptr ? grid.clusterStyle() : nullptr, clustered,
                       positionX, positionY, view, view3D);
  }
  // Unclustered places get a label, except during an arrival animation. Clustered ones get a count
  // badge instead, and only when their cluster and a style exist.
  if (!clustered) {
    // Animations: an arriving place has no label until it stands in its layer.
    if (placeAnimation_ == nullptr) {
      addPlaceLabel(place, belowPosition, view);
    }
    return;
  }
  if (cluster != nullptr && style != nullptr) {
    addCountBadge(place, *cluster, grid, *style, labelTexts, view, view3D);
  }
}

float MapLabelPasses::drawStyleIcons(const VXCustomPOIInfo& place, const StyleCollection& style,
                                     const IconStyle* clusterIcon, bool clustered, double positionX,
                                     double positionY, const VXViewState& view, bool view3D) {
  const std::shared_ptr<const StyleContent> content = style.snapshot();
  const int32_t styleDensity = style.displayDensity();
  IconStyle icon;
  // A cluster's style icon replaces the place's own icon code; without either, nothing is drawn
  // and 0 is answered.
  if (clusterIcon != nullptr) {
    icon = *clusterIcon;
  } else if (!findIcon(style, content->customTextures,
                       place.useAlternateIcon ? place.alternateIconCode : place.iconCode, icon)) {
    return 0.0f;
  }
  // The anchor names a pixel of the icon at its record's size; the atlas draws it at the
  // size of the style's scale.
  const auto side = static_cast<float>(icon.widthFor(styleDensity));
  vec2<float> anchor{side / 2.0f, side / 2.0f};
  if (!clustered) {
    // The anchor is rescaled from the record's icon size to the drawn side. For example, anchorX
    // 12 of iconWidth 24 with side 48 gives 24. A zero record size puts that coordinate at 0.
    anchor = {place.iconWidth > 0
                  ? static_cast<float>(place.anchorX) * side / static_cast<float>(place.iconWidth)
                  : 0.0f,
              place.iconHeight > 0
                  ? static_cast<float>(place.anchorY) * side / static_cast<float>(place.iconHeight)
                  : 0.0f};
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  const auto drawOne = [&](const IconStyle& entry, const GLColor& colour) {
    // Alpha-only textures need the alpha program for the draw; the plain program is restored
    // afterwards so later quads are unaffected.
    const bool alphaOnly = entry.texture.format == TextureRecord::kFormatAlpha;
    if (alphaOnly) {
      library.useProgram(FixedPipelineAlpha);
    }
    drawIconQuad(positionX, positionY, entry.texture.name, side, side, colour,
                 entry.textureCoordinates, anchor, view, view3D);
    if (alphaOnly) {
      library.useProgram(FixedPipeline);
    }
  };
  drawOne(icon, GLColor{1.0f, 1.0f, 1.0f, 1.0f});
  IconStyle category;
  // The category icon is overlaid, tinted with the place's colour, at the same size and anchor.
  // This happens only when the main icon has a non-zero cluster position and the place allows a
  // category icon.
  if (place.noCategoryIcon == 0 && (icon.clusterPosX != 0.0f || icon.clusterPosY != 0.0f) &&
      findIcon(style, content->textures, place.categoryCode, category)) {
    drawOne(category, glColour(place.color));
  }
  // How far the icon reaches below its position. With a clustered place's centred anchor, that is
  // half the side.
  return side - anchor.y;
}

void MapLabelPasses::addPlaceLabel(const VXCustomPOIInfo& place, float belowPosition,
                                   const VXViewState& view) {
  if (place.labelText.empty()) {
    return;
  }
  // No font of that size: the label is left out rather than measured with nothing.
  TextureFont* font = fontOfSize(kPlaceLabelFontSize);
  if (font == nullptr) {
    return;
  }
  // Pop-up frames collect place labels with the pop-up street names; other frames collect them
  // with the road labels.
  RoadLabels& labels = context_.frameSetup.popupStreetNames ? popupLabels_ : roadLabels_;
  TextLabel label(TextureRecord{}, static_cast<int16_t>(kPlaceLabelFontSize), 0, font->fontId,
                  place.labelText, font, glColour(place.labelColor),
                  glColour(place.labelOutlineColor), TextLabel::kPlaceName, place.categoryCode, 0);
  // Centred below the icon: the icon's part under its position, then half the label's plate.
  const double lift =
      std::ceil((std::max(0.0f, belowPosition) + 1.25 * label.capHeight()) / view.density);
  label.lift = static_cast<uint32_t>(std::clamp(lift, 0.0, 65535.0));
  // The placer takes the place's y negated.
  labels.placer().projectLabel(view, place.x, -place.y, label, 0.0f, true);
  // Labels the placer finds outside the view are dropped rather than queued.
  if (labels.placer().fitsInView(label, view)) {
    labels.candidates().add(label);
  }
}

void MapLabelPasses::addCountBadge(const VXCustomPOIInfo& place, const GridCluster& cluster,
                                   ClusterGrid& grid, const StyleCollection& style,
                                   std::vector<MapLabel>& labelTexts, const VXViewState& view,
                                   bool view3D) {
  const IconStyle* icon = grid.clusterStyle();
  if (icon == nullptr) {
    return;
  }
  // The count stands on the style's badge plate, so that its digits read over any map, and
  // both sit where the map places' clusters show theirs: the clustered icon is centred on its
  // position, so the offset is from the cluster's position; upright on screen, so turned with
  // the map.
  const ClusterBadgePlate plate = clusterBadgePlateOf(icon);
  const float offsetX = plate.textOffsetX;
  const float offsetY = plate.textOffsetY;
  const double mercatorX =
      cluster.worldX + (offsetX * view.angleCos - offsetY * view.angleSin) / view.scale;
  const double mercatorY =
      cluster.worldY + (offsetX * view.angleSin + offsetY * view.angleCos) / view.scale;
  // A plate without a texture id draws no plate, only the count.
  if (plate.textureId != 0) {
    const float width = plate.width * view.density;
    const float height = plate.height * view.density;
    const bool alphaOnly = icon->texture.format == TextureRecord::kFormatAlpha;
    ShaderLibrary& library = ShaderLibrary::instance();
    if (alphaOnly) {
      library.useProgram(FixedPipelineAlpha);
    }
    drawIconQuad(mercatorX, mercatorY, icon->texture.name, width, height,
                 GLColor{1.0f, 1.0f, 1.0f, 1.0f}, icon->textureCoordinates,
                 {width / 2.0f, height / 2.0f}, view, view3D);
    if (alphaOnly) {
      library.useProgram(FixedPipeline);
    }
  }
  // Counts below 1 are shown as 1.
  std::string text = clusterCountText(static_cast<uint32_t>(std::max(1, cluster.visibleCount())));
  const bool ownBatch = place.auxFlag && place.auxValue1 == kOwnBatchBadgeKind;
  ClusterLayer& clusters = context_.clusterLayer;
  // Digit badges are queued per layer node in device pixels and drawn by clusters.drawBadges under
  // labelProjection_. Otherwise the count becomes a font label in labelTexts, which
  // layOutCountLabels lays out.
  if (clusters.digitBadges()) {
    ClusterLayerNode* node = layerNode(grid);
    if (node == nullptr) {
      return;
    }
    // Device pixels from the view centre, turned back upright.
    const double dx = (mercatorX - view.centerX) * view.scale * view.density;
    const double dy = (mercatorY - view.centerY) * view.scale * view.density;
    const vec2<float> offset{static_cast<float>(dx * view.angleCos + dy * view.angleSin),
                             static_cast<float>(dy * view.angleCos - dx * view.angleSin)};
    // The digit strip is scaled so a glyph fills the icon's digit space. For example, space 26 at
    // density 2 gives 52 / 52 = 1.
    const float scale =
        static_cast<float>(icon->clusterDigitSpace) * view.density / kDigitGlyphHeight;
    node->badges[ownBatch ? ClusterLayerNode::kBadgeKindFiveBadges
                          : ClusterLayerNode::kCustomBadges]
        .addBadge(offset, std::move(text), scale);
    return;
  }
  const std::shared_ptr<const StyleContent> content = style.snapshot();
  const ClusterSettings& settings = content->cluster;
  // Without the cluster settings' font, the count is left out.
  TextureFont* font = findLabelFont(context_.fonts, settings.fontId);
  if (font == nullptr) {
    return;
  }
  const GLColor textColour =
      ownBatch ? settings.foursquareFontColor.value : settings.customPinTextColor.value;
  const GLColor haloColour = ownBatch ? settings.foursquareFontOutlineColor.value
                                      : settings.customPinTextOutlineColor.value;
  const IntBox box = font->measureText(text, 0.0f);
  labelTexts.emplace_back(std::move(text), mercatorX, mercatorY, box, 0, 0, 0, textColour,
                          haloColour, settings.fontId, 0.0f, 0.0f, true, 1);
}

// Builds a single PoiLabelBatch run in the clustered-pass mode over pointers into labelTexts,
// which is not resized afterwards here. Without a current style, nothing is laid out.
void MapLabelPasses::layOutCountLabels(std::vector<MapLabel>& labelTexts, const VXViewState& view,
                                       bool view3D) {
  StyleCollection* style =
      context_.currentStyle != nullptr ? context_.currentStyle->load() : nullptr;
  if (style == nullptr) {
    return;
  }
  const std::shared_ptr<const StyleContent> content = style->snapshot();
  std::vector<MapLabel*> candidates;
  candidates.reserve(labelTexts.size());
  for (MapLabel& label : labelTexts) {
    candidates.push_back(&label);
  }
  PoiLabelBatch batch;
  PoiLabelBatch::Run run;
  run.style = content.get();
  run.detailLevel = style->detailLevel();
  run.camera = &view;
  run.tree = &context_.labelIndex;
  run.fonts = &context_.fonts;
  run.view3D = view3D;
  run.mode = MapLabel::kClusteredPass;
  batch.build(candidates, run);
}

// Finds the node by the grid's address, so only a grid held by one of the layer's nodes matches;
// otherwise null is answered.
ClusterLayerNode* MapLabelPasses::layerNode(const ClusterGrid& grid) {
  for (ClusterLayerNode& node : context_.clusterLayer.layers()) {
    if (&node.grid == &grid) {
      return &node;
    }
  }
  return nullptr;
}

void MapLabelPasses::drawIconQuad(double x, double y, uint32_t texture, float width, float height,
                                  const GLColor& colour, const LabelGeometry::TextureRect& texRect,
                                  vec2<float> anchor, const VXViewState& view, bool view3D) {
  // Quads without a texture, with a non-positive or NaN size, or in an unusable view are skipped
  // before any matrix is pushed.
  if (texture == 0 || !(width > 0.0f) || !(height > 0.0f) || !usableView(view)) {
    return;
  }
  ShaderLibrary& library = ShaderLibrary::instance();
  MatrixStack& matrices = library.matrices();
  // With no array buffer bound, the attribute pointers below address the local corner and
  // coordinate arrays.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnable(GL_BLEND);
  // Top-left, top-right, bottom-right, bottom-left of the image.
  const float coordinates[8] = {texRect[0], texRect[2], texRect[1], texRect[2],
                                texRect[1], texRect[3], texRect[0], texRect[3]};
  float corners[8];
  matrices.matrixMode(kMatrixModelView);
  // Animations: an arriving icon is placed on the screen, where its lift is measured.
  const bool onScreen = view3D || placeAnimation_ != nullptr;
  if (placeAnimation_ != nullptr) {
    // An animation with a non-positive or non-finite scale, or a non-finite vertical factor, draws
    // nothing.
    if (!(placeAnimation_->scale > 0.0f) || !std::isfinite(placeAnimation_->scale) ||
        !std::isfinite(placeAnimation_->verticalFactor)) {
      return;
    }
    width *= placeAnimation_->scale;
    height *= placeAnimation_->scale;
    anchor = {anchor.x * placeAnimation_->scale, anchor.y * placeAnimation_->scale};
  }
  // The corners are device pixels about the anchor. For example, a 32 by 32 icon anchored at (16,
  // 32) spans -16..16 across and -32..0 down, so it stands above its position.
  if (!onScreen) {
    // In the map plane, scaled back to device pixels and turned to stay upright; y grows
    // downwards as in the image.
    const float left = -anchor.x;
    const float top = -anchor.y;
    const float right = width - anchor.x;
    const float bottom = height - anchor.y;
    const float flat[8] = {left, top, right, top, right, bottom, left, bottom};
    std::copy(std::begin(flat), std::end(flat), std::begin(corners));
    matrices.push();
    matrices.translate(static_cast<float>(x - view.centerX), static_cast<float>(y - view.centerY),
                       0.0f);
    // This undoes the density*scale that pushPlaceIconState applied, so the corners stay in device
    // pixels at any zoom.
    const float pixels = 1.0f / (view.density * view.scale);
    matrices.scale(pixels, pixels, 1.0f);
    matrices.rotateZ(view.angle);
  } else {
    Frustum frustum;
    frustum.modelView = matrices.top(kMatrixModelView);
    frustum.projection = matrices.top(kMatrixProjection);
    frustum.extractPlanes();
    const float object[3] = {static_cast<float>(x - view.centerX),
                             static_cast<float>(y - view.centerY), 0.0f};
    const int viewport[4] = {view.viewportX, view.viewportY, view.viewportWidth,
                             view.viewportHeight};
    float window[3] = {0.0f, 0.0f, 0.0f};
    // Points outside the frustum, or that fail to project, are dropped before any matrix is
    // pushed.
    if (frustum.containsPoint(object[0], object[1], object[2]) == 0 ||
        !projectToScreen(object, frustum.modelView.data(), frustum.projection.data(), viewport,
                         window)) {
      return;
    }
    // Window pixels from the viewport's lower left, y upwards: the anchor's image row lies
    // below the image's top.
    const float wx = window[0] - static_cast<float>(view.viewportX);
    float wy = window[1] - static_cast<float>(view.viewportY);
    if (placeAnimation_ != nullptr) {
      const auto top = static_cast<float>(view.viewportHeight);
      // The distance from the viewport's top is scaled by the factor. For example, height 1000, wy
      // 600 and factor 0.5 give 1000 - 400 * 0.5 = 800.
      wy = top - (top - wy) * placeAnimation_->verticalFactor;
    }
    const float left = wx - anchor.x;
    // Window y grows upwards, so the top edge lies anchor.y above the projected point and the
    // bottom edge lies height below the top.
    const float top = wy + anchor.y;
    const float right = left + width;
    const float bottom = top - height;
    const float upright[8] = {left, top, right, top, right, bottom, left, bottom};
    std::copy(std::begin(upright), std::end(upright), std::begin(corners));
    const auto viewportHeight = static_cast<float>(view.viewportHeight);
    matrices.matrixMode(kMatrixProjection);
    matrices.push();
    matrices.loadIdentity();
    // The orthographic projection maps the corners straight to viewport pixels.
    matrices.ortho(0.0f, static_cast<float>(view.viewportWidth), 0.0f, viewportHeight, -1.0f, 1.0f);
    matrices.matrixMode(kMatrixModelView);
    matrices.push();
    matrices.loadIdentity();
  }
  library.setClientState(kClientPositionArray, 1);
  library.setClientState(kClientTexCoordArray, 1);
  library.setClientState(kClientColorArray, 0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
  library.setColor(colour.r, colour.g, colour.b, colour.a);
  glBindTexture(GL_TEXTURE_2D, texture);
  library.prepareDraw();
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  // The colour is reset to white so later draws are not tinted with this quad's colour.
  library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
  // This pops the model-view matrix either branch pushed; the screen path also restores its pushed
  // projection.
  matrices.pop();
  if (onScreen) {
    matrices.matrixMode(kMatrixProjection);
    matrices.pop();
    matrices.matrixMode(kMatrixModelView);
  }
}
