#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "shared/vxcc/overlays/clusters/ClusterGrid.h"

// One clustering run (cluster and publish) of the map places' grid over 1,000 and 10,000
// places spread over a 640 x 960 point view at screen scale 2, as the label pass feeds it:
// while panning 15 points a frame at one zoom, and while zooming in and out by 1.3, which
// rebuilds on each zoom in. The counter tells the clusters kept per run.
namespace {

constexpr float kScreenScale = 2.0f;
constexpr double kWidth = 640.0;
constexpr double kHeight = 960.0;
constexpr double kCentre = 1 << 24;
constexpr double kPanPoints = 15.0;
constexpr double kZoomStep = 1.3;

struct Place {
  int32_t x;
  int32_t y;
  int32_t category;
  std::string name;
};

std::vector<Place> placesIn(size_t count) {
  std::mt19937 random(28);
  // Spread over the view and its border at scale 1, so panning moves places in and out.
  std::uniform_real_distribution<double> x(-kWidth * 0.75, kWidth * 0.75);
  std::uniform_real_distribution<double> y(-kHeight * 0.75, kHeight * 0.75);
  std::uniform_int_distribution<int32_t> category(0, 400);
  std::vector<Place> places;
  for (size_t i = 0; i < count; ++i) {
    places.push_back({static_cast<int32_t>(kCentre + x(random)),
                      static_cast<int32_t>(kCentre + y(random)), category(random),
                      "Place " + std::to_string(i)});
  }
  return places;
}

// The visible area scaled by 1.25 about its centre, as the renderer passes it.
ClusterGrid::Corners cornersAround(double centreX, double scale) {
  const double halfWidth = kWidth / 2 * 1.25 / scale;
  const double halfHeight = kHeight / 2 * 1.25 / scale;
  return {{{centreX - halfWidth, kCentre - halfHeight},
           {centreX + halfWidth, kCentre - halfHeight},
           {centreX + halfWidth, kCentre + halfHeight},
           {centreX - halfWidth, kCentre + halfHeight}}};
}

void runClustering(benchmark::State& state, bool zooming) {
  const std::vector<Place> places = placesIn(static_cast<size_t>(state.range(0)));
  ClusterGrid grid{0, static_cast<uint32_t>(150 * kScreenScale), kScreenScale};
  std::vector<std::vector<IconRecord>> markers(1024);
  size_t runs = 0;
  size_t kept = 0;
  for (auto _ : state) {
    const bool odd = runs % 2 == 1;
    const double scale = zooming && odd ? kZoomStep : 1.0;
    const double centreX = kCentre + (!zooming && odd ? kPanPoints : 0.0);
    const ClusterGrid::Corners corners = cornersAround(centreX, scale);
    state.PauseTiming();
    for (std::vector<IconRecord>& list : markers) {
      list.clear();
    }
    for (const Place& place : places) {
      grid.addCandidate(place.x, place.y, 0, 0, place.category, place.name, 0, 0, 0);
    }
    state.ResumeTiming();
    grid.cluster(corners, 0.0, scale, centreX, kCentre, false);
    grid.publish(markers);
    kept += grid.clusters().size();
    ++runs;
  }
  state.counters["clusters_kept_per_run"] = benchmark::Counter(
      static_cast<double>(kept) / static_cast<double>(std::max<size_t>(runs, 1)));
}

void BM_ClusterGridPanning(benchmark::State& state) {
  runClustering(state, false);
}
void BM_ClusterGridZooming(benchmark::State& state) {
  runClustering(state, true);
}

BENCHMARK(BM_ClusterGridPanning)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClusterGridZooming)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
