/*
 * Times rasterising a polygon ring into a 512 by 512 grid, and point-in-polygon tests. runRaster
 * fills the whole grid box with the ring on every iteration and counts each pass as all grid
 * cells. After timing, it reports how many cells hold the fill value as cells_set. The fan
 * benchmark builds a three-quarter disc and the Monaco benchmark rescales the largest fixture
 * area's outer ring into the grid. The scan benchmark moves a probe across a 1000-vertex zigzag
 * ring.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "bench/shared/vxcc/base/geometry/BenchShapes.h"
#include "shared/vxcc/base/geometry/PointInPolygon.h"
#include "shared/vxcc/base/geometry/RasterGrid.h"

namespace {

constexpr int kSide = 512;

void runRaster(benchmark::State& state, const std::vector<vec2<int>>& ring) {
  // Allocated once and never cleared between passes, so cells_set counts fill-value cells left
  // after the last pass.
  std::vector<std::uint32_t> grid(kSide * kSide, 0);
  const IntBox box(0, 0, kSide - 1, kSide - 1);
  for (auto _ : state) {
    rasterizePolygonToGrid(grid.data(), kSide, kSide, box, ring.data(),
                           static_cast<int>(ring.size()), 0xFFFFFFFFu);
    benchmark::DoNotOptimize(grid.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide);
  state.counters["cells_set"] =
      static_cast<double>(std::count(grid.begin(), grid.end(), 0xFFFFFFFFu));
}

// Items are grid cells: millions of cells per second.
void BM_RasterArcFan(benchmark::State& state) {
  std::vector<vec2<int>> fan{{256, 256}};
  for (int i = 0; i < 35; ++i) {
    // i runs 0 to 34, so the angle goes from 0 to 1.5π. With the centre point this makes a
    // 36-point ring covering three quarters of a radius-250 circle around (256,256).
    const double angle = std::numbers::pi * 1.5 * i / 34;
    fan.emplace_back(static_cast<int>(256 + 250 * std::cos(angle)),
                     static_cast<int>(256 + 250 * std::sin(angle)));
  }
  runRaster(state, fan);
}
BENCHMARK(BM_RasterArcFan);

void BM_RasterLargestMonacoArea(benchmark::State& state) {
  const MonacoArea& area = largestMonacoArea();
  int extent = 1;
  // The outer ring is the first ringSizes[0] points. extent is their largest x or y, and at least
  // 1, so the division below never divides by zero.
  for (int i = 0; i < area.ringSizes[0]; ++i) {
    extent = std::max({extent, area.points[i].x, area.points[i].y});
  }
  std::vector<vec2<int>> ring;
  for (int i = 0; i < area.ringSizes[0]; ++i) {
    // The product is taken in 64 bits so x * 511 cannot overflow int. Scaling by 511 / extent maps
    // a coordinate equal to extent to 511, the last grid cell.
    ring.emplace_back(static_cast<int>(static_cast<std::int64_t>(area.points[i].x) * 511 / extent),
                      static_cast<int>(static_cast<std::int64_t>(area.points[i].y) * 511 / extent));
  }
  runRaster(state, ring);
}
BENCHMARK(BM_RasterLargestMonacoArea);

void BM_PointInPolygonScan(benchmark::State& state) {
  std::vector<vec2<float>> ring;
  for (int i = 0; i < 1000; ++i) {
    const double angle = 2 * std::numbers::pi * i / 1000;
    // Alternating radii of 1000 and 800 make a zigzag ring of 1000 vertices.
    const double radius = i % 2 == 0 ? 1000 : 800;
    ring.emplace_back(static_cast<float>(radius * std::cos(angle)),
                      static_cast<float>(radius * std::sin(angle)));
  }
  float x = -900;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pointInPolygonScan(x, 13.5f, ring.data(), 1000));
    // Steps by 7.25 from -900 and wraps back once past 900, so successive calls test different
    // points.
    x = x > 900 ? -900 : x + 7.25f;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_PointInPolygonScan);

}  // namespace
