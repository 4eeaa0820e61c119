#pragma once

#include <cstdint>

class RenderQueue;
struct VXViewState;

// Which item lists of a queue a tile draw takes.
enum TileQueueItems : int { kTileBackItems = 1, kTileFrontItems = 2, kTileAllItems = 3 };

// GL thread, the tile's lock held: draws a render tile's queue of one style code placed at the
// tile's origin, with the working view. A queue being rebuilt (its lock busy) or lying outside
// the view's first area is skipped for the frame. With `fadeByZoom` the items lose the opacity
// of a code that is not drawn at the neighbouring integer zoom. Answers the elements drawn.
int drawTileQueue(RenderQueue& queue, int items, int32_t originX, int32_t originY,
                  const VXViewState& view, bool view3D, const void* terrain, bool fadeByZoom);
