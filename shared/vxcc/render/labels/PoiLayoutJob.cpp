// The POI layout job: which places of the view show their icons, which of them merge into
// clusters, where the icons go and which names are laid out beside them. The frame posts it
// to the renderer's job thread with the stable pass (1) and the clustered pass (0).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/base/geometry/RotatedRectBounds.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/items/labels/LabelFonts.h"
#include "shared/vxcc/items/labels/TextLabel.h"
#include "shared/vxcc/items/tiles/PlaceIconStyle.h"
#include "shared/vxcc/overlays/clusters/ClusterLayer.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/render/frame/FrameSetupGeometry.h"
#include "shared/vxcc/render/labels/MapLabelPasses.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"

namespace {

// At most this many names of the tiles take part in one run.
constexpr std::size_t kMaxCandidates = 800;
// Pop-up names attempted per run.
constexpr int kMaxPopupAttempts = 51;
// The room a cluster holding a custom place keeps free before any name is placed.
constexpr float kCustomClusterBoxPoints = 36.0f;
// The clustered area reaches a quarter past the view's corners.
constexpr double kCornerSpread = 1.25;
// Two names of one place: anchors this close.
constexpr double kSameAnchor = 1e-6;
// The view area whose places are laid out.
constexpr std::size_t kPlaceArea = 5;
// The kind given to a candidate that the clustered pass lays out as a name of its own, outside any
// cluster.
constexpr int32_t kStandaloneKind = 2;

// Never clustering candidates, and the only codes laid out in 3D.
constexpr std::array<int32_t, 16> kUnclusteredCodes{69,  82,  120, 193, 197, 211, 223, 313,
                                                    382, 383, 393, 413, 415, 416, 417, 418};
// Codes dropped from both passes when renderHouseNumbers is set and false, and laid out as names
// even while clustering is on; both are also in kUnclusteredCodes.
constexpr std::array<int32_t, 2> kHouseNumberCodes{313, 393};

bool contains(std::span<const int32_t> codes, int32_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Only these codes may index the per-code tables, which are all sized
// PoiLabelBatch::kCategoryCodes; negative codes fail as well.
bool validCode(int32_t code) {
  return code >= 0 && code < PoiLabelBatch::kCategoryCodes;
}

// One axis of a box grown about its centre by `factor`, in whole units.
void scaleAxis(int32_t& low, int32_t& high, float factor) {
  // The span is counted inclusively and in 64 bits, so high + 1 cannot wrap. For example, low 10,
  // high 19 and factor 1.5 give n 10, centre 15 and m 15; m / 2 truncates to 7, so the axis
  // becomes 8..22.
  const int64_t n = static_cast<int64_t>(high) + 1 - low;
  const int64_t c = low + n / 2;
  const auto m = static_cast<int64_t>(static_cast<double>(n) * factor);
  low = static_cast<int32_t>(std::clamp<int64_t>(c - m / 2, INT32_MIN, INT32_MAX));
  high = static_cast<int32_t>(std::clamp<int64_t>(c + m / 2, INT32_MIN, INT32_MAX));
}

// The stable pass sorts on this key, highest first.
int64_t sortKey(const MapLabel& label) {
  return static_cast<int64_t>(label.priorityOffset) + label.priority;
}

// Whether (x, y) lies inside the quadrilateral or on an edge: the cross products of the
// edges with the point share one sign, zero counting as positive.
bool insideQuadrilateral(const ViewQuadrilateral& quad, float x, float y) {
  // The first edge sets the sign the other edges must match, so either winding order of the
  // corners passes.
  bool previous = false;
  for (std::size_t i = 0; i < quad.size(); ++i) {
    const vec2<float>& a = quad[i];
    const vec2<float>& b = quad[(i + 1) % quad.size()];
    const bool sign = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) >= 0.0f;
    if (i > 0 && sign != previous) {
      return false;
    }
    previous = sign;
  }
  return true;
}

// Each axis is checked on its own against kSameAnchor, so this is a square test, not a distance
// test.
bool sameAnchor(const MapLabel& a, const MapLabel& b) {
  return std::abs(a.anchorX - b.anchorX) <= kSameAnchor &&
         std::abs(a.anchorY - b.anchorY) <= kSameAnchor;
}

// Whether two runs placed names at the same anchors, in whatever order.
bool sameAnchors(const std::vector<MapLabel>& a, const std::vector<MapLabel>& b) {
  // Anchors are compared as sorted lists of PoiLabelBatch::anchorKey values, so duplicates count
  // and the match is as exact as that key, not kSameAnchor.
  if (a.size() != b.size()) {
    return false;
  }
  const auto keys = [](const std::vector<MapLabel>& labels) {
    std::vector<uint64_t> sorted;
    sorted.reserve(labels.size());
    for (const MapLabel& label : labels) {
      sorted.push_back(PoiLabelBatch::anchorKey(label.anchorX, label.anchorY));
    }
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  };
  return keys(a) == keys(b);
}

}  // namespace

