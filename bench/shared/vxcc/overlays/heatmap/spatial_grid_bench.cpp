// The heat map's density grid built from 100 to 100,000 places spread over a city-sized box,
// at the scale values 1 and 4; "grid_bytes" are the two scratch grids of one build.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "shared/vxcc/overlays/heatmap/SpatialGrid.h"

namespace {

constexpr int32_t kBoxSide = 40000;  // about 24 km at mid latitudes

void BM_SpatialGridBuild(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const auto scale = static_cast<float>(state.range(1));
  std::mt19937 random(11);
  std::uniform_int_distribution<int32_t> coordinate(0, kBoxSide);
  std::uniform_int_distribution<int32_t> weight(1, 20);
  std::vector<HeatPoint> points(count);
  for (HeatPoint& point : points) {
    point = {17000000 + coordinate(random), 11900000 + coordinate(random), weight(random)};
  }
  SpatialGrid grid;
  grid.minX = 17000000;
  grid.minY = 11900000;
  grid.maxX = 17000000 + kBoxSide;
  grid.maxY = 11900000 + kBoxSide;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::size_t before = allocatedBytes();
    grid.build(points, scale);
    bytes = allocatedBytes() - before;
    benchmark::DoNotOptimize(grid.values.data());
  }
  const auto fineCells = static_cast<double>(grid.fineColumns) * grid.fineRows;
  state.counters["grid_bytes"] = fineCells * sizeof(float) * (1.0 + 1.0 / 36.0);
  state.counters["allocated_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SpatialGridBuild)
    ->ArgsProduct({{100, 10000, 100000}, {1, 4}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
