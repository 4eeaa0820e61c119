/*
 * Runs the shared Tessellator instance and multiRingPolygonToSpans over the same area sets: every
 * Monaco area and a synthetic star with holes. runTessellator first turns each area's packed
 * points into rings of double triples, outside the timing. An untimed pass over all polygons then
 * counts output vertices. The timed loop repeats every polygon and reads allocationCount around
 * each call. runSpans does the same on the raw points, and both report items as input points times
 * iterations.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "bench/shared/vxcc/base/geometry/BenchShapes.h"
#include "shared/vxcc/base/geometry/PolygonSpans.h"
#include "shared/vxcc/style/gl/Tessellator.h"

// The tessellator over every Monaco area and over the star with fifty holes, beside the span
// fill of the same areas. Reported: input points per second, output vertices per input point,
// and operator-new allocations per polygon once warm (GLU's own mallocs are not counted).
namespace {

using Rings = std::vector<std::vector<std::array<double, 3>>>;

// ringSizes splits points into consecutive runs; e.g. sizes {4, 3} give ring 0 points 0 to 3 and
// ring 1 points 4 to 6, and z is always 0.
Rings ringsOf(const MonacoArea& area) {
  Rings rings;
  std::size_t start = 0;
  for (std::uint16_t size : area.ringSizes) {
    std::vector<std::array<double, 3>> ring;
    for (std::size_t index = start; index < start + size; ++index) {
      ring.push_back({{static_cast<double>(area.points[index].x),
                       static_cast<double>(area.points[index].y), 0.0}});
    }
    rings.push_back(std::move(ring));
    start += size;
  }
  return rings;
}

std::size_t tessellate(const Rings& rings, std::vector<float>& out) {
  Tessellator& tessellator = Tessellator::instance();
  // The session stays alive until return, covering the polygon's definition and the reads of its
  // primitives.
  Tessellator::Session session(tessellator);
  tessellator.setWindingRule(Tessellator::kWindingOdd);
  tessellator.beginPolygon();
  for (const auto& ring : rings) {
    // Passes the first point's coordinates and the ring's point count.
    tessellator.addContour(ring.front().data(), static_cast<int>(ring.size()));
  }
  tessellator.endPolygon();
  // A tessellation error yields 0 vertices and emits nothing into out.
  if (tessellator.errorCode() != 0) {
    return 0;
  }
  for (std::size_t index = 0; index < tessellator.primitives().size(); ++index) {
    Tessellator::emitTrianglesCompact(tessellator.primitiveTypes()[index], out,
                                      tessellator.primitives()[index]);
  }
  // Counted as two floats per vertex; e.g. 12 floats give 6 vertices.
  return out.size() / 2;
}

void runTessellator(benchmark::State& state, const std::vector<MonacoArea>& areas) {
  std::vector<Rings> polygons;
  std::size_t inputPoints = 0;
  for (const MonacoArea& area : areas) {
    polygons.push_back(ringsOf(area));
    inputPoints += area.points.size();
  }
  std::vector<float> out;
  std::size_t outputVertices = 0;
  // The untimed pass supplies out_per_in; clearing out makes each count cover one polygon only.
  for (const Rings& rings : polygons) {
    outputVertices += tessellate(rings, out);
    out.clear();
  }
  std::uint64_t allocations = 0;
  std::uint64_t calls = 0;
  for (auto _ : state) {
    for (const Rings& rings : polygons) {
      // The allocation delta is taken around each call. Because clear keeps out's capacity, a warm
      // vector adds no allocations of its own.
      const std::uint64_t before = allocationCount();
      benchmark::DoNotOptimize(tessellate(rings, out));
      allocations += allocationCount() - before;
      out.clear();
      ++calls;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * inputPoints));
  // E.g. 3,000 output vertices from 1,000 input points gives 3.
  state.counters["out_per_in"] = static_cast<double>(outputVertices) / inputPoints;
  state.counters["allocs_per_polygon"] =
      calls == 0 ? 0.0 : static_cast<double>(allocations) / static_cast<double>(calls);
}

void runSpans(benchmark::State& state, const std::vector<MonacoArea>& areas) {
  std::size_t inputPoints = 0;
  std::size_t outputVertices = 0;
  std::vector<float> out;
  for (const MonacoArea& area : areas) {
    inputPoints += area.points.size();
    // The return value is added as the vertex count; the ring count and sizes come straight from
    // the area.
    outputVertices += static_cast<std::size_t>(multiRingPolygonToSpans(
        out, area.points.data(), static_cast<int>(area.ringSizes.size()), area.ringSizes.data(), 0,
        nullptr));
    out.clear();
  }
  std::uint64_t allocations = 0;
  std::uint64_t calls = 0;
  for (auto _ : state) {
    for (const MonacoArea& area : areas) {
      const std::uint64_t before = allocationCount();
      benchmark::DoNotOptimize(multiRingPolygonToSpans(out, area.points.data(),
                                                       static_cast<int>(area.ringSizes.size()),
                                                       area.ringSizes.data(), 0, nullptr));
      allocations += allocationCount() - before;
      out.clear();
      ++calls;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * inputPoints));
  state.counters["out_per_in"] = static_cast<double>(outputVertices) / inputPoints;
  state.counters["allocs_per_polygon"] =
      calls == 0 ? 0.0 : static_cast<double>(allocations) / static_cast<double>(calls);
}

void BM_TessellateMonacoAreas(benchmark::State& state) {
  runTessellator(state, monacoAreas());
}
BENCHMARK(BM_TessellateMonacoAreas)->Unit(benchmark::kMillisecond);

void BM_SpanFillMonacoAreas(benchmark::State& state) {
  runSpans(state, monacoAreas());
}
BENCHMARK(BM_SpanFillMonacoAreas)->Unit(benchmark::kMillisecond);

void BM_TessellateStarWithFiftyHoles(benchmark::State& state) {
  // One area: the star built by syntheticStar(10000, 50).
  runTessellator(state, {syntheticStar(10000, 50)});
}
BENCHMARK(BM_TessellateStarWithFiftyHoles)->Unit(benchmark::kMillisecond);

void BM_SpanFillStarWithFiftyHoles(benchmark::State& state) {
  runSpans(state, {syntheticStar(10000, 50)});
}
BENCHMARK(BM_SpanFillStarWithFiftyHoles)->Unit(benchmark::kMillisecond);

}  // namespace