// Runs one pass of the job. It empties the tables, reads the style once, locks the cluster layer
// for the whole run, locks the tiles it can, collects names, then hands off to the clustered or
// the stable branch.
void MapLabelPasses::layoutLabels(int pass) {
  layoutIncomplete_ = false;
  PoiLayoutTables& tables = poiTables_;
  tables.clear();
  // Without a style the run ends with the tables empty and no candidate count recorded.
  StyleCollection* style =
      context_.currentStyle != nullptr ? context_.currentStyle->load() : nullptr;
  if (style == nullptr) {
    return;
  }
  tables.style = style;
  tables.content = style->snapshot();
  const VXViewState& view = frameView_;
  const bool stablePass = pass == MapLabel::kStablePass;

  // The view's place area, grown once by the label-area factor.
  MercatorBox query = view.visibleAreas[kPlaceArea];
  // A factor of exactly 1 leaves the box untouched.
  if (context_.labelAreaFactor != 1.0f) {
    scaleAxis(query.minX, query.maxX, context_.labelAreaFactor);
    scaleAxis(query.minY, query.maxY, context_.labelAreaFactor);
  }

  ClusterLayer& clusters = context_.clusterLayer;
  // The guard is released when the function returns, after the closing tables.clear(), so grids
  // and tiles are never seen unlocked mid-run.
  std::lock_guard clusterLock(clusters.mutex());
  // A 3D frame always reclusters.
  const bool force = clusters.forceReclustering() || frame3D_;
  clusters.syncLayers(force);
  lockVisiblePoiTiles();
  collectPoiCandidates(query, stablePass);

  if (stablePass) {
    // Only the stable pass sorts, and std::sort leaves equal keys in no set order. The clustered
    // pass keeps tile and style order.
    std::sort(tables.candidates.begin(), tables.candidates.end(),
              [](const MapLabel* a, const MapLabel* b) { return sortKey(*a) > sortKey(*b); });
  }
  // The cap applies after sorting, so the stable pass keeps its 800 highest keys. The grid and the
  // icon records were already filled from every queried name, so the cap limits only the names.
  if (tables.candidates.size() > kMaxCandidates) {
    tables.candidates.resize(kMaxCandidates);
  }
  // Slot 1 holds the stable pass's count, slot 0 the clustered pass's.
  poiCandidateCounts_[stablePass ? 1 : 0] = tables.candidates.size();

  if (!stablePass) {
    layoutClusteredPass(query, force);
  } else {
    // Every frame runs one stable pass, so the level it saw last is the previous frame's.
    const int zoomLevel = saturatingTruncate(frameView_.zoom);
    const bool zoomLevelChanged = zoomLevel != stableZoomLevel_;
    stableZoomLevel_ = zoomLevel;
    if (framePopups_) {
      layoutPopupPlaceNames();
    } else {
      layoutStablePlaceNames(zoomLevelChanged);
    }
  }
  // The tiles unlock, then their handles go; the cluster layer unlocks last.
  tables.clear();
}

// Visits the visible place ids from last to first and uses try_to_lock, so the job never waits on
// a tile. A missing or busy tile marks the layout incomplete and unsettled and asks for another
// frame.
void MapLabelPasses::lockVisiblePoiTiles() {
  const std::vector<int32_t>& keys = context_.visiblePlaces.ids;
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
    std::shared_ptr<POIRenderTile> tile = context_.poiTiles.get(static_cast<uint32_t>(*key));
    // Starts empty, so a missing tile falls through to the owns_lock check like a busy one.
    std::unique_lock<std::mutex> lock;
    if (tile != nullptr) {
      lock = std::unique_lock(tile->lock, std::try_to_lock);
    }
    // A tile missing or busy is left out; the next frame lays it out.
    if (!lock.owns_lock()) {
      layoutIncomplete_ = true;
      layoutUnsettled_.store(true);
      VXRedrawFlags::instance().requestRedraw();
      continue;
    }
    // The lock moves into the tables and is held until tables.clear() runs at the end of the pass.
    poiTables_.tiles.push_back(LockedPoiTile{std::move(tile), std::move(lock)});
  }
}

// First marks the codes that any locked tile holds. It then walks the style's code list for the
// current zoom, takes each code once, and queries every tile's tree for it. In the clustered pass
// each name with an icon also goes to the map grid or straight to the icon records.
void MapLabelPasses::collectPoiCandidates(const MercatorBox& query, bool stablePass) {
  PoiLayoutTables& tables = poiTables_;
  const StyleCollection& style = *tables.style;
  const StyleContent& content = *tables.content;
  // Codes outside the tables come only from damaged or hostile tiles: passed over before any
  // table is touched.
  for (const LockedPoiTile& locked : tables.tiles) {
    for (const auto& [code, tree] : locked.tile->labelTrees) {
      if (validCode(code) && tree != nullptr) {
        tables.present[code] = true;
      }
    }
  }
  // The clamp keeps the zoom a valid index into poiCodes.
  const int zoom = std::clamp(saturatingTruncate(frameView_.zoom), 0, StyleContent::kZoomCount - 1);
  // A null flag counts as on.
  const bool houseNumbers =
      context_.renderHouseNumbers == nullptr || context_.renderHouseNumbers->load();
  const bool clustering = context_.clusterLayer.clusteringOn();
  ClusterGrid& mapGrid = context_.clusterLayer.mapPoiLayer().grid;
  const int32_t displayDensity = style.displayDensity();
  for (const int32_t code : content.poiCodes[static_cast<std::size_t>(zoom)]) {
    if (!validCode(code)) {
      continue;
    }
    const auto index = static_cast<std::size_t>(code);
    const bool unclustered = contains(kUnclusteredCodes, code);
    // A code is skipped when no tile holds it, when it is already taken earlier in the list, when
    // the frame is 3D and the code clusters, when it belongs to the other pass, or when it is a
    // house-number code with that flag off.
    if (!tables.present[index] || tables.laidOut[index] || (frame3D_ && !unclustered) ||
        PoiLabelBatch::isStablePassCode(code) != stablePass ||
        (contains(kHouseNumberCodes, code) && !houseNumbers)) {
      continue;
    }
    std::shared_ptr<const VXStyle> record =
        style.findStyle(StyleCollection::StyleMap::Styles, static_cast<uint16_t>(code),
                        static_cast<uint16_t>(zoom));
    // Nothing is marked yet, so a later copy of this code in the list can still try.
    if (record == nullptr) {
      continue;
    }
    tables.laidOut[index] = true;
    tables.codes.push_back(code);
    const std::optional<PlaceIcon> icon = placeIconOf(*record, displayDensity);
    tables.styles[index] = std::move(record);
    if (icon) {
      // The icon height is stored in pixels at the frame's density; codes without an icon keep 0.
      tables.iconValues[index] = placeIconPixels(*icon, frameView_.density);
      tables.icons.emplace(code, *icon);
    }
    for (const LockedPoiTile& locked : tables.tiles) {
      const auto tree = locked.tile->labelTrees.find(static_cast<uint16_t>(code));
      if (tree == locked.tile->labelTrees.end() || tree->second == nullptr) {
        continue;
      }
      tables.scratch.clear();
      tree->second->query(query, tables.scratch);
      // Later steps index the per-code tables with each label's own code, so labels whose code is
      // out of range are dropped here.
      std::erase_if(tables.scratch,
                    [](const MapLabel* label) { return !validCode(label->categoryCode); });
      tables.candidates.insert(tables.candidates.end(), tables.scratch.begin(),
                               tables.scratch.end());
      // The stable pass and icon-less codes give names only, never icon records.
      if (stablePass || !icon) {
        continue;
      }
      for (const MapLabel* label : tables.scratch) {
        const int32_t x = saturatingTruncate(label->anchorX);
        const int32_t y = saturatingTruncate(label->anchorY);
        // Clustering codes wait in the grid, which publishes their records later. Every other code
        // is recorded in place, with the custom flag false.
        if (clustering && !unclustered) {
          mapGrid.addCandidate(x, y, ClusterItem::kMapPlace, 0, code, label->name, 0, 0, 0);
        } else {
          tables.records[index].push_back(
              IconRecord{x, y, static_cast<uint16_t>(code), 0, 0, false});
        }
      }
    }
  }
}

