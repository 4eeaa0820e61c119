#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "shared/vxcc/render/tiles/LayerQueueMap.h"

class ShapeTile;

// Everything drawn for the areas of one shape tile: a queue per area code. Builders hold its
// lock for a build; the area pass try-locks it and skips a busy tile.
class ShapeRenderTile {
 public:
  ShapeRenderTile() = default;
  ShapeRenderTile(const ShapeRenderTile&) = delete;
  ShapeRenderTile& operator=(const ShapeRenderTile&) = delete;

  std::size_t estimatedBytes();

  std::mutex lock;
  std::mutex secondLock;
  std::shared_ptr<const ShapeTile> tile;
  int32_t styleZoom = -1;
  int32_t originX = 0;
  int32_t originY = 0;
  LayerQueueMap areaQueues;
};
