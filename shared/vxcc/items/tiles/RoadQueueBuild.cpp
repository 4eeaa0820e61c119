/*
 * Brackets every road queue rebuild. startRoadQueueRebuild empties the queue, its cell mask and
 * its segments, then anchors the bounds and origin on the tile's box. markRoadQueueBuilt then
 * records zoom, scale, view and density, sets dirty and clears the rebuild request.
 */
#include "shared/vxcc/items/tiles/RoadQueueBuild.h"

#include "shared/vxcc/base/projection/ZoomLevelScale.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"

void startRoadQueueRebuild(RenderQueue& queue, const RoadTile& tile) {
  queue.clear();
  queue.cellMask.clear();
  queue.segmentArray.clear();
  queue.bounds = ItemBox(tile.box.x0, tile.box.y0, tile.box.x1, tile.box.y1);
  queue.origin = {tile.box.x0, tile.box.y0};
}

void markRoadQueueBuilt(RenderQueue& queue, int zoom, bool view3D, float density) {
  queue.styleZoom = zoom;
  queue.buildScale = zoomLevelScale(zoom);
  queue.view3D = view3D ? 1 : 0;
  queue.dirty = 1;
  queue.buildValue = density;
  queue.rebuildRequested = 0;
}
