// The globe at zoom 2 over Europe through the flat interface at 640 x 960, screen scale 2,
// with the kit's border file: whole frames with the country borders and without them (the
// label passes' border step left out), and the draw calls the borders add, one line strip
// per polyline of the file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/shared/vxcc/render/MonacoFrameEngine.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/render/passes/GlobeBorders.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "tests/shared/vxcc/render/ForwardingLabelPasses.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr double kLongitude = 5.0;
constexpr double kLatitude = 47.0;
constexpr float kZoom = 2.0f;
constexpr int kWarmUpFrames = 200;
constexpr auto kWarmUpPause = std::chrono::milliseconds(40);

MonacoFrameEngine& engine() {
  static MonacoFrameEngine engine({.name = "globe-borders-bench",
                                   .width = kWidth,
                                   .height = kHeight,
                                   .useWorldTextures = true,
                                   .useGlobe = true,
                                   .cacheSize = 64u << 20});
  return engine;
}

// The renderer's label passes without the globe's borders.
class BorderlessPasses : public ForwardingLabelPasses {
 public:
  using ForwardingLabelPasses::ForwardingLabelPasses;
  void drawGlobeBorders(const VXViewState&) override {}
};

// The globe over Europe, its textures loaded; false when the frame draws no globe.
bool showGlobe() {
  VX_SetView3D(0);
  VX_SetViewPosition(kLongitude, kLatitude, 0, 0);
  VX_SetZoom(kZoom, 0, 0);
  VX_SetAngle(0.0f, 0, 0);
  engine().warmUp(kWarmUpFrames, kWarmUpPause);
  return MonacoFrameEngine::renderer().lastFrame().globeDrawn;
}

bool ready() {
  static const bool ready = engine().ready() && showGlobe();
  return ready;
}

// Arg 0: without borders; 1: with them. Reports the p50 frame and the borders' draw calls.
void BM_GlobeFrame(benchmark::State& state) {
  if (!ready()) {
    state.SkipWithError("the engine drew no globe");
    return;
  }
  const bool borders = state.range(0) == 1;
  MapRenderer& renderer = MonacoFrameEngine::renderer();
  if (!borders) {
    engine().gl().run([&renderer] {
      renderer.setLabelPasses(std::make_shared<BorderlessPasses>(renderer.mapLabelPasses()));
    });
  }
  // The first globe frame with borders loads the file.
  engine().frame();
  std::vector<double> times;
  for (auto _ : state) {
    const double seconds = engine().frame();
    times.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  GlobeBorders file(std::string(YPK_BUILT_STYLES) + "Common/");
  file.ensureLoaded();
  state.counters["frame_p50_us"] = MonacoFrameEngine::median(times) * 1e6;
  state.counters["border_draw_calls"] = borders ? static_cast<double>(file.polylines().size()) : 0;
  if (!borders) {
    engine().gl().run([&renderer] {
      renderer.setLabelPasses(
          std::shared_ptr<FrameLabelPasses>(&renderer.mapLabelPasses(), [](FrameLabelPasses*) {}));
    });
  }
}
BENCHMARK(BM_GlobeFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