// While the integer zoom stays, last frame's placed names head the list and retainedLaidOut_
// counts them. Candidates at one of their anchor keys are skipped, so each place appears once. The
// names are built first and the icons laid out after them over the same list.
void MapLabelPasses::layoutStablePlaceNames(bool zoomLevelChanged) {
  PoiLayoutTables& tables = poiTables_;
  popupLabels_.clearAll();
  // While the integer zoom stays, the names placed last time come first; a candidate at the
  // anchor of one of them is taken for that name.
  std::vector<MapLabel*>& names = tables.laidOutNames;
  if (!zoomLevelChanged) {
    for (MapLabel& label : retainedLabels_) {
      names.push_back(&label);
      tables.retainedAnchors.insert(PoiLabelBatch::anchorKey(label.anchorX, label.anchorY));
    }
  }
  retainedLaidOut_ = names.size();
  for (MapLabel* label : tables.candidates) {
    if (tables.retainedAnchors.count(PoiLabelBatch::anchorKey(label->anchorX, label->anchorY)) ==
        0) {
      names.push_back(label);
    }
  }
  std::vector<MapLabel> placed;
  PoiLabelBatch::Run run = placeNameRun(MapLabel::kStablePass);
  run.kept = &placed;
  // run.kept collects this build's names as copies, and they become the next frame's retained
  // list.
  poiLabelBatch_.build(names, run);
  POIRenderTile::layoutIcons(iconLayoutContext(), names, tables.icons);
  // The names stand still once a frame places those the frame before placed, no more.
  if (zoomLevelChanged || !sameAnchors(placed, retainedLabels_)) {
    layoutUnsettled_.store(true);
  }
  // Assigned only after the build and the icon layout, since names still points into the old
  // retainedLabels_ until then.
  retainedLabels_ = std::move(placed);
}

// Walks the candidates in stable-pass order. It skips names without an enabled title, names
// anchored outside the view quad, and names whose font size has no font. It projects each
// remaining name and keeps those that fit the view.
void MapLabelPasses::layoutPopupPlaceNames() {
  const VXViewState& view = frameView_;
  int attempts = 0;
  for (const MapLabel* label : poiTables_.candidates) {
    // Style indexes are bounds-checked again here before use.
    const auto code = static_cast<std::size_t>(label->categoryCode);
    const VXStyle* style =
        code < poiTables_.styles.size() ? poiTables_.styles[code].get() : nullptr;
    if (style == nullptr || !style->text.enabled || !style->text.title.enabled ||
        !insideQuadrilateral(context_.frameSetup.viewQuad, static_cast<float>(label->anchorX),
                             static_cast<float>(label->anchorY))) {
      continue;
    }
    const VXTitleStyle& title = style->text.title;
    // A name whose font the renderer lacks is passed over.
    TextureFont* font = fontOfSize(title.font.size);
    if (font == nullptr) {
      continue;
    }
    const int32_t fontId = font->fontId;
    TextLabel text(TextureRecord{}, 0, 0, fontId, label->name, font, title.color.value,
                   title.outlineColor.value, TextLabel::kPlaceName, label->categoryCode, 0);
    popupLabels_.placer().projectLabel(view, label->anchorX, -label->anchorY, text,
                                       label->elevation, true);
    // The range check keeps the int16_t cast of fontId below exact.
    if (popupLabels_.placer().fitsInView(text, view) && fontId >= INT16_MIN &&
        fontId <= INT16_MAX) {
      PopupEntry entry;
      entry.name = label->name;
      entry.textColor = title.color.value;
      entry.haloColor = title.outlineColor.value;
      entry.code = static_cast<int16_t>(label->categoryCode);
      entry.fontIndex = static_cast<int16_t>(fontId);
      popupLabels_.popupEntries.push_back(std::move(entry));
      popupLabels_.popupAnchors.push_back(
          {static_cast<float>(label->anchorX), static_cast<float>(label->anchorY)});
    }
    // Only names that reached projection count, so at most 51 are projected.
    if (++attempts >= kMaxPopupAttempts) {
      break;
    }
  }
}

