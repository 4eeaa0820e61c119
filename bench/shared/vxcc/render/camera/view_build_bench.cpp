// The data work of a frame over Monaco: a view built from empty render-tile caches by the
// selector's cycles until every tile of it is built, and the warm pass (the frame's tree
// query and a cycle that finds nothing stale), which is what a frame costs when nothing
// changes.

#include <benchmark/benchmark.h>

#include "bench/shared/vxcc/render/MonacoViewBuild.h"

namespace {

void BM_ViewBuildCold(benchmark::State& state) {
  MonacoViewBuild& build = monacoViewBuild();
  if (!build.available()) {
    state.SkipWithError(kMonacoMissing);
    return;
  }
  const VXViewState view = monacoView(static_cast<float>(state.range(0)));
  ViewSelection selection;
  std::size_t cycles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    build.renderer().clearRenderTileCaches(MapRenderer::kAllCaches);
    build.resetKeysHanded();
    state.ResumeTiming();
    cycles = build.buildView(view, selection);
  }
  state.counters["tiles"] = static_cast<double>(selection.size());
  state.counters["built"] = static_cast<double>(build.keysHanded());
  state.counters["cycles"] = static_cast<double>(cycles);
}
BENCHMARK(BM_ViewBuildCold)->Arg(15)->Arg(17)->ArgName("zoom")->Unit(benchmark::kMillisecond);

void BM_ViewWarmPass(benchmark::State& state) {
  MonacoViewBuild& build = monacoViewBuild();
  if (!build.available()) {
    state.SkipWithError(kMonacoMissing);
    return;
  }
  const VXViewState view = monacoView(static_cast<float>(state.range(0)));
  ViewSelection selection;
  build.renderer().clearRenderTileCaches(MapRenderer::kAllCaches);
  build.buildView(view, selection);
  build.resetKeysHanded();
  for (auto _ : state) {
    build.selector().update(view, selection.roads, selection.shapes, selection.places);
    build.selector().runCycle();
  }
  if (build.keysHanded() != 0) {
    state.SkipWithError("the warm pass built tiles again");
  }
  state.counters["tiles"] = static_cast<double>(selection.size());
}
BENCHMARK(BM_ViewWarmPass)->Arg(15)->Arg(17)->ArgName("zoom")->Unit(benchmark::kMicrosecond);

}  // namespace
