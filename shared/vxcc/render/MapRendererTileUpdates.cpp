// The renderer's side of a tile selection pass: which render tiles are built, from which
// data tiles, and which marks tell the next pass they are current.

#include <cmath>
#include <unordered_set>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/POITile.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/data/formats/ShapeTile.h"
#include "shared/vxcc/data/access/TileIndexTree.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// The data of a missing tile is downloaded for the map's own drawing.
constexpr uint8_t kRendererComponent = 1;
// Below this zoom, place tiles are decoded with the alternative ranking option. At this zoom or
// above, place tiles are decoded without any option.
constexpr float kPositionsOnlyMaxZoom = 6.0f;
// Road tiles are read at kFineRoadDetail from this zoom up and at kRoadDetail below it. For
// example, zoom 18.9 asks for detail 2 and zoom 19.0 asks for detail 3.
constexpr float kFineRoadDetailZoom = 19.0f;
constexpr uint32_t kFineRoadDetail = 3;
constexpr uint32_t kRoadDetail = 2;

// Cache key of a render tile key: tile id << 3 | version slot.
uint32_t cacheKeyOf(uint32_t key) {
  return key >> 2;
}

// Reads the tile's styleZoom under the tile's own lock, as the other reads of tile fields in this
// file do. A value of -1 keeps onTileUpdated from marking the tile as current.
int32_t styleZoomOf(RoadRenderTile& tile) {
  std::lock_guard guard(tile.tileLock);
  return tile.styleZoom;
}

}  // namespace

// Refreshes the overlay layers for the selected keys: the route layer (with the effective 3D
// switch), the drive hull, the heat map and then the traffic incident tile. The incident tile is
// fed the road tiles that visibleRoadTiles finds among the keys.
void MapRenderer::onLayersUpdate(const std::vector<uint32_t>& keys, const VXViewState& view) {
  const bool threeD = effective3D_.load(std::memory_order_relaxed);
  routeLayer_.update(view, threeD);
  driveHull_.updateDriveHull(*tileRenderBuilder_, view);
  driveHull_.updateHeatMap(view);
  if (trafficRenderer_->buildIncidentTile(visibleRoadTiles(keys), view)) {
    // Rebuilt flow lines are new to show: the tile builds that follow are not cut short.
    abortTileUpdate_.store(false, std::memory_order_relaxed);
  }
}

// Pairs each cached road render tile named by a road-component key in slot 0 with the road data it
// holds. Keys whose render tile is not cached are skipped. The list is empty while traffic flows
// are hidden, so no lookup is done then.
std::vector<TrafficRenderer::VisibleRoadTile> MapRenderer::visibleRoadTiles(
    const std::vector<uint32_t>& keys) {
  std::vector<TrafficRenderer::VisibleRoadTile> visible;
  if (!trafficRenderer_->flowsShown()) {
    return visible;
  }
  // Flow lines are drawn for the current map version only.
  constexpr uint32_t kCurrentSlot = 0;
  for (const uint32_t key : keys) {
    if (BuiltTileMarks::component(key) != BuiltTileMarks::kRoadComponent ||
        BuiltTileMarks::slot(key) != kCurrentSlot) {
      continue;
    }
    std::shared_ptr<RoadRenderTile> tile = roadTiles_.get(cacheKeyOf(key), false);
    if (tile == nullptr) {
      continue;
    }
    // The data pointer is copied under the tile's lock, so the pair holds the data that was
    // current at the time of the copy.
    std::shared_ptr<const RoadTile> roadTile;
    {
      std::lock_guard guard(tile->tileLock);
      roadTile = tile->tile;
    }
    visible.push_back({std::move(tile), std::move(roadTile)});
  }
  return visible;
}

