#include <benchmark/benchmark.h>

#include <array>
#include <optional>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/terrain/TerrainRenderer.h"

// Building one terrain mesh: a tile's box mesh, plain or shaded, at the cell counts frames
// use, and the flat map's drape over the view's quadrilateral. Heights come from no
// elevation data (0 m), so the figures are the mesh work alone; the GL upload happens at the
// first draw and is not counted.
namespace {

constexpr int32_t kTileSide = 2048;

void setGradient() {
  std::vector<uint8_t>& gradient = MapRenderer::gradient();
  if (gradient.empty()) {
    for (int i = 0; i < 1500; ++i) {
      gradient.insert(gradient.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i / 2),
                                       static_cast<uint8_t>(i / 3), 255});
    }
  }
}

void BM_TerrainBoxMesh(benchmark::State& state) {
  setGradient();
  const bool shaded = state.range(0) != 0;
  const auto cells = static_cast<int>(state.range(1));
  const MercatorBox box{16777216, 16777216, 16777216 + kTileSide, 16777216 + kTileSide};
  std::size_t allocations = 0;
  for (auto _ : state) {
    RenderQueue queue;
    float minimum = 100000.0f;
    float maximum = -100000.0f;
    const std::size_t before = allocationCount();
    TerrainRenderer::buildBoxMesh(nullptr, queue, box, 1, shaded, cells, std::nullopt, minimum,
                                  maximum, std::nullopt, false);
    allocations += allocationCount() - before;
    benchmark::DoNotOptimize(queue.vertices.data());
  }
  state.counters["allocations_per_mesh"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TerrainBoxMesh)->ArgsProduct({{0, 1}, {16, 32, 64}})->Unit(benchmark::kMicrosecond);

void BM_TerrainQuadMesh(benchmark::State& state) {
  setGradient();
  const auto cells = static_cast<int>(state.range(0));
  const std::array<vec2<double>, 4> corners{
      vec2<double>(16777216.0, 16777216.0), vec2<double>(16781312.0, 16777216.0),
      vec2<double>(16781312.0, 16781312.0), vec2<double>(16777216.0, 16781312.0)};
  const std::array<vec2<float>, 4> uv{vec2<float>(0.0f, 1.0f), vec2<float>(1.0f, 1.0f),
                                      vec2<float>(1.0f, 0.0f), vec2<float>(0.0f, 0.0f)};
  std::size_t allocations = 0;
  for (auto _ : state) {
    RenderQueue queue;
    float minimum = 100000.0f;
    float maximum = -100000.0f;
    const std::size_t before = allocationCount();
    TerrainRenderer::buildQuadMesh(nullptr, queue, corners, uv, 1, true, cells, minimum, maximum,
                                   std::nullopt, false);
    allocations += allocationCount() - before;
    benchmark::DoNotOptimize(queue.vertices.data());
  }
  state.counters["allocations_per_mesh"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TerrainQuadMesh)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace
