// The host's shapes as they are added: a polygon of 1,000 and 10,000 points with its fill and
// solid border, a circle of 70 and 18,000 outline segments with its fan and solid outline; and
// a dotted outline along a 10,000-point ring rebuilt after a zoom step, as the draw does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/overlays/shapes/DottedOutline.h"
#include "shared/vxcc/overlays/shapes/DrawableObjectsLayer.h"
#include "shared/vxcc/state/ZoomScaleTable.h"

namespace {

const GLColor kFill{1.0f, 0.0f, 0.0f, 0.5f};
const GLColor kBorder{0.0f, 0.0f, 1.0f, 1.0f};
// Over Monaco's harbour; the rings have a radius of 2,000 Mercator units.
constexpr double kCentreX = 17465000.0;
constexpr double kCentreY = 11816000.0;
constexpr double kRadius = 2000.0;

std::vector<VXCoordinate> ring(int count) {
  std::vector<VXCoordinate> points;
  for (int i = 0; i < count; ++i) {
    const double angle = 2.0 * M_PI * i / count;
    const vec2<double> gps =
        mercatorToGPS(kCentreX + kRadius * std::cos(angle), kCentreY + kRadius * std::sin(angle));
    points.push_back(VXCoordinate{gps.y, gps.x});
  }
  return points;
}

void reportAllocations(benchmark::State& state, std::size_t before) {
  state.counters["allocations"] = benchmark::Counter(
      static_cast<double>(allocationCount() - before), benchmark::Counter::kAvgIterations);
}

// Argument: the polygon's points.
void BM_AddPolygon(benchmark::State& state) {
  ZoomScaleTable::fill();
  const std::vector<VXCoordinate> points = ring(static_cast<int>(state.range(0)));
  DrawableObjectsLayer layer;
  const std::size_t before = allocationCount();
  for (auto _ : state) {
    layer.addPolygon(1, points, kFill, kBorder, 4, 0, 0, 0);
  }
  reportAllocations(state, before);
}
BENCHMARK(BM_AddPolygon)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Argument: the outline's segments.
void BM_AddCircle(benchmark::State& state) {
  ZoomScaleTable::fill();
  const vec2<double> gps = mercatorToGPS(kCentreX, kCentreY);
  const VXCoordinate centre{gps.y, gps.x};
  DrawableObjectsLayer layer;
  const std::size_t before = allocationCount();
  for (auto _ : state) {
    layer.addCircle(1, centre, static_cast<float>(kRadius), static_cast<int>(state.range(0)), kFill,
                    kBorder, 4, 0, 0, 0);
  }
  reportAllocations(state, before);
}
BENCHMARK(BM_AddCircle)->Arg(70)->Arg(18000)->Unit(benchmark::kMicrosecond);

// A dotted outline (dashes 6, gaps 6, width 4) of a closed 10,000-point ring, rebuilt for the
// map scale of the next zoom at each iteration: zooms 16 and 17 in turn.
void BM_DottedRebuildAfterZoomStep(benchmark::State& state) {
  std::vector<vec2<float>> path;
  for (int i = 0; i <= 10000; ++i) {
    const double angle = 2.0 * M_PI * i / 10000;
    path.push_back({static_cast<float>(kRadius * std::cos(angle)),
                    static_cast<float>(kRadius * std::sin(angle))});
  }
  DottedOutline outline;
  DottedOutline::Pattern pattern;
  pattern.paths[0] = &path;
  pattern.dashLength = 6.0f;
  pattern.gapLength = 6.0f;
  pattern.width = 4.0f;
  pattern.colour = kBorder;
  bool closer = false;
  double quads = 0.0;
  for (auto _ : state) {
    outline.update(pattern, closer ? 1.0f : 0.5f);
    quads += static_cast<double>(outline.quadCount());
    closer = !closer;
  }
  state.counters["quads"] = benchmark::Counter(quads, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DottedRebuildAfterZoomStep)->Unit(benchmark::kMicrosecond);

}  // namespace