// Builds or restyles the render tiles named by the keys and marks the current ones in the
// on-screen or off-screen marks. It returns 1 when nothing was missing or built and the pass is
// done, and 0 otherwise. When it returns 0, the redraw flags have been raised so the caller
// selects again.
int MapRenderer::onTileUpdated(const std::vector<uint32_t>& keys, const VXViewState& view,
                               int offScreen) {
  // Off-screen passes never touch the settled record. An on-screen pass always clears the record
  // and stores the view's first area, zoom, density and 3D switch only when the pass settled.
  // tilesSettledFor compares against that record.
  const auto settle = [&](bool settled) {
    if (offScreen == 1) {
      return;
    }
    std::lock_guard guard(settledTilesMutex_);
    settledTiles_.reset();
    if (settled) {
      settledTiles_ = SettledTiles{view.visibleAreas[0], view.zoom, view.density, view.view3D};
    }
  };
  // With no keys, the view is already served: it counts as settled, and an off-screen image may go
  // ahead.
  if (keys.empty()) {
    if (offScreen == 1) {
      offscreenTilesReady_.store(true, std::memory_order_relaxed);
    }
    settle(true);
    return 1;
  }
  // The flag is cleared at the start of each pass and checked before each key. If it is set again
  // while the loop runs, the rest of the keys are left unbuilt and the pass is not recorded as
  // settled.
  abortTileUpdate_.store(false, std::memory_order_relaxed);
  const int zoomNow = saturatingTruncate(view.zoom);
  const float working = workingZoom_.load(std::memory_order_relaxed);
  // On screen, the working zoom takes precedence unless it is NaN. For example, a view at 14.7
  // with a working zoom of 15.2 gives 14 against 15, so every build in this pass leaves its key
  // unmarked and the next pass asks for it again.
  const int zoomRef = offScreen == 1 || std::isnan(working) ? zoomNow : saturatingTruncate(working);
  BuiltTileMarks& marks = offScreen == 1 ? offScreenMarks_ : onScreenMarks_;
  const auto mark = [&](uint32_t key) {
    if (zoomRef == zoomNow) {
      marks.set(key);
    }
  };
  // With terrain or 3D in effect, road and shape tiles are asked whether they must rebuild for it
  // as well.
  const bool restyle = terrainActive_.load(std::memory_order_relaxed) ||
                       effective3D_.load(std::memory_order_relaxed);
  TileRenderBuilder& builder = *tileRenderBuilder_;
  bool incomplete = false;
  bool built = false;
  bool aborted = false;

  for (const uint32_t key : keys) {
    if (abortTileUpdate_.load(std::memory_order_relaxed)) {
      aborted = true;
      break;
    }
    const uint32_t slot = BuiltTileMarks::slot(key);
    const uint32_t tileId = BuiltTileMarks::tileId(key);
    const uint32_t cacheKey = cacheKeyOf(key);
    switch (BuiltTileMarks::component(key)) {
      case BuiltTileMarks::kPoiComponent: {
        auto renderTile = poiTiles_.get(cacheKey);
        const bool created = renderTile == nullptr;
        // A cached tile that needs no restyle is only marked. It is not counted as built, so it
        // does not keep the pass unsettled.
        if (!created && !renderTile->needsRestyle(view)) {
          mark(key);
          continue;
        }
        const uint32_t options =
            view.zoom < kPositionsOnlyMaxZoom ? POITileDecodeOptions::kAlternativeRanking : 0;
        std::shared_ptr<POITile> data =
            mapAccess_ != nullptr
                ? mapAccess_->getPOITile(slot, tileId, kRendererComponent, options)
                : nullptr;
        // Missing data leaves the key unmarked and the pass incomplete, which makes the next pass
        // request the tile again.
        if (data == nullptr) {
          incomplete = true;
          continue;
        }
        // A new tile enters the cache only after its fields are set and it has been built, so a
        // failed read never leaves an empty tile in the cache.
        if (created) {
          renderTile = std::make_shared<POIRenderTile>();
        }
        {
          std::lock_guard guard(renderTile->lock);
          renderTile->tile = data;
          renderTile->tileId = static_cast<int32_t>(tileId);
        }
        renderTile->build(*data, builder, view);
        built = true;
        mark(key);
        if (created) {
          poiTiles_.put(cacheKey, renderTile);
        }
        break;
      }
      case BuiltTileMarks::kRoadComponent: {
        const uint32_t detail = view.zoom >= kFineRoadDetailZoom ? kFineRoadDetail : kRoadDetail;
        auto renderTile = roadTiles_.get(cacheKey);
        const bool created = renderTile == nullptr;
        // An unchanged road tile is marked only once it has a style zoom. With a style zoom of -1,
        // it is skipped unmarked.
        if (!created && !renderTile->needsRebuild(view, restyle)) {
          const int32_t styleZoom = styleZoomOf(*renderTile);
          if (styleZoom != -1) {
            mark(key);
            engineLog(EngineLogModule::MapRenderer,
                      "updatedTile.set() - ptile exists, for tileId = %d, zoom = %d \n",
                      static_cast<int>(tileId), static_cast<int>(styleZoom));
          }
          continue;
        }
        std::shared_ptr<RoadTile> data =
            mapAccess_ != nullptr
                ? mapAccess_->getRoadTile(slot, tileId, kRendererComponent, detail)
                : nullptr;
        if (data == nullptr) {
          incomplete = true;
          continue;
        }
        if (created) {
          renderTile = std::make_shared<RoadRenderTile>();
          renderTile->tileId = static_cast<int32_t>(tileId);
        }
        // The build's own result decides whether this counts as built. A rebuild that changed
        // nothing leaves `built` as it was.
        built = renderTile->build(slot, data, builder, view) || built;
        const int32_t styleZoom = styleZoomOf(*renderTile);
        if (styleZoom != -1) {
          mark(key);
          engineLog(EngineLogModule::MapRenderer,
                    "updatedTile.set() - !ptile, for tileId = %d, zoom = %d \n",
                    static_cast<int>(tileId), static_cast<int>(styleZoom));
        }
        renderTile->forgetMemoryUsage();
        if (created) {
          roadTiles_.put(cacheKey, renderTile);
        }
        break;
      }
      case BuiltTileMarks::kShapeComponent: {
        // During a large zoom animation, shape keys are neither built, marked nor counted as
        // missing.
        if (largeZoomAnimation_.load(std::memory_order_relaxed)) {
          continue;
        }
        auto renderTile = shapeTiles_.get(cacheKey);
        const bool created = renderTile == nullptr;
        if (!created && !renderTile->needsRebuild(view, restyle)) {
          mark(key);
          continue;
        }
        std::shared_ptr<ShapeTile> data =
            mapAccess_ != nullptr ? mapAccess_->getShapeTile(slot, tileId, kRendererComponent)
                                  : nullptr;
        if (data == nullptr) {
          incomplete = true;
          continue;
        }
        if (created) {
          renderTile = std::make_shared<ShapeRenderTile>();
        }
        built = renderTile->build(data, builder, view) || built;
        mark(key);
        if (created) {
          shapeTiles_.put(cacheKey, renderTile);
        }
        break;
      }
      default:
        break;
    }
  }

  // The pass is settled only if it ran to the end with nothing missing and nothing newly built. A
  // pass that built tiles settles on a later pass that finds them current.
  settle(!aborted && !incomplete && !built);
  // With keepRedrawing set, even a finished pass raises the redraw flags.
  if (!incomplete && !built && !keepRedrawing_.load(std::memory_order_relaxed)) {
    // An image waiting for these tiles has them all.
    if (offScreen == 1) {
      offscreenTilesReady_.store(true, std::memory_order_relaxed);
    }
    return 1;
  }
  VXRedrawFlags::instance().raise();
  // An off-screen pass that found everything current still reports success here, after the redraw
  // request, so the waiting image proceeds.
  if (offScreen == 1 && !incomplete && !built) {
    offscreenTilesReady_.store(true, std::memory_order_relaxed);
    return 1;
  }
  return 0;
}

