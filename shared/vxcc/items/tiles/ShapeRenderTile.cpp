/*
 * Binds a shape tile, finds the codes listed at the view's integer zoom whose queues are stale,
 * and hands them to buildGeometry. The tile-level zoom, density and 3D flag move only when that
 * build completes. needsRebuild then allows two levels of zoom drift before applying the road
 * tile's style test to each area queue. drawCode draws every item of a code's queue, and
 * estimatedBytes sums the queues, the rect and the curved labels.
 */
#include "shared/vxcc/items/tiles/ShapeRenderTile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/data/formats/ShapeTile.h"
#include "shared/vxcc/items/tiles/RoadRenderTile.h"
#include "shared/vxcc/items/tiles/TileQueueDraw.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// The fixed part of each tile's memory estimate.
constexpr std::size_t kTileBytes = 424;

}  // namespace

bool ShapeRenderTile::build(std::shared_ptr<const ShapeTile> shapeTile, TileRenderBuilder& builder,
                            const VXViewState& view) {
  if (shapeTile == nullptr) {
    // Without a tile nothing is bound, and the build reports incomplete.
    return false;
  }
  const int zoom = saturatingTruncate(view.zoom);
  StyleCollection* style = builder.style();
  const std::shared_ptr<const StyleContent> content =
      style != nullptr ? style->snapshot() : nullptr;
  std::set<uint16_t> stale;
  {
    // Binding and the stale scan run under tileLock, which is released before buildGeometry
    // because that takes the same non-recursive mutex itself.
    std::lock_guard guard(tileLock);
    tile = shapeTile;
    tileVersion = shapeTile->version;
    originX = shapeTile->box.x0;
    originY = shapeTile->box.y0;
    // Without content, or at a zoom outside the listed range, no code is stale and the build
    // counts as complete.
    if (content != nullptr && zoom >= 0 && zoom < StyleContent::kZoomCount) {
      const bool threeD = builder.view3D.load();
      for (const int32_t listed : content->shapeCodes[static_cast<std::size_t>(zoom)]) {
        const auto code = static_cast<uint16_t>(listed);
        // Codes listed by the style but absent from this tile are skipped; present ones get a
        // queue created if missing.
        if (shapeTile->featureIndex.count(code) == 0) {
          continue;
        }
        const RenderQueue& queue = areaQueues.findOrInsert(code);
        if (RoadRenderTile::queueIsStale(queue, zoom, threeD, view.density)) {
          stale.insert(code);
        }
      }
    }
  }
  // With no stale codes there is nothing to build, and the tile counts as complete.
  const bool complete = stale.empty() || buildGeometry(builder, stale, *shapeTile, view);

  std::lock_guard guard(tileLock);
  // An incomplete build leaves the tile-level state as it was, so needsRebuild keeps asking for
  // another build.
  if (complete) {
    styleZoom = zoom;
    // This keeps the highest zoom ever completed.
    maxStyleZoom = std::max(maxStyleZoom, zoom);
    screenDensity = view.density;
    view3D = builder.view3D.load();
  }
  // The box is inclusive and widened to 64 bits: x0 = 0 and x1 = 255 give a width of 256.
  const auto width = static_cast<float>(static_cast<int64_t>(shapeTile->box.x1) - shapeTile->box.x0 + 1);
  const auto height = static_cast<float>(static_cast<int64_t>(shapeTile->box.y1) - shapeTile->box.y0 + 1);
  // The four corners as x, y pairs, relative to the tile origin.
  tileRect = {0.0f, 0.0f, width, 0.0f, width, height, 0.0f, height};
  return complete;
}

bool ShapeRenderTile::needsRebuild(const VXViewState& view, bool threeD) {
  const int zoom = saturatingTruncate(view.zoom);
  std::lock_guard guard(tileLock);
  // The tile-level checks come first; any change of density or 3D rebuilds.
  if (!styleZoomServes(styleZoom, zoom) || screenDensity != view.density || view3D != threeD) {
    return true;
  }
  for (const auto& [code, queue] : areaQueues.queues()) {
    if (RoadRenderTile::queueStyleIsStale(*queue, zoom)) {
      return true;
    }
  }
  return false;
}

bool ShapeRenderTile::styleZoomServes(int32_t styleZoom, int zoom) {
  // Built at 12, the tile serves zooms 10 to 14; -1 means never built.
  return styleZoom != -1 && std::abs(static_cast<int64_t>(styleZoom) - zoom) <= 2;
}

int ShapeRenderTile::drawCode(const VXViewState& view, uint16_t code, bool threeD) {
  RenderQueue* queue = areaQueues.find(code);
  if (queue == nullptr) {
    // A code with no area queue draws nothing.
    return 0;
  }
  // Shape queues draw back and front items in one call, with no terrain.
  return drawTileQueue(*queue, kTileAllItems, originX, originY, view, threeD, nullptr, false);
}

std::size_t ShapeRenderTile::estimatedBytes() {
  // Labels are counted under labelLock after tileLock is released, with strings and vectors
  // measured by capacity.
  std::size_t bytes = kTileBytes;
  {
    std::lock_guard guard(tileLock);
    bytes += areaQueues.memoryUsage() + tileRect.capacity() * sizeof(float);
  }
  std::lock_guard guard(labelLock);
  for (const auto& [code, list] : curvedTextLists) {
    for (const auto& label : list) {
      bytes += sizeof(CurvedText) + label->name.capacity() +
               label->pathPoints.capacity() * sizeof(vec2<int32_t>) +
               label->pathDistances.capacity() * sizeof(uint32_t);
    }
  }
  return bytes;
}