// Order matters. Clustering publishes the icon records, custom clusters reserve room in the label
// index, and only then are icons and counts laid out. Standalone names come last and place around
// all of them.
void MapLabelPasses::layoutClusteredPass(const MercatorBox& query, bool force) {
  PoiLayoutTables& tables = poiTables_;
  ClusterLayer& clusters = context_.clusterLayer;
  const bool clustering = clusters.clusteringOn();
  const bool poiIcons = context_.showPOIIcons == nullptr || context_.showPOIIcons->load();
  if (clustering) {
    clusterPlaces(query, force);
  }
  if (poiIcons) {
    reserveCustomClusters();
  }
  if (!context_.frameSetup.terrainActive) {
    prepareCurvedLabels();
  }
  // Two position buffers alternate each clustered pass. iconLayoutContext reads the other slot as
  // the previous frame's positions, so only the current slot is cleared.
  currentPositions_ ^= 1;
  placedPositions_[static_cast<std::size_t>(currentPositions_)].clear();
  if (poiIcons) {
    const PlaceIconLayoutContext icons = iconLayoutContext();
    const PoiLabelBatch::Run countRun = placeNameRun(MapLabel::kClusteredPass);
    for (auto code = tables.codes.rbegin(); code != tables.codes.rend(); ++code) {
      const std::vector<IconRecord>& records = tables.records[static_cast<std::size_t>(*code)];
      const auto icon = tables.icons.find(*code);
      if (records.empty() || icon == tables.icons.end()) {
        continue;
      }
      // Counts not drawn from the digit strip come back as names of their own.
      std::vector<MapLabel> counts = POIRenderTile::layoutLabels(icons, records, icon->second);
      if (!counts.empty()) {
        tables.laidOutNames.clear();
        for (MapLabel& count : counts) {
          tables.laidOutNames.push_back(&count);
        }
        poiLabelBatch_.build(tables.laidOutNames, countRun);
      }
    }
  }
  layoutStandaloneNames(clustering);
}

// For each diagonal pair of corners (i, i + 2), the half-diagonal is scaled by 1.25 about its
// middle. For example, corners at x 10 and -10 become 12.5 and -12.5 from the centre. Custom
// places join every layer's grid before it clusters.
void MapLabelPasses::clusterPlaces(const MercatorBox& query, bool force) {
  const VXViewState& view = frameView_;
  const std::array<vec2<double>, 4> around = computeViewCorners(view, frame3D_);
  ClusterGrid::Corners corners;
  // Each diagonal pair pushed apart about its middle.
  for (std::size_t i = 0; i < 2; ++i) {
    const vec2<double>& a = around[i];
    const vec2<double>& b = around[i + 2];
    const double midX = (a.x + b.x) / 2.0;
    const double midY = (a.y + b.y) / 2.0;
    const double halfX = (a.x - b.x) / 2.0 * kCornerSpread;
    const double halfY = (a.y - b.y) / 2.0 * kCornerSpread;
    corners[i] = {view.centerX + midX + halfX, view.centerY + midY + halfY};
    corners[i + 2] = {view.centerX + midX - halfX, view.centerY + midY - halfY};
  }
  const int32_t zoomLevel = saturatingTruncate(view.zoom);
  for (ClusterLayerNode& node : context_.clusterLayer.layers()) {
    if (context_.customPlaces != nullptr) {
      context_.customPlaces->addClusterCandidates(node.grid, query, zoomLevel);
    }
    node.grid.cluster(corners, view.angle, view.scale, view.centerX, view.centerY, force);
    // Only the map's places publish icons here; the annotation pass draws the other layers
    // from their grids.
    node.grid.publish(node.layerId() == 0 ? std::span<std::vector<IconRecord>>(poiTables_.records)
                                          : std::span<std::vector<IconRecord>>());
  }
}

