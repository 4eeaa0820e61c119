/*
 * Draws one style code's render queue of a tile on the GL thread. It try-locks the queue against
 * its builder, commits pending work, picks the back and front lists and checks the queue against
 * the view's first visible area. It reads the zoom fade while still holding the lock, then
 * releases it. The items are drawn under a pushed model-view matrix, scaled by density × scale and
 * moved by the tile origin minus the view centre. Each visible item adds its element count to the
 * result.
 */
#include "shared/vxcc/items/tiles/TileQueueDraw.h"

#include <mutex>

#include "shared/vxcc/items/pipeline/PipelineItem.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/items/tiles/RoadRenderTile.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/view/VXViewState.h"

int drawTileQueue(RenderQueue& queue, int items, int32_t originX, int32_t originY,
                  const VXViewState& view, bool threeD, const void* terrain, bool fadeByZoom) {
  // A try-lock, so the GL thread never waits for a build: a busy queue is simply skipped for this
  // frame.
  std::unique_lock building(queue.builderLock, std::try_to_lock);
  // A queue with nothing in effect, no vertex buffer and nothing dirty has nothing to draw.
  if (!building.owns_lock() ||
      (!queue.hasItemsInEffect() && queue.vertexBuffer == 0 && queue.dirty == 0)) {
    return 0;
  }
  // Committed before the item lists are read, so the lists drawn are the committed ones.
  queue.commit(false);
  const bool back = (items & kTileBackItems) != 0 && !queue.backItems.empty();
  const bool front = (items & kTileFrontItems) != 0 && !queue.frontItems.empty();
  if (!back && !front) {
    return 0;
  }
  const MercatorBox& area = view.visibleAreas[0];
  const ItemBox viewBox(area.minX, area.minY, area.maxX, area.maxY);
  if (!queue.meetsViewBox(viewBox)) {
    return 0;
  }
  // The build writes zoomBits under the queue's lock.
  const float fade = fadeByZoom ? RoadRenderTile::zoomFade(queue.zoomBits, view.zoom) : 0.0f;
  // Released before drawing, so a build can start while this frame's items are drawn.
  building.unlock();
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  matrices.matrixMode(kMatrixModelView);
  matrices.push();
  view.loadModelView(threeD);
  const float scale = view.density * view.scale;
  // Heights are scaled with the map only for terrain in 3D; otherwise z keeps its units.
  matrices.scale(scale, scale, terrain != nullptr && threeD ? scale : 1.0f);
  // For example, origin (1000, 500) with centre (900, 520) places the tile at (100, -20) before
  // the scale applies.
  matrices.translate(static_cast<float>(originX - view.centerX),
                     static_cast<float>(originY - view.centerY), 0.0f);
  // Without terrain the queue binds its own buffers; the vertex buffer is bound in either case.
  if (terrain == nullptr) {
    queue.bindBuffers();
  }
  glBindBuffer(GL_ARRAY_BUFFER, queue.vertexBuffer);
  int drawn = 0;
  const auto drawList = [&](const std::vector<std::shared_ptr<PipelineItem>>& list) {
    for (const auto& item : list) {
      if (!item->intersects(viewBox)) {
        continue;
      }
      // An item is flat only when neither terrain nor 3D is in use.
      item->flat = terrain == nullptr && !threeD;
      item->fade = 1.0f - fade;
      // From kCulledDrawMinZoom up, items with valid bounds and no culling of their own draw only
      // their visible parts and report that count. Other items draw whole and add their full
      // count.
      if (view.zoom >= RoadRenderTile::kCulledDrawMinZoom && item->bounds.valid() &&
          !item->ownCulling) {
        drawn += item->drawVisibleParts(view, nullptr);
      } else {
        item->draw(view, nullptr);
        drawn += item->count;
      }
    }
  };
  if (back) {
    drawList(queue.backItems);
  }
  if (front) {
    drawList(queue.frontItems);
  }
  // Restores the model-view matrix pushed above, so later draws are not offset by this tile.
  matrices.pop();
  return drawn;
}
