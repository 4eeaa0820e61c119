#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "shared/vxcc/items/texts/BadgeText.h"
#include "shared/vxcc/items/labels/CurvedText.h"
#include "shared/vxcc/items/tiles/LayerQueueMap.h"
#include "shared/vxcc/items/tiles/OneWayArrowRecord.h"

class RoadTile;
class TileRenderBuilder;
struct VXViewState;

// Everything drawn for the roads of one road tile: queues per style code in the layer
// groups, and what tells when they must be built again. Built on the selector's worker,
// drawn on the GL thread; a draw never waits for a build (it skips a busy queue).
class RoadRenderTile {
 public:
  // Views from this zoom draw long items by their visible parts.
  static constexpr float kCulledDrawMinZoom = 14.0f;

  using BadgeList = std::vector<std::shared_ptr<BadgeText>>;
  using CurvedTextList = std::vector<std::shared_ptr<CurvedText>>;
  using ArrowList = std::vector<OneWayArrowRecord>;

  RoadRenderTile() = default;
  RoadRenderTile(const RoadRenderTile&) = delete;
  RoadRenderTile& operator=(const RoadRenderTile&) = delete;

  // Builds the stale codes of the view's integer zoom from a bound road tile of a version
  // slot; true when every one was built completely. Worker thread.
  bool build(std::size_t slot, std::shared_ptr<const RoadTile> roadTile, TileRenderBuilder& builder,
             const VXViewState& view);
  // The road lines, the segments above and beneath the other roads, the labels and the
  // arrow records of `codes` (ascending) at zoom `zoom`; true when every code was built.
  bool buildGeometry(TileRenderBuilder& builder, std::size_t slot, const std::vector<uint16_t>& codes,
                     const RoadTile& roadTile, int zoom, float density);

  // Whether the queue of a code must be built again for the view's integer zoom `zoom`,
  // the builder's 3D flag and the view's density.
  static bool queueIsStale(const RenderQueue& queue, int zoom, bool builder3D, float density);
  // The tests of the feature properties and the zoom range alone.
  static bool queueStyleIsStale(const RenderQueue& queue, int zoom);
  // Whether the tile must be built again for the view.
  bool needsRebuild(const VXViewState& view, bool view3D);
  // The opacity lost to fading a code in or out around the zooms it is drawn at; 0 none.
  static float zoomFade(uint32_t zoomBits, float zoom);

  // GL thread: draws the code's queue of a group, pass 0 its back items and pass 1 its front
  // items; answers the elements drawn.
  int drawLayerGroup(LayerQueueMap& map, int pass, const VXViewState& view, uint16_t code,
                     bool view3D, const void* terrain);
  int drawGroup1Pass0(const VXViewState& v, uint16_t c, bool d3) { return drawLayerGroup(lineQueues, 0, v, c, d3, nullptr); }
  int drawGroup1Pass1(const VXViewState& v, uint16_t c, bool d3) { return drawLayerGroup(lineQueues, 1, v, c, d3, nullptr); }
  int drawGroup2Pass0(const VXViewState& v, uint16_t c, bool d3) { return drawLayerGroup(overlayQueues, 0, v, c, d3, nullptr); }
  int drawGroup2Pass1(const VXViewState& v, uint16_t c, bool d3) { return drawLayerGroup(overlayQueues, 1, v, c, d3, nullptr); }
  int drawGroup3Pass1(const VXViewState& v, uint16_t c, bool d3) { return drawLayerGroup(attributeQueues, 1, v, c, d3, nullptr); }
  int drawGroup4Pass0(const VXViewState& v, uint16_t c, bool d3, const void* terrain);
  int drawGroup4Pass1(const VXViewState& v, uint16_t c, bool d3) { return drawLayerGroup(upperQueues, 1, v, c, d3, nullptr); }
  int drawGroup5Pass0(const VXViewState& v, uint16_t c, bool d3, const void* terrain);
  int drawGroup5Pass1(const VXViewState& v, uint16_t c, bool d3) { return drawLayerGroup(lowerQueues, 1, v, c, d3, nullptr); }

  // The cache's estimate, computed once per geometry build.
  std::size_t memoryUsage();
  std::size_t estimatedBytes() { return memoryUsage(); }
  void forgetMemoryUsage() { memoryUsageCache_ = 0; }

  std::mutex tileLock;
  std::mutex labelLock;
  std::shared_ptr<const RoadTile> tile;
  int32_t tileId = -1;
  int32_t originX = 0;
  int32_t originY = 0;
  uint8_t tileVersion = 0;
  int32_t styleZoom = -1;
  int32_t maxStyleZoom = -1;
  float screenDensity = 0.0f;
  bool view3D = false;
  std::vector<float> tileRect;
  LayerQueueMap lineQueues;
  LayerQueueMap overlayQueues;
  LayerQueueMap bikeLaneQueues;
  LayerQueueMap attributeQueues;
  LayerQueueMap upperQueues;
  LayerQueueMap lowerQueues;
  // Plain, lower and upper one-way arrows.
  std::array<LayerQueueMap, 3> arrowQueues;
  // By style code. Labels are replaced under labelLock, arrow records under tileLock.
  std::unordered_map<uint16_t, BadgeList> badgeTextLists;
  std::unordered_map<uint16_t, CurvedTextList> curvedTextLists;
  std::unordered_map<uint16_t, ArrowList> arrowRecordLists;

 private:
  std::size_t memoryUsageCache_ = 0;
};