void MapLabelPasses::reserveCustomClusters() {
  const VXViewState& view = frameView_;
  // The square's side is in map units. At scale 2 it is 18 units, so it stays 36 points on screen.
  const float side = kCustomClusterBoxPoints / view.scale;
  for (auto code = poiTables_.codes.rbegin(); code != poiTables_.codes.rend(); ++code) {
    for (const IconRecord& record : poiTables_.records[static_cast<std::size_t>(*code)]) {
      // Records collected from tiles are never custom, so only records a grid published can pass.
      if (!record.custom) {
        continue;
      }
      LabelBox box;
      rotatedRectBounds(box, static_cast<float>(record.x - view.centerX),
                        static_cast<float>(record.y - view.centerY), side, side, view.angleSin,
                        view.angleCos);
      // The record's coordinates become the box's owner fields.
      box.ownerA = static_cast<uint32_t>(record.x);
      box.ownerB = static_cast<uint32_t>(record.y);
      LabelRTree::insert(&context_.labelIndex, box);
    }
  }
}

// Without clustering every candidate is laid out. With clustering, house-number codes always are,
// and other names only when their grid cell is single and no name already kept shares their
// anchor. Custom place positions go with the run.
void MapLabelPasses::layoutStandaloneNames(bool clustering) {
  PoiLayoutTables& tables = poiTables_;
  std::vector<MapLabel*>& names = tables.laidOutNames;
  names.clear();
  const ClusterGrid& mapGrid = context_.clusterLayer.mapPoiLayer().grid;
  for (MapLabel* label : tables.candidates) {
    if (!clustering || contains(kHouseNumberCodes, label->categoryCode)) {
      names.push_back(label);
      continue;
    }
    // A place in a cluster shows the cluster's icon and no name.
    if (!mapGrid.isSingle(saturatingTruncate(label->anchorX), saturatingTruncate(label->anchorY)) ||
        std::any_of(names.begin(), names.end(),
                    [label](const MapLabel* kept) { return sameAnchor(*kept, *label); })) {
      continue;
    }
    label->kind = kStandaloneKind;
    names.push_back(label);
  }
  if (names.empty()) {
    // With no names the custom place positions are never fetched.
    return;
  }
  if (context_.customPlaces != nullptr) {
    context_.customPlaces->customPOIPositionsInBox(frameView_.visibleAreas[0], tables.customPlaces);
  }
  for (const auto& [x, y] : tables.customPlaces) {
    tables.customPositions.push_back({x, y});
  }
  PoiLabelBatch::Run run = placeNameRun(MapLabel::kClusteredPass);
  run.customPlaces = &tables.customPositions;
  poiLabelBatch_.build(names, run);
}

// Holds the settings shared by every name build of a run; callers add kept or customPlaces as
// needed.
PoiLabelBatch::Run MapLabelPasses::placeNameRun(int mode) const {
  PoiLabelBatch::Run run;
  run.style = poiTables_.content.get();
  run.detailLevel = poiTables_.style->detailLevel();
  run.camera = &frameView_;
  run.tree = &context_.labelIndex;
  run.fonts = &context_.fonts;
  run.view3D = frame3D_;
  run.mode = mode;
  run.iconValues = poiTables_.iconValues;
  return run;
}

PlaceIconLayoutContext MapLabelPasses::iconLayoutContext() {
  const StyleContent& content = *poiTables_.content;
  PlaceIconLayoutContext icons;
  icons.view = &frameView_;
  icons.view3D = frame3D_;
  icons.detail = static_cast<int>(poiTables_.style->detailLevel());
  icons.labelIndex = &context_.labelIndex;
  icons.previousPositions = &placedPositions_[static_cast<std::size_t>(currentPositions_ ^ 1)];
  icons.placedPositions = &placedPositions_[static_cast<std::size_t>(currentPositions_)];
  icons.mainIcons = &mainIcons_;
  icons.secondIcons = &secondIcons_;
  ClusterLayerNode& mapLayer = context_.clusterLayer.mapPoiLayer();
  // Kept in a member because the returned context holds the plate's address.
  badgePlate_ = clusterBadgePlateOf(mapLayer.grid.clusterStyle());
  icons.badgePlate = &badgePlate_;
  // With digit badges on, counts are drawn from the badge strip; otherwise the count font and
  // colours are set, and counts come back as names.
  if (context_.clusterLayer.digitBadges()) {
    icons.digitBadges = &mapLayer.badges[ClusterLayerNode::kMapPoiBadges];
  } else {
    icons.countFontId = content.cluster.fontId;
    icons.countFont = findLabelFont(context_.fonts, content.cluster.fontId);
    icons.countTextColour = content.cluster.earTextColor.value;
    icons.countHaloColour = content.cluster.earTextOutlineColor.value;
  }
  return icons;
}
