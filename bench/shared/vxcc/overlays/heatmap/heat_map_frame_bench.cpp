// The heat map of the most frequent Monaco place category in a 640 x 960 view. The layer
// update's three steps after a pan that leaves the heat-map box, at zooms 12 and 15: the
// places collected from the tiles (warm in the disk cache), the density grid with its node
// lists, and the strip; and, on the GL thread with the GL work finished, the strip's and the
// legend's draws per frame at zoom 15.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "bench/shared/vxcc/render/MonacoFrameEngine.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/interface/overlays/VXObjectInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/overlays/reach/DriveHullOverlay.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr uint8_t kAllComponents = 255;
constexpr int kUpdateFrameLimit = 80;

using Clock = std::chrono::steady_clock;

MonacoFrameEngine& engine() {
  static MonacoFrameEngine engine(
      {.name = "heat-map-bench", .width = kWidth, .height = kHeight, .cacheSize = 64u << 20});
  return engine;
}

// The most frequent category of the copy's places and the middle of its places.
struct Category {
  bool found = false;
  uint16_t code = 0;
  double x = 0.0;
  double y = 0.0;
  std::size_t places = 0;
};

const Category& category() {
  static const Category chosen = [] {
    Category result;
    // The engine first: the data access exists once it has started.
    if (!engine().ready()) {
      return result;
    }
    MapAccess* access = MapAccess::getInstance();
    if (access == nullptr) {
      return result;
    }
    std::map<uint16_t, std::vector<vec2<double>>> places;
    for (const auto& entry :
         std::filesystem::directory_iterator(engine().versionPath() + "/cache/")) {
      if (entry.path().extension() != ".spt") {
        continue;
      }
      const auto id = static_cast<uint32_t>(std::strtoul(entry.path().stem().c_str(), nullptr, 10));
      if (const auto tile = access->getPOITile(0, id, kAllComponents, 0)) {
        for (const POIRecord& place : tile->pois) {
          places[place.category].push_back(
              {static_cast<double>(place.x), static_cast<double>(place.y)});
        }
      }
    }
    for (const auto& [code, list] : places) {
      if (list.size() > result.places) {
        result = {true, code, 0.0, 0.0, list.size()};
        for (const vec2<double>& place : list) {
          result.x += place.x / static_cast<double>(list.size());
          result.y += place.y / static_cast<double>(list.size());
        }
      }
    }
    return result;
  }();
  return chosen;
}

// A flat view of the benchmark's size at `zoom` about the point.
VXViewState viewAt(double x, double y, float zoom) {
  VXViewState view;
  view.viewportWidth = kWidth;
  view.viewportHeight = kHeight;
  view.applyZoom(zoom);
  view.centerX = x;
  view.centerY = y;
  const double halfWidth = kWidth / 2.0 / view.scale;
  const double halfHeight = kHeight / 2.0 / view.scale;
  view.visibleAreas[0] = {static_cast<int32_t>(x - halfWidth), static_cast<int32_t>(y - halfHeight),
                          static_cast<int32_t>(x + halfWidth),
                          static_cast<int32_t>(y + halfHeight)};
  return view;
}

double microsecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The update's steps after a pan of a quarter of the view's width, back and forth: every
// update leaves the box (whose margin is a tenth of the view's half size) while both views
// stay over the category's places. Collect, grid and strip, each timed.
void BM_HeatMapUpdate(benchmark::State& state) {
  const Category& chosen = category();
  if (!chosen.found) {
    state.SkipWithError("Monaco data or engine missing");
    return;
  }
  const auto zoom = static_cast<float>(state.range(0));
  const VXViewState views[2] = {
      viewAt(chosen.x, chosen.y, zoom),
      viewAt(chosen.x + kWidth / 4.0 / viewAt(0, 0, zoom).scale, chosen.y, zoom)};
  MapAccess& access = *MapAccess::getInstance();
  const std::vector<int> filter{chosen.code};
  HeatMapBox box;
  SpatialGrid grid;
  HeatMapGrid nodes;
  HeatMapTile tile;
  std::vector<HeatPoint> points;
  double collect = 0.0;
  double build = 0.0;
  double strip = 0.0;
  double collected = 0.0;
  std::size_t pan = 0;
  for (auto _ : state) {
    const VXViewState& view = views[pan++ % 2];
    const Clock::time_point start = Clock::now();
    heatMapBoxChanged(box, view.visibleAreas[0], view.centerX, view.centerY);
    points.clear();
    collectHeatPoints(access, 0, box, filter, 1, points);
    const Clock::time_point pointsIn = Clock::now();
    collected += static_cast<double>(points.size());
    grid.minX = box.minX;
    grid.minY = box.minY;
    grid.maxX = box.maxX;
    grid.maxY = box.maxY;
    grid.build(points, 1.0f);
    grid.toHeatMapGrid(nodes);
    const Clock::time_point gridded = Clock::now();
    buildHeatMapGrid(nodes, tile);
    strip += microsecondsSince(gridded);
    build += std::chrono::duration<double, std::micro>(gridded - pointsIn).count();
    collect += std::chrono::duration<double, std::micro>(pointsIn - start).count();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["collect_us"] = collect / iterations;
  state.counters["grid_us"] = build / iterations;
  state.counters["strip_us"] = strip / iterations;
  state.counters["points"] = collected / iterations;
  state.counters["fine_cells"] = static_cast<double>(grid.fineColumns) * grid.fineRows;
  std::lock_guard guard(tile.lock);
  state.counters["vertices"] = static_cast<double>(tile.vertices.size());
}
BENCHMARK(BM_HeatMapUpdate)->Arg(12)->Arg(15)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The engine's heat map on at zoom 15 over the category, then one of its draws per iteration.
enum DrawStep : int { kStrip, kLegend };

void BM_HeatMapDraw(benchmark::State& state) {
  const Category& chosen = category();
  if (!chosen.found) {
    state.SkipWithError("Monaco data or engine missing");
    return;
  }
  const vec2<double> gps = mercatorToGPS(chosen.x, chosen.y);
  VX_SetZoom(15.0f, 0, 0);
  VX_SetViewPosition(gps.x, gps.y, 0, 0);
  VX_HeatMapSwitch(true, 1, {chosen.code}, true);
  if (engine().warmUp(3000, std::chrono::milliseconds(40)) == 0) {
    state.SkipWithError("the view's tiles never came");
    return;
  }
  DriveHullOverlay& overlay = MonacoFrameEngine::renderer().driveHull();
  // The layer update runs on the tile-selection worker after the frames: the strip and the
  // legend exist once it has found places.
  for (int i = 0; i < kUpdateFrameLimit && overlay.legendValue() <= 0.0f; ++i) {
    engine().frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  if (overlay.legendValue() <= 0.0f) {
    state.SkipWithError("the heat map's update found no places");
    return;
  }
  for (int i = 0; i < 5; ++i) {
    engine().frame();
  }
  const auto step = static_cast<DrawStep>(state.range(0));
  for (auto _ : state) {
    const double seconds = engine()
                               .gl()
                               .run([&overlay, step] {
                                 const VXViewState& view =
                                     MonacoFrameEngine::renderer().frameView();
                                 glFinish();
                                 const Clock::time_point start = Clock::now();
                                 if (step == kStrip) {
                                   overlay.drawHeatMap(view, false);
                                 } else {
                                   overlay.drawHeatMapLegend(view, overlay.legendValue());
                                 }
                                 glFinish();
                                 return std::chrono::duration<double>(Clock::now() - start).count();
                               })
                               .value();
    state.SetIterationTime(seconds);
  }
  std::lock_guard guard(overlay.heatMapTile().lock);
  state.counters["vertices"] = static_cast<double>(overlay.heatMapTile().vertices.size());
  state.SetLabel(step == kStrip ? "strip" : "legend");
}
BENCHMARK(BM_HeatMapDraw)
    ->Arg(kStrip)
    ->Arg(kLegend)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
