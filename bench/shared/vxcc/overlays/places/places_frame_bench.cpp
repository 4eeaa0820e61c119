// Frames over Monaco's harbour at zoom 13, 640 x 960 at screen scale 2, tiles warm, with the
// application's places: none, the generated guide's spots (as the map view sends them: bitmap
// markers on layer 0, or the kit's pin replaced by the marker file on layer 7), or 2,000
// places with the kit's pin spread over the view; on cluster layer 0, never clustered, or on
// layer 7, clustered. Arguments: the place set (0 none, 1 spots, 2 synthetic) and the layer.
// - Frame times on the GL thread with the frame's GL work finished, p50 and p99, and the
//   allocations per frame in every thread of the process after the layout has settled.
// - Then frames with the annotation pass timed on its own, the GL work finished around it:
//   its time and its share of those frames.
// Every frame counts on stderr as "frames N", which scripts/callgrind-frame divides by
// (YPK_CALLGRIND_BENCH=bench_vx_overlays_places_frame).
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "bench/shared/vxcc/render/MonacoFrameEngine.h"
#include "shared/vxcc/interface/overlays/VXCustomPoiInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/overlays/clusters/ClusterLayer.h"
#include "shared/vxcc/render/labels/MapLabelPasses.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "tests/shared/vxcc/interface/GuideSpots.h"
#include "tests/shared/vxcc/render/ForwardingLabelPasses.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr double kLongitude = 7.4246;
constexpr double kLatitude = 43.7384;
constexpr float kZoom = 13.0f;
constexpr int kFrameLimit = 50;
constexpr auto kWarmUpPause = std::chrono::milliseconds(40);
// Frames after the tiles are in: the layout job places and clusters the places, and the
// passes' buffers reach their size.
constexpr int kSettleFrames = 20;
constexpr int kMeteredFrames = 30;

enum PlaceSet : int { kNoPlaces, kGuideSpots, kSynthetic };
constexpr int kSyntheticPlaces = 2000;
constexpr int32_t kFirstSyntheticId = 1000;
// About the view's half width and height at zoom 13 in degrees.
constexpr double kSpreadLongitude = 0.026;
constexpr double kSpreadLatitude = 0.029;
constexpr int kClusteredClass = 2;
constexpr int kUnclusteredClass = 4;

MonacoFrameEngine& engine() {
  static MonacoFrameEngine engine({.name = "places-frame-bench",
                                   .width = kWidth,
                                   .height = kHeight,
                                   .cacheSize = 64u << 20,
                                   .reportFrames = true});
  return engine;
}

MapRenderer& renderer() {
  return MonacoFrameEngine::renderer();
}

const std::vector<GuideSpot>& guideSpots() {
  static const std::vector<GuideSpot> spots = [] {
    std::string error;
    return readGuideSpots(YPK_GUIDE_DIR, "1", error);
  }();
  return spots;
}

bool showView() {
  static const bool shown = [] {
    if (!engine().ready()) {
      return false;
    }
    VX_SetViewPosition(kLongitude, kLatitude, 0, 0);
    VX_SetZoom(kZoom, 0, 0);
    return engine().warmUp(kFrameLimit, kWarmUpPause) != 0;
  }();
  return shown;
}

// The kit's pin at evenly drawn positions over the view, the same on every run.
std::size_t addSyntheticPlaces(int32_t layer) {
  std::minstd_rand random(31);
  std::uniform_real_distribution<double> longitude(kLongitude - kSpreadLongitude,
                                                   kLongitude + kSpreadLongitude);
  std::uniform_real_distribution<double> latitude(kLatitude - kSpreadLatitude,
                                                  kLatitude + kSpreadLatitude);
  VXCustomPOIInfo secondHalf;
  secondHalf.clusterLayer = layer;
  const int clusterClass = layer == 0 ? kUnclusteredClass : kClusteredClass;
  for (int i = 0; i < kSyntheticPlaces; ++i) {
    double x = 0.0;
    double y = 0.0;
    VX_GPSToMercator(longitude(random), latitude(random), &x, &y);
    VX_AddCustomPOI(kFirstSyntheticId + i, x, y, kGuideSpotPin, 0, 0, "FFFFFF", 1, clusterClass, 4,
                    secondHalf);
  }
  return kSyntheticPlaces;
}

