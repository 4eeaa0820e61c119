// Taps: on custom places (100 to 10,000 of them in and around a 512 × 512 view) and on
// Monaco's map places at zooms 15.5 and 17, from the tiles the frames keep decoded and from
// the data's own files. A map-place tap holds the custom place lock from its search's start
// to its answer, so the time per tap is also the time the lock is held.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/items/tiles/POIRenderTile.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"

namespace {

constexpr double kCentreX = 18024748.0;
constexpr double kCentreY = 11004862.0;

VXViewState viewAt(double x, double y, float zoom) {
  VXViewState view;
  view.viewportWidth = 512;
  view.viewportHeight = 512;
  view.centerX = x;
  view.centerY = y;
  view.applyZoom(zoom);
  return view;
}

void BM_GetCustomPOI(benchmark::State& state) {
  StyleCollection style;
  StyleCollectionSlot slot{&style};
  VXViewState view = viewAt(kCentreX, kCentreY, 17.0f);
  CustomPoiLayer* layer = CustomPoiLayer::create(nullptr, &view, &slot);
  const auto count = static_cast<int32_t>(state.range(0));
  // Spread over three view widths, the tapped one last in id order.
  uint32_t seed = 12345;
  for (int32_t id = 2; id < count + 2; ++id) {
    seed = seed * 1664525u + 1013904223u;
    VXCustomPOIInfo place;
    place.id = id;
    place.x = kCentreX - 768.0 + static_cast<double>(seed % 1536);
    place.y = kCentreY - 768.0 + static_cast<double>((seed >> 11) % 1536);
    place.ownTexture = 1;
    place.texture = 5;
    place.textureWidth = place.textureHeight = 32;
    place.anchorX = 16;
    place.anchorY = 31;
    layer->addCustomPOI(place);
  }
  VXCustomPOIInfo found;
  const std::size_t allocationsBefore = allocationCount();
  int64_t hits = 0;
  for (auto _ : state) {
    hits += layer->getCustomPOI(view, 256.0, 237.0, 32.0, found) ? 1 : 0;
    benchmark::DoNotOptimize(found.id);
  }
  state.counters["hit_share"] =
      static_cast<double>(hits) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  // The found record's copy allocates its texts; nothing is allocated per place.
  state.counters["allocations_per_tap"] =
      static_cast<double>(allocationCount() - allocationsBefore) /
      static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  CustomPoiLayer::release(layer);
}
BENCHMARK(BM_GetCustomPOI)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The day style and Monaco's map access, once per process.
struct MonacoPlaces {
  MonacoMapCopy monaco;
  MapVersionRegistry registry;
  std::unique_ptr<MapAccess> access;
  StyleCollection style;
  StyleCollectionSlot slot{&style};
  // The extract's box: its middle half is the town.
  TileBox extent = MonacoMapCopy::box();
  bool loaded = false;

  static MonacoPlaces& instance() {
    static MonacoPlaces places;
    return places;
  }

 private:
  MonacoPlaces() {
    const std::string folder = std::string(YPK_SOURCE_STYLES) + "DayStyle/";
    style.prepareLoad(0, folder, folder + "daystyle.json", 1, 2);
    if (!style.load() || !monaco.available()) {
      return;
    }
    access = std::make_unique<MapAccess>(monaco.parameters, 0, registry);
    std::vector<uint32_t> ids;
    access->getPoisTree(0).queryMode1({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 18, ids);
    loaded = !ids.empty();
  }
};

// Taps over a grid of points of the middle of Monaco; `warm` keeps every decoded tile as the
// renderer's POI tile cache does.
void BM_GetPOIAt(benchmark::State& state, float zoom, bool warm) {
  MonacoPlaces& monaco = MonacoPlaces::instance();
  if (!monaco.loaded) {
    state.SkipWithError("compiled Monaco data or the day style missing");
    return;
  }
  const TileBox& extent = monaco.extent;
  VXViewState view = viewAt(kCentreX, kCentreY, zoom);
  CustomPoiLayer* layer = CustomPoiLayer::create(monaco.access.get(), &view, &monaco.slot);
  RenderTileCache<POIRenderTile> tiles(256u << 20);
  if (warm) {
    std::vector<uint32_t> ids;
    monaco.access->getPoisTree(0).queryMode1({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 18, ids);
    for (const uint32_t id : ids) {
      auto tile = std::make_shared<POIRenderTile>();
      tile->tile = monaco.access->getPOITile(0, id, 255, 0);
      tiles.put(id << 3, tile);
    }
    layer->setPlaceTiles(&tiles);
  }
  // Views over the middle half of the data, a tap off each view's centre.
  std::vector<std::pair<double, double>> centres;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      centres.emplace_back(extent.x0 + (extent.x1 - extent.x0) * (0.25 + 0.5 * i / 7.0),
                           extent.y0 + (extent.y1 - extent.y0) * (0.25 + 0.5 * j / 7.0));
    }
  }
  VXMapPOIInfo found;
  std::size_t next = 0;
  int64_t hits = 0;
  for (auto _ : state) {
    const auto& [x, y] = centres[next++ % centres.size()];
    view.centerX = x;
    view.centerY = y;
    hits += layer->getPOIAt(view, 260.0, 250.0, found) ? 1 : 0;
    benchmark::DoNotOptimize(found.categoryCode);
  }
  state.counters["hit_share"] =
      static_cast<double>(hits) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  CustomPoiLayer::release(layer);
}
BENCHMARK_CAPTURE(BM_GetPOIAt, z15_5_warm, 15.5f, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GetPOIAt, z15_5_files, 15.5f, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GetPOIAt, z17_warm, 17.0f, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GetPOIAt, z17_files, 17.0f, false)->Unit(benchmark::kMicrosecond);

}  // namespace
