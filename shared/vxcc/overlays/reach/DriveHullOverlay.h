#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/overlays/reach/DriveHullResult.h"
#include "shared/vxcc/overlays/heatmap/HeatMapPoints.h"
#include "shared/vxcc/overlays/heatmap/SpatialGrid.h"
#include "shared/vxcc/items/tiles/HeatMapGeometry.h"
#include "shared/vxcc/style/StyleCollectionSlot.h"

class MapAccess;
class TextureFont;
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

  // What the heat map reads of the engine: the places' tiles, the style and the renderer's
  // fonts. `findFontFile` finds a font file in the style's folder, else in the renderer's
  // resource folder; `rendererHasFont` is asked on the GL thread only.
  struct HeatMapSources {
    MapAccess* mapAccess = nullptr;
    StyleCollectionSlot* style = nullptr;
    std::function<bool(const std::string& styleFolder, const std::string& name, std::string& path)>
        findFontFile;
    std::function<bool(int32_t fontId)> rendererHasFont;
  };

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
  // Before the first layer update.
  void setHeatMapSources(HeatMapSources sources);
  // Any thread: the heat map of the filtered place categories on or off, with or without the
  // legend's labels. Stored for the next layer update, which applies it and builds again.
  void setHeatMap(bool on, int mode, const std::vector<int>& filter, bool legend);
  // The host's last switch, applied or not.
  bool heatMapOn();
  int heatMapMode();
  std::vector<int> heatMapFilter();
  // The switch the layer updates work with: the heat map is drawn while it is on.
  bool heatMapShown() const { return heatMapShown_.load(std::memory_order_relaxed); }
  // Any thread: the host's last switch is applied and the places of the view collected, none
  // missing, so the frames from the next one on show the heat map as it stays.
  bool heatMapSettled() const { return !heatMapUnsettled_.load(); }

  // Layer update: builds a new reachable area once, when the overlay is on and the view
  // is close enough. Nothing happens while the route manager holds no area.
  void updateDriveHull(TileRenderBuilder& builder, const VXViewState& view);
  // Layer update: applies the host's switch, then, while the heat map is on and the zoom
  // lies between 10 and 18, collects the places again when the view left the heat-map box
  // (or tiles were missing) and builds the density grid and its strip. One thread at a time.
  void updateHeatMap(const VXViewState& view);

  // The legend's font from the style's heat-map font for its detail level, at a pixel size of
  // the larger viewport side / 64; kept when `force` is not 1 and the renderer holds that font.
  // False, without a legend font, when the style names none or its file is missing.
  bool buildLegendFont(int force, int32_t viewportWidth, int32_t viewportHeight);
  // GL thread, after the context was made again: the legend font's atlas textures.
  void createTextures();
  // GL thread: the style's legend images, the gradient bar and the unit-surface square; 0
  // where the style has none.
  void setLegendTextures(unsigned bar, unsigned unitSurface);
  std::shared_ptr<TextureFont> legendFont();

  // Under the overlay mutex.
  std::shared_ptr<const DriveHullResult> shownResult();
  // GL thread, last of the ordered layers: the heat map, then its legend. The reachable
  // area is not drawn yet: it comes with the route manager's areas.
  void draw(const VXViewState& view, bool view3D);
  // GL thread, the two steps of the heat map's draw: the strip (converted to floats about its
  // first vertex when it changed) and the legend of that maximum density, in screen pixels.
  void drawHeatMap(const VXViewState& view, bool view3D);
  void drawHeatMapLegend(const VXViewState& view, float maximumDensity);
  RenderQueue& queue() { return queue_; }
  // The layer update's; read them while no update runs.
  HeatMapTile& heatMapTile() { return heatMapTile_; }
  SpatialGrid& heatDensity() { return heatDensity_; }
  const HeatMapGrid& heatGrid() const { return heatGrid_; }
  const std::vector<HeatPoint>& heatPoints() const { return heatPoints_; }
  const HeatMapBox& heatMapBox() const { return heatMapBox_; }
  // The legend's value: the grid's maximum density, 0 without places.
  float legendValue() const { return legendValue_.load(std::memory_order_relaxed); }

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

  // The host's switch, waiting for the next layer update.
  struct HeatMapSwitch {
    bool on = false;
    int mode = 1;
    std::vector<int> filter;
    bool legend = false;
  };
  // Layer update: takes the host's switch, when one is waiting, and resets the heat map for it.
  void applyHeatMapSwitch(const VXViewState& view);
  // Layer update: the switch applied, the places collected and the strip built as the view needs.
  void rebuildHeatMap(const VXViewState& view);
  // The four density labels, turned up the bar whose right edge is `left`.
  void drawLegendLabels(float left, float bottom, float length, float maximumDensity);
  // The heat map's or the legend's frame test: on, zoom between 10 and 18, places found.
  bool heatMapDrawn(const VXViewState& view) const;
  // Under heatMapMutex_.
  void replaceLegendFont(std::shared_ptr<TextureFont> font);

  HeatMapSources sources_;
  std::atomic<bool> heatMapShown_{false};
  std::mutex heatMapMutex_;
  HeatMapSwitch requested_;                  // under heatMapMutex_
  bool switchWaiting_ = false;               // under heatMapMutex_
  // Set with a switch; cleared by the update that ends with no switch waiting and no place
  // tile missing.
  std::atomic<bool> heatMapUnsettled_{false};
  std::shared_ptr<TextureFont> legendFont_;  // under heatMapMutex_

  // The layer update's own.
  HeatMapSwitch applied_;
  HeatMapBox heatMapBox_;
  bool incomplete_ = false;
  std::vector<HeatPoint> heatPoints_;
  HeatMapGrid heatGrid_;
  // The density field of the heat map's places.
  SpatialGrid heatDensity_;
  // Read by the draw.
  std::atomic<float> legendValue_{0.0f};
  std::atomic<int32_t> cellSize_{0};
  // The draw's.
  unsigned legendBar_ = 0;
  unsigned legendUnitSurface_ = 0;
  HeatMapTile heatMapTile_;

  // The draw's copy of the strip: x, y about the origin, then the colour bytes.
  struct DrawVertex {
    float x = 0.0f;
    float y = 0.0f;
    uint8_t colour[4] = {0, 0, 0, 0};
  };
  std::vector<DrawVertex> drawVertices_;
  int32_t drawOriginX_ = 0;
  int32_t drawOriginY_ = 0;
};
