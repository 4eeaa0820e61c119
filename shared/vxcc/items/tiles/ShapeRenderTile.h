#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "shared/vxcc/items/labels/CurvedText.h"
#include "shared/vxcc/items/tiles/LayerQueueMap.h"

class ShapeTile;
class TileRenderBuilder;
struct VXViewState;

// Everything drawn for the areas and lines of one shape tile: a queue per style code and
// the names laid along named water lines. Built on the selector's worker, drawn on the GL
// thread; the area pass skips a queue being rebuilt.
class ShapeRenderTile {
 public:
  using CurvedTextList = std::vector<std::shared_ptr<CurvedText>>;

  ShapeRenderTile() = default;
  ShapeRenderTile(const ShapeRenderTile&) = delete;
  ShapeRenderTile& operator=(const ShapeRenderTile&) = delete;

  // Builds the stale codes of the view's integer zoom; true when every one was built.
  bool build(std::shared_ptr<const ShapeTile> shapeTile, TileRenderBuilder& builder,
             const VXViewState& view);
  // The geometry of `codes` (ascending); true when no queue was still awaiting its commit
  // and no style switch ran.
  bool buildGeometry(TileRenderBuilder& builder, const std::set<uint16_t>& codes,
                     const ShapeTile& shapeTile, const VXViewState& view);
  // Whether the tile must be built again for the view.
  bool needsRebuild(const VXViewState& view, bool view3D);
  // Whether areas styled at `styleZoom` are kept for a view at the integer `zoom`.
  static bool styleZoomServes(int32_t styleZoom, int zoom);

  std::size_t estimatedBytes();

  // GL thread, with tileLock held by the caller (the area pass try-locks it): draws the
  // queue of a code at the tile's origin; answers the elements drawn.
  int drawCode(const VXViewState& view, uint16_t code, bool view3D);

  std::mutex tileLock;
  std::mutex labelLock;
  std::shared_ptr<const ShapeTile> tile;
  int32_t originX = 0;
  int32_t originY = 0;
  uint8_t tileVersion = 0;
  int32_t styleZoom = -1;
  int32_t maxStyleZoom = -1;
  float screenDensity = 0.0f;
  bool view3D = false;
  std::vector<float> tileRect;
  LayerQueueMap areaQueues;
  // By style code, under labelLock.
  std::unordered_map<uint16_t, CurvedTextList> curvedTextLists;
};

// The cell base named lines and areas of a code are thinned with at an integer zoom.
int shapeThinningBase(uint16_t code, int zoom);

// Cuts a named line into label pieces of less than 4000 units of path each; consecutive
// pieces share no point. Answers [first, end) point ranges of the line.
std::vector<std::pair<int, int>> cutLabelPieces(const std::vector<uint32_t>& distances);