// Exact match against the last settled record. Any change in the first area's edges, the zoom, the
// density or the 3D switch reads as unsettled, and so does a record cleared by an unsettled or
// aborted pass.
bool MapRenderer::tilesSettledFor(const VXViewState& view) {
  std::lock_guard guard(settledTilesMutex_);
  if (!settledTiles_.has_value()) {
    return false;
  }
  const MercatorBox& area = settledTiles_->area;
  const MercatorBox& viewArea = view.visibleAreas[0];
  return area.minX == viewArea.minX && area.minY == viewArea.minY && area.maxX == viewArea.maxX &&
         area.maxY == viewArea.maxY && settledTiles_->zoom == view.zoom &&
         settledTiles_->density == view.density && settledTiles_->view3D == view.view3D;
}

// Drops cached road, shape and place render tiles whose keys are not among those the slot-0 index
// trees list for the live view's first area. Each tree is queried at the level the current style
// gives for that component at the view's zoom. Nothing happens without map access or a view state.
void MapRenderer::refreshRenderTiles() {
  if (mapAccess_ == nullptr || viewState_ == nullptr) {
    return;
  }
  const VXViewState view = liveView();
  const MercatorBox& area = view.visibleAreas[0];
  const TileBox box{area.minX, area.minY, area.maxX, area.maxY};
  const VisibleTiles::QueryLevels levels = VisibleTiles::queryLevels(
      view.zoom, currentStyle_ != nullptr ? currentStyle_->load() : nullptr);
  constexpr uint32_t kSlot = 0;
  // Turns each tile id the tree returns into a key of the form id << 3 | slot. The resulting set
  // is looked up once for each cached key.
  const auto keysOf = [&](const TileIndexTree& tree, int32_t level) {
    std::vector<uint32_t> ids;
    tree.queryMode1(box, level, ids);
    std::unordered_set<uint32_t> keys;
    keys.max_load_factor(1.0f);
    for (const uint32_t id : ids) {
      keys.insert(id << 3 | kSlot);
    }
    return keys;
  };
  const auto roads = keysOf(mapAccess_->getRoadsTree(kSlot), levels.roads);
  for (const uint32_t key : roadTiles_.keys()) {
    if (roads.count(key) == 0) {
      roadTiles_.erase(key);
    }
  }
  const auto shapes = keysOf(mapAccess_->getShapesTree(kSlot), levels.shapes);
  for (const uint32_t key : shapeTiles_.keys()) {
    if (shapes.count(key) == 0) {
      shapeTiles_.erase(key);
    }
  }
  const auto places = keysOf(mapAccess_->getPoisTree(kSlot), levels.places);
  for (const uint32_t key : poiTiles_.keys()) {
    if (places.count(key) == 0) {
      poiTiles_.erase(key);
    }
  }
}
