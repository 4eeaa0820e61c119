/*
 * Times each line-geometry builder over every Monaco road from the shared bench fixtures, counting
 * input points as items. runRoads sums the point count once, then in each timed iteration clears
 * the position and texture buffers before every road and hands the builder that road's points and
 * count, so only the last road's output remains after an iteration. Each benchmark wraps one
 * builder in a lambda with the same four-argument shape and ignores the buffers that builder does
 * not use. Builders that take a PartRange all write into the one file-scope range.
 */
#include <benchmark/benchmark.h>

#include "bench/shared/vxcc/base/geometry/BenchShapes.h"
#include "shared/vxcc/base/geometry/LineListBuilders.h"
#include "shared/vxcc/base/geometry/SimplifiedPolyline.h"
#include "shared/vxcc/base/geometry/ThickPolyline.h"

namespace {

// Every Monaco road through one builder; items are input points.
template <typename Build>
void runRoads(benchmark::State& state, Build build) {
  std::vector<float> positions;
  std::vector<float> texture;
  std::size_t points = 0;
  // Summed once outside the timed loop, so each iteration counts the total points of all roads as
  // its items.
  for (const MonacoRoad& road : monacoRoads())
    points += road.points.size();
  for (auto _ : state) {
    for (const MonacoRoad& road : monacoRoads()) {
      // clear keeps the vectors' capacity, so after the first pass the builders append into
      // storage already sized for the largest road.
      positions.clear();
      texture.clear();
      build(positions, texture, road.points.data(), static_cast<int>(road.points.size()));
    }
    // Keeps the compiler from treating the builders' output as unused and dropping the calls.
    benchmark::DoNotOptimize(positions.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points));
}

using Points = const vec2<int>*;
using Floats = std::vector<float>;
// Shared by every builder that takes a PartRange; nothing here reads it back.
PartRange range;

void BM_RoadsLineList(benchmark::State& state) {
  runRoads(state, [](Floats& p, Floats&, Points pts, int n) {
    appendLineListVertices(p, pts, n, 0, &range);
  });
}
void BM_RoadsOffsetLineList(benchmark::State& state) {
  runRoads(state, [](Floats& p, Floats&, Points pts, int n) {
    appendOffsetLineListVertices(p, pts, n, 5.0f, 0, &range);
  });
}
void BM_RoadsOffsetPolyline(benchmark::State& state) {
  // Declared outside the lambda so its capacity is reused across roads and iterations, like the
  // buffers in runRoads.
  std::vector<vec2<int>> out;
  runRoads(state, [&out](Floats&, Floats&, Points pts, int n) {
    out.clear();
    offsetPolyline(pts, n, 5.0f, out);
  });
}
void BM_RoadsTexturedLine(benchmark::State& state) {
  runRoads(state, [](Floats& p, Floats& t, Points pts, int n) {
    appendTexturedLineVertices(p, t, pts, n, 64, 0, &range);
  });
}
void BM_RoadsOutline(benchmark::State& state) {
  runRoads(state, [](Floats& p, Floats&, Points pts, int n) {
    appendOutlineLineVertices(p, pts, n, &range);
  });
}
void BM_RoadsMultiRingOutline(benchmark::State& state) {
  runRoads(state, [](Floats& p, Floats&, Points pts, int n) {
    // The whole road is passed as one ring, with its point count narrowed to the uint16_t
    // ring-size type.
    const std::uint16_t size = static_cast<std::uint16_t>(n);
    appendMultiRingOutlineVertices(p, pts, 1, &size, &range);
  });
}
void BM_RoadsSimplifiedPolyline(benchmark::State& state) {
  runRoads(state, [](Floats& p, Floats&, Points pts, int n) {
    appendSimplifiedPolyline(p, pts, n, 20, &range);
  });
}
void BM_RoadsThickPolyline(benchmark::State& state) {
  runRoads(state, [](Floats& p, Floats& t, Points pts, int n) {
    appendThickPolyline(pts, n, p, t, 3.0f, 1.0f, 1, &range);
  });
}

BENCHMARK(BM_RoadsLineList);
BENCHMARK(BM_RoadsOffsetLineList);
BENCHMARK(BM_RoadsOffsetPolyline);
BENCHMARK(BM_RoadsTexturedLine);
BENCHMARK(BM_RoadsOutline);
BENCHMARK(BM_RoadsMultiRingOutline);
BENCHMARK(BM_RoadsSimplifiedPolyline);
BENCHMARK(BM_RoadsThickPolyline);

}  // namespace