std::size_t addPlaces(PlaceSet set, int32_t layer) {
  return engine()
      .gl()
      .run([set, layer]() -> std::size_t {
        VX_DeleteAllCustomPOIs();
        switch (set) {
          case kGuideSpots:
            return layer == 0 ? addSpotsAsMarkers(guideSpots(), YPK_GUIDE_DIR)
                              : addSpotsOnClusterLayer(guideSpots(), YPK_GUIDE_DIR, layer);
          case kSynthetic:
            return addSyntheticPlaces(layer);
          case kNoPlaces:
            break;
        }
        return 0;
      })
      .value();
}

// The clusters the layer's grid holds after the last frame.
std::size_t clustersOf(int32_t layer) {
  ClusterLayer& layers = renderer().clusterLayer();
  std::lock_guard guard(layers.mutex());
  std::size_t clusters = 0;
  for (const ClusterLayerNode& node : layers.layers()) {
    if (node.grid.layerId() == layer) {
      clusters += node.grid.clusters().size();
    }
  }
  return clusters;
}

// The renderer's own passes with the annotation pass timed, its GL work finished.
class MeteredAnnotations : public ForwardingLabelPasses {
 public:
  using ForwardingLabelPasses::ForwardingLabelPasses;

  void drawAnnotations(const VXViewState& view, bool view3D) override {
    glFinish();
    const Clock::time_point start = Clock::now();
    passes_.drawAnnotations(view, view3D);
    glFinish();
    microseconds_ += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  }

  double microseconds() const { return microseconds_; }

 private:
  double microseconds_ = 0.0;
};

double percentile(std::vector<double> times, double fraction) {
  if (times.empty()) {
    return 0.0;
  }
  std::sort(times.begin(), times.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(times.size() - 1));
  return times[index];
}

void BM_PlacesFrame(benchmark::State& state) {
  const auto set = static_cast<PlaceSet>(state.range(0));
  const auto layer = static_cast<int32_t>(state.range(1));
  if (!showView()) {
    state.SkipWithError("the engine or the Monaco view did not come up");
    return;
  }
  if (set == kGuideSpots && guideSpots().empty()) {
    state.SkipWithError("the generated guide's spots are missing");
    return;
  }
  const std::size_t added = addPlaces(set, layer);
  for (int frame = 0; frame < kSettleFrames; ++frame) {
    engine().finishedFrame();
  }
  std::vector<double> times;
  std::size_t allocations = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::size_t allocationsBefore = allocationCount();
    const std::size_t bytesBefore = allocatedBytes();
    const double seconds = engine().finishedFrame();
    allocations += allocationCount() - allocationsBefore;
    bytes += allocatedBytes() - bytesBefore;
    times.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  auto metered = std::make_shared<MeteredAnnotations>(renderer().mapLabelPasses());
  renderer().setLabelPasses(metered);
  double meteredSeconds = 0.0;
  for (int frame = 0; frame < kMeteredFrames; ++frame) {
    meteredSeconds += engine().finishedFrame();
  }
  renderer().setLabelPasses(
      std::shared_ptr<FrameLabelPasses>(&renderer().mapLabelPasses(), [](FrameLabelPasses*) {}));
  const double frames = static_cast<double>(std::max<std::size_t>(times.size(), 1));
  state.counters["places"] = static_cast<double>(added);
  state.counters["clusters"] = static_cast<double>(clustersOf(layer));
  state.counters["p50_us"] = percentile(times, 0.5) * 1e6;
  state.counters["p99_us"] = percentile(times, 0.99) * 1e6;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / frames;
  const double annotations = metered->microseconds() / kMeteredFrames;
  state.counters["annotation_us"] = annotations;
  state.counters["annotation_share"] =
      meteredSeconds > 0.0 ? annotations / (meteredSeconds * 1e6 / kMeteredFrames) : 0.0;
  engine().gl().run([] { VX_DeleteAllCustomPOIs(); });
}
BENCHMARK(BM_PlacesFrame)
    ->Args({kNoPlaces, 0})
    ->Args({kGuideSpots, 0})
    ->Args({kGuideSpots, 7})
    ->Args({kSynthetic, 0})
    ->Args({kSynthetic, 7})
    // Frames of llvmpipe take long on a busy machine: a fixed count gives p99 some meaning.
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
