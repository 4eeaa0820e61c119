#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "shared/vxcc/items/RenderQueue.h"
#include "shared/vxcc/overlays/DriveHullResult.h"
#include "shared/vxcc/overlays/SpatialGrid.h"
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
  // Shows or hides the reachable area and asks for a frame with a view change.
  void setEnabled(bool enabled);
  bool enabled() const { return enabled_.load(); }
  // The shown area's box (minimum x, y, maximum x, y); false, the box untouched, while no
  // area is shown.
  bool boundingBox(int32_t box[4]);
  // 1 when the Mercator point lies inside the shown area, 0 outside, 2 without an area.
  int pointToPosition(double x, double y);
  // The heat map of the filtered place categories on or off; the next layer update builds
  // it again.
  void setHeatMap(bool on, int mode, const std::vector<int>& filter, bool legend);
  bool heatMapOn() const { return heatMapOn_.load(); }
  int heatMapMode();
  std::vector<int> heatMapFilter();

  // Layer update: builds a new reachable area once, when the overlay is on and the view
  // is close enough. Nothing happens while the route manager holds no area.
  void updateDriveHull(TileRenderBuilder& builder, const VXViewState& view);
  // Layer update: the heat grid into the heat-map strip, while the heat map is on and the
  // zoom lies between 10 and 18.
  void updateHeatMap(float zoom);

  // Under the overlay mutex.
  std::shared_ptr<const DriveHullResult> shownResult();
  // GL thread, last of the ordered layers: the reachable area and the heat map. Neither is
  // drawn yet: the area's and the heat map's drawing come with their routing and places.
  void draw(const VXViewState& view, bool view3D);
  RenderQueue& queue() { return queue_; }
  HeatMapTile& heatMapTile() { return heatMapTile_; }
  SpatialGrid& heatDensity() { return heatDensity_; }

 private:
  std::atomic<int32_t> option_{0};
  std::atomic<bool> enabled_{false};
  std::mutex mutex_;
  ResultSource resultSource_;               // under mutex_
  std::shared_ptr<DriveHullResult> shown_;  // under mutex_
  RenderQueue queue_;                       // under mutex_
  // The contour test of a result (its first four points frame it).
  static int contourPosition(const DriveHullResult& result, double x, double y);
  // A result held, shown and without error; under mutex_.
  bool showsArea() const;

  std::atomic<bool> heatMapOn_{false};
  std::mutex heatMapMutex_;
  int heatMapMode_ = 1;             // under heatMapMutex_
  std::vector<int> heatMapFilter_;  // under heatMapMutex_
  int32_t heatMapBoxMinX_ = 0;      // under heatMapMutex_; 0 forces a rebuild
  HeatMapGrid heatGrid_;
  HeatMapTile heatMapTile_;
  // The density field of the heat map's places, empty until their collection fills it.
  SpatialGrid heatDensity_;
};
