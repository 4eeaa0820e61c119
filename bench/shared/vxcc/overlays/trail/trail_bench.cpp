/*
 * Benchmarks how point lists become drawn lines, using the Monaco roads, a jittered walk and the
 * day style that MonacoWalks loads once per process. The two drawing benchmarks make a Fixture,
 * whose builder reads the style through its slot. They shift Mercator points to the first point
 * with relative(), take a view from viewAt() and call PolylineDrawable::buildFromPoints. The
 * queue's arrays are emptied after each build, so every iteration starts from empty arrays. When
 * the data or style failed to load, each benchmark skips with an error instead of running.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "bench/shared/vxcc/overlays/trail/MonacoWalks.h"
#include "shared/vxcc/items/pipeline/PipelineItemRecipe.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/items/tiles/PolylineDrawable.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/overlays/trail/PedestrianTrail.h"
#include "shared/vxcc/overlays/trail/TrailSmoothing.h"
#include "shared/vxcc/state/ZoomScaleTable.h"
#include "shared/vxcc/style/StyleCollectionSlot.h"
#include "shared/vxcc/view/VXViewState.h"

// Point lists built as map features at zooms 13, 16 and 18 (the longest Monaco primary
// road and a 2,000-point walk along its longest footway); the trail's recording rate; and
// the pedestrian drawing's rebuild of a 2,000-point segment at smoothing 0, 3 and 10: the
// thinning, the corner cutting and the build, as the trail's draw runs them.
namespace {

constexpr std::size_t kWalkPoints = 2000;

// The slot is declared before the builder because the builder is constructed with its address. The
// style is stored only in the constructor body, and the scale table is filled there before viewAt
// reads it.
struct Fixture {
  StyleCollectionSlot slot{nullptr};
  TileRenderBuilder builder{&slot, nullptr};
  Fixture() {
    ZoomScaleTable::fill();
    slot.store(&MonacoWalks::instance().style);
  }
};

// Mercator values here are near 1.7e7, where a float's spacing is 2 units, so points are made
// relative to the first one before narrowing. Empty input gives an empty result.
std::vector<vec2<float>> relative(const std::vector<vec2<double>>& points) {
  std::vector<vec2<float>> out;
  for (const vec2<double>& p : points) {
    out.push_back({static_cast<float>(p.x - points[0].x), static_cast<float>(p.y - points[0].y)});
  }
  return out;
}

VXViewState viewAt(int zoom) {
  VXViewState view;
  view.zoom = static_cast<float>(zoom);
  view.scale = ZoomScaleTable::scale(zoom);
  view.density = 1.0f;
  return view;
}

// Argument 0 the road (0) or the walk (1), argument 1 the zoom.
void BM_PolylineDrawableBuild(benchmark::State& state) {
  MonacoWalks& walks = MonacoWalks::instance();
  if (!walks.loaded) {
    state.SkipWithError("compiled Monaco data or the day style missing");
    return;
  }
  Fixture fixture;
  const std::vector<vec2<float>> points =
      state.range(0) == 0 ? relative(walks.longestPrimary)
                          : relative(walkAlong(walks.longestFootway, kWalkPoints));
  const int type = state.range(0) == 0 ? PolylineDrawable::kRouteType : 12;
  const VXViewState view = viewAt(static_cast<int>(state.range(1)));
  RenderQueue queue;
  std::size_t allocations = 0;
  // Only the build sits between the two allocation readings, so the clears below are not counted.
  for (auto _ : state) {
    const std::size_t before = allocationCount();
    const bool built = PolylineDrawable::buildFromPoints(fixture.builder, points, queue, view, type,
                                                         0, true, nullptr);
    allocations += allocationCount() - before;
    benchmark::DoNotOptimize(built);
    // The GL thread's commit would take the arrays; here they are dropped.
    queue.vertices.clear();
    queue.indices.clear();
  }
  // This one build after the loop goes into the queue the last iteration emptied, so the vertex
  // count is that of a single build.
  PolylineDrawable::buildFromPoints(fixture.builder, points, queue, view, type, 0, true, nullptr);
  state.counters["points"] = static_cast<double>(points.size());
  state.counters["vertex_floats_per_point"] =
      static_cast<double>(queue.vertices.size()) / static_cast<double>(points.size());
  state.counters["allocations_per_build"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PolylineDrawableBuild)
    ->ArgsProduct({{0, 1}, {13, 16, 18}})
    ->Unit(benchmark::kMicrosecond);

void BM_TrailLogPosition(benchmark::State& state) {
  MonacoWalks& walks = MonacoWalks::instance();
  if (!walks.loaded) {
    state.SkipWithError("compiled Monaco data missing");
    return;
  }
  // 100,000 positions make the wrap below rare. Each wrap empties the trail with the timer paused,
  // so the trail never grows without bound.
  const std::vector<vec2<double>> walk = walkAlong(walks.longestFootway, 100000);
  PedestrianTrail trail;
  trail.setLogging(true);
  std::size_t i = 0;
  for (auto _ : state) {
    trail.logPosition(walk[i].x, walk[i].y);
    if (++i == walk.size()) {
      i = 0;
      state.PauseTiming();
      trail.clear(1);
      state.ResumeTiming();
    }
  }
  // kIsRate divides the iteration count by the measured seconds.
  state.counters["positions_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TrailLogPosition);

// Argument: the smoothing level.
void BM_TrailPedestrianRebuild(benchmark::State& state) {
  MonacoWalks& walks = MonacoWalks::instance();
  if (!walks.loaded) {
    state.SkipWithError("compiled Monaco data or the day style missing");
    return;
  }
  Fixture fixture;
  const std::vector<vec2<float>> walk = relative(walkAlong(walks.longestFootway, kWalkPoints));
  const VXViewState view = viewAt(17);
  const int level = static_cast<int>(state.range(0));
  // The footway width at 17 of the day style, as the trail's tolerance takes it.
  const float tolerance = 3.5f * view.density / view.scale;
  std::vector<vec2<float>> thinned;
  std::vector<vec2<float>> smoothed;
  RenderQueue queue;
  for (auto _ : state) {
    thinned.clear();
    // The thinning tolerance is half the footway width in Mercator units.
    simplifyPolyline(walk.data(), static_cast<int>(walk.size()), tolerance * 0.5f, thinned);
    // At level 0 the thinned points are drawn as they are. Above 0 they are smoothed first and the
    // smoothed points are drawn.
    const std::vector<vec2<float>>* drawn = &thinned;
    if (level > 0) {
      smoothPolyline(level, thinned.data(), thinned.size(), smoothed, 20.0f, 15.0f, 70.0f);
      drawn = &smoothed;
    }
    benchmark::DoNotOptimize(PolylineDrawable::buildFromPoints(fixture.builder, *drawn, queue, view,
                                                               12, 0, true, nullptr));
    queue.vertices.clear();
    queue.indices.clear();
  }
  // The count comes from the last iteration's output.
  state.counters["output_points"] =
      static_cast<double>(level > 0 ? smoothed.size() : thinned.size());
}
BENCHMARK(BM_TrailPedestrianRebuild)->Arg(0)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
