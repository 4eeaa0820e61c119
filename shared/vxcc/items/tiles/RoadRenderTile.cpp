/*
 * Decides when a road tile or one of its per-code queues must be rebuilt, fades codes in and out
 * around their listed zooms, draws one group's queue for a pass, and estimates memory.
 * queueIsStale runs four checks in order: a build zoom within two levels, queueStyleIsStale's
 * texture and zoom-range tests, a 3D mismatch only where items exist, then density or a pending
 * request. needsRebuild applies the tile-wide checks first, then the style test over the line and
 * attribute queues. Draws and memory counts take tileLock; the memory figure is cached until
 * forgetMemoryUsage zeroes it.
 */
#include "shared/vxcc/items/tiles/RoadRenderTile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/items/tiles/TileQueueDraw.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// Zoom levels 0 to 18: bits beyond them count as unset, and feature property entries are clamped
// into them.
constexpr int kZoomLevels = 19;
// The fixed part of each tile's memory estimate, before its queues and rect are added.
constexpr std::size_t kTileBytes = 424;

int integerZoom(float zoom) {
  // Drops the fraction, so 14.7 gives 14.
  return saturatingTruncate(zoom);
}

bool zoomBit(uint32_t bits, int zoom) {
  // An out-of-range zoom reads as unset, so the shift stays within bit 18.
  return zoom >= 0 && zoom < kZoomLevels && (bits & (1u << zoom)) != 0;
}

bool holdsItems(const RenderQueue& queue) {
  // Items count whether they are already in effect or still waiting in either pending list.
  return queue.hasItemsInEffect() || !queue.pendingBackItems.empty() ||
         !queue.pendingFrontItems.empty();
}

}  // namespace

bool RoadRenderTile::queueStyleIsStale(const RenderQueue& queue, int zoom) {
  if (queue.featureProperties != nullptr) {
    // The clamp keeps the lookup in the table: zoom 25 reads entry 18 and zoom -1 reads entry 0.
    const auto entry = static_cast<std::size_t>(std::clamp(zoom, 0, kZoomLevels - 1));
    // A nonzero variant must agree with the entry's texture flag; otherwise the queue was built
    // for the other kind.
    if ((queue.variant != 0) != (*queue.featureProperties)[entry].texture) {
      return true;
    }
  }
  // A range of 0 to 0 means no limit; with a range of 10 to 12, zoom 13 is stale.
  const bool anyZoom = queue.zoomRangeMin == 0 && queue.zoomRangeMax == 0;
  return !anyZoom && (zoom < queue.zoomRangeMin || zoom > queue.zoomRangeMax);
}

bool RoadRenderTile::queueIsStale(const RenderQueue& queue, int zoom, bool builder3D,
                                  float density) {
  // A styleZoom of -1 means the queue was never built. Built at 12, the queue is stale at view
  // zoom 15 but not at 14.
  if (queue.styleZoom == -1 || std::abs(static_cast<int64_t>(queue.styleZoom) - zoom) >= 3) {
    return true;
  }
  if (queueStyleIsStale(queue, zoom)) {
    return true;
  }
  // A changed 3D flag forces a rebuild only when the queue has something to draw.
  if (builder3D != (queue.view3D != 0) && holdsItems(queue)) {
    return true;
  }
  // Density is compared exactly, so any change in screen density rebuilds.
  return queue.buildValue != density || queue.rebuildRequested != 0;
}

bool RoadRenderTile::needsRebuild(const VXViewState& view, bool threeD) {
  const int zoom = integerZoom(view.zoom);
  std::lock_guard guard(tileLock);
  // This is the same two-level window as queueIsStale, but at the tile level any change of density
  // or 3D counts, with no exception for empty queues.
  if (styleZoom == -1 || std::abs(static_cast<int64_t>(styleZoom) - zoom) > 2 ||
      screenDensity != view.density || view3D != threeD) {
    return true;
  }
  // Only the line and attribute queues are checked for style staleness here.
  for (const LayerQueueMap* map : {&lineQueues, &attributeQueues}) {
    for (const auto& [code, queue] : map->queues()) {
      if (queueStyleIsStale(*queue, zoom)) {
        return true;
      }
    }
  }
  return false;
}

float RoadRenderTile::zoomFade(uint32_t zoomBits, float m) {
  // A NaN or infinite zoom gives no fade.
  if (!std::isfinite(m)) {
    return 0.0f;
  }
  // Fading in: with bits unset for zoom 11, m = 10.7 gives up = 11, o = 11 and t = 10.5, so the
  // result is 0.2 / 0.5 = 0.4. The value rises from 0 at 10.5 to 1 at 11. This branch is taken
  // only below zoom 17.
  const int up = saturatingTruncate(std::ceil(m));
  if (m + 1.0f < static_cast<float>(kZoomLevels - 1) && !zoomBit(zoomBits, up)) {
    const auto o = static_cast<float>(up);
    const float t = o - 0.5f;
    return m < t ? 0.0f : (m - t) / (o - t);
  }
  // Fading out: with bits unset for zoom 9, m = 10.2 gives o = 10 and t = 10.5, so the result is 1
  // - 0.2 / 0.5 = 0.6. It falls to 0 at 10.5.
  const int before = saturatingTruncate(std::floor(m - 1.0f));
  if (m > 0.0f && !zoomBit(zoomBits, before)) {
    const float o = std::floor(m);
    const float t = o + 0.5f;
    return m > t ? 0.0f : 1.0f - (m - o) / (t - o);
  }
  // Both neighbouring zooms are listed, so nothing fades.
  return 0.0f;
}

int RoadRenderTile::drawLayerGroup(LayerQueueMap& map, int pass, const VXViewState& view,
                                   uint16_t code, bool threeD, const void* terrain) {
  // Builds insert into the maps and set the origin under tileLock, and memory counts read the
  // arrays and lists the draw's commit swaps: the lock is held through the draw, which only
  // tries the queue's own lock, the order builders take the two in.
  std::lock_guard guard(tileLock);
  RenderQueue* queue = map.find(code);
  if (queue == nullptr) {
    // A code with no queue in this group draws nothing.
    return 0;
  }
  // Pass 0 draws back items; any other pass value draws front items.
  return drawTileQueue(*queue, pass == 0 ? kTileBackItems : kTileFrontItems, originX, originY, view,
                       threeD, terrain, true);
}

int RoadRenderTile::drawGroup4Pass0(const VXViewState& view, uint16_t code, bool threeD,
                                    const void* terrain) {
  // With terrain given, pass 0 of this group draws nothing; otherwise no terrain is passed on.
  return terrain != nullptr ? 0 : drawLayerGroup(upperQueues, 0, view, code, threeD, nullptr);
}

int RoadRenderTile::drawGroup5Pass0(const VXViewState& view, uint16_t code, bool threeD,
                                    const void* terrain) {
  return terrain != nullptr ? 0 : drawLayerGroup(lowerQueues, 0, view, code, threeD, nullptr);
}

std::size_t RoadRenderTile::memoryUsage() {
  // Zero means the estimate has not been computed yet, so a cached value is returned without
  // taking the lock.
  if (memoryUsageCache_ != 0) {
    return memoryUsageCache_;
  }
  std::lock_guard guard(tileLock);
  // The line and attribute maps are counted in full; the other seven maps count only 4 bytes per
  // bucket.
  std::size_t bytes = kTileBytes + lineQueues.memoryUsage() + attributeQueues.memoryUsage();
  for (const LayerQueueMap* map : {&overlayQueues, &bikeLaneQueues, &upperQueues, &lowerQueues,
                                   &arrowQueues[0], &arrowQueues[1], &arrowQueues[2]}) {
    bytes += 4 * map->bucketCount();
  }
  // The rect is counted by capacity rather than by size.
  bytes += tileRect.capacity() * sizeof(float);
  memoryUsageCache_ = bytes;
  return bytes;
}
