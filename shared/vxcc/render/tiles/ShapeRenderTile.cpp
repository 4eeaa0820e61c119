/*
 * Bytes of a shape render tile: 128 plus its area queues, counted under lock.
 */
#include "shared/vxcc/render/tiles/ShapeRenderTile.h"

namespace {

constexpr std::size_t kTileBytes = 128;

}  // namespace

std::size_t ShapeRenderTile::estimatedBytes() {
  std::lock_guard guard(lock);
  return kTileBytes + areaQueues.memoryUsage();
}
