#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "shared/vxcc/items/RenderQueue.h"
#include "shared/vxcc/overlays/DriveHullResult.h"
#include "shared/vxcc/render/tiles/HeatMapGeometry.h"

class TileRenderBuilder;
struct VXViewState;

// The reachable-area and heat-map overlay the renderer draws over the map. Its layer
// update turns the route manager's newest reachable area, and the heat grid, into geometry.
class DriveHullOverlay {
 public:
  // Areas and heat maps are built from these zooms on; heat maps below the second.
  static constexpr float kMinDriveHullZoom = 6.0f;
  static constexpr float kMinHeatMapZoom = 10.0f;
  static constexpr float kMaxHeatMapZoom = 18.0f;

  // The route manager's current successful reachable area, or none.
  using ResultSource = std::function<std::shared_ptr<DriveHullResult>()>;

  DriveHullOverlay() = default;
  DriveHullOverlay(const DriveHullOverlay&) = delete;
  DriveHullOverlay& operator=(const DriveHullOverlay&) = delete;

  // The option word engine start-up hands over; kept for the overlay's drawing.
  void setOption(int32_t option) { option_.store(option); }
  int32_t option() const { return option_.load(); }

  void setResultSource(ResultSource source);
  void setEnabled(bool enabled) { enabled_.store(enabled); }
  bool enabled() const { return enabled_.load(); }

  // Layer update: builds a new reachable area once, when the overlay is on and the view
  // is close enough. Nothing happens while the route manager holds no area.
  void updateDriveHull(TileRenderBuilder& builder, const VXViewState& view);
  // Layer update: the heat grid into the heat-map strip, while the heat map is on and the
  // zoom lies between 10 and 18.
  void updateHeatMap(float zoom);

  // Under the overlay mutex.
  std::shared_ptr<const DriveHullResult> shownResult();
  RenderQueue& queue() { return queue_; }
  HeatMapTile& heatMapTile() { return heatMapTile_; }

 private:
  std::atomic<int32_t> option_{0};
  std::atomic<bool> enabled_{false};
  std::mutex mutex_;
  ResultSource resultSource_;                  // under mutex_
  std::shared_ptr<DriveHullResult> shown_;     // under mutex_
  RenderQueue queue_;                          // under mutex_
  std::atomic<bool> heatMapOn_{false};
  HeatMapGrid heatGrid_;
  HeatMapTile heatMapTile_;
};
