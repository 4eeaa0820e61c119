// One-way arrow placement over Monaco at zoom 17 on the densest one-way streets of the data,
// through the flat interface at 640 x 960, screen scale 2, tiles warm: the placement alone in
// tile and list mode (per road tile and arrows per second) and a frame with arrows, of which
// the overlay pass's second placement in tile mode costs one placement more.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/gl/GLThread.h"
#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/interface/VXCameraInterface.h"
#include "shared/vxcc/interface/VXDisplayInterface.h"
#include "shared/vxcc/interface/VXEngineLifecycle.h"
#include "shared/vxcc/interface/VXRenderLoopInterface.h"
#include "shared/vxcc/interface/VXSettingsInterface.h"
#include "shared/vxcc/interface/state/VXEngineState.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "tests/shared/vxcc/render/OneWayStreets.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr float kZoom = 17.0f;

using FrameTarget = platform::GLResult<platform::OffscreenFramebuffer>;

MapRenderer& renderer() {
  return *VXEngineState::instance().renderer;
}

// The engine of the process on the one-way view, its tiles built.
struct Engine {
  std::unique_ptr<platform::GLThread> gl;
  std::unique_ptr<FrameTarget> target;
  std::string scratch;
  bool ready = false;

  static Engine& instance() {
    static Engine engine;
    return engine;
  }

  Engine() {
    char pattern[] = "/tmp/ypk-arrows-bench-XXXXXX";
    scratch = mkdtemp(pattern) != nullptr ? pattern : "/tmp/ypk-arrows-bench";
    std::error_code error;
    std::filesystem::create_directories(scratch + "/data/v1", error);
    std::filesystem::copy(YPK_MONACO_VERSION, scratch + "/data/v1/20150413",
                          std::filesystem::copy_options::recursive, error);
    const std::string styles = YPK_BUILT_STYLES;
    VXInitParameters parameters;
    parameters.dataPaths[0] = scratch + "/data";
    parameters.commonResourcesPath = styles + "Common/";
    parameters.shadersPath = styles + "Shaders/";
    parameters.mapServerUrl = "http://127.0.0.1:9/maps/";
    parameters.styleFolderPath = styles + "DayStyle/";
    parameters.styleFilePath = styles + "DayStyle/daystyle.json";
    parameters.styleDetailLevel = 1;
    parameters.displayDensity = 2;
    parameters.screenScale = 2.0f;
    parameters.viewWidth = kWidth;
    parameters.viewHeight = kHeight;
    parameters.showOneWays = true;
    parameters.roadCacheSize = parameters.shapeCacheSize = parameters.poiCacheSize = 64u << 20;
    auto started = platform::GLThread::start();
    if (error || !started || !VX_Initialize(parameters)) {
      return;
    }
    gl = std::move(started.value());
    target = std::make_unique<FrameTarget>(
        gl->run([] {
            return platform::OffscreenFramebuffer::create(
                {kWidth, kHeight, platform::ColourAttachment::Texture, false});
          }).value());
    ready = *target && gl->run([] { return VX_InitializeGL(0, 0, 0); }).value() == 0;
    if (!ready) {
      return;
    }
    gl->run([] { VX_SetViewport(0, 0, kWidth, kHeight); });
    VX_SetZoom(kZoom, 0, 0);
    const auto content = VXEngineState::instance().currentStyle.load()->snapshot();
    const double side = kWidth / (static_cast<double>(renderer().getScale()) * 2.0);
    const OneWayStreets streets = OneWayStreets::densest(
        *VXEngineState::instance().mapAccess, scratch + "/data/v1/20150413/cache",
        content->roadCodes[static_cast<std::size_t>(kZoom)], side);
    const vec2<double> gps = streets.gps();
    VX_SetViewPosition(gps.x, gps.y, 0, 0);
    // The tiles are built on the engine's threads, which a loaded machine slows down.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      this->frame();
    } while (renderer().lastFrame().missingTiles != 0 &&
             std::chrono::steady_clock::now() < deadline);
    ready = renderer().lastFrame().missingTiles == 0;
  }

  ~Engine() {
    if (gl != nullptr) {
      gl->run([this] { target.reset(); });
    }
    VX_Finalize();
    std::error_code error;
    std::filesystem::remove_all(scratch, error);
  }

  // One frame; its time on the GL thread in seconds.
  double frame() {
    return gl
        ->run([this] {
          target->value().bind();
          const auto start = std::chrono::steady_clock::now();
          VX_Render(1);
          return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        })
        .value();
  }

  // One placement for the last frame's view; its time in seconds.
  double place() {
    return gl
        ->run([] {
          const auto start = std::chrono::steady_clock::now();
          renderer().placeOneWayArrows(renderer().frameView());
          return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        })
        .value();
  }
};

double median(std::vector<double> times) {
  if (times.empty()) {
    return 0.0;
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Arg 0: tile mode; 1: list mode (bicycle lanes drawn).
void BM_PlaceOneWayArrows(benchmark::State& state) {
  Engine& engine = Engine::instance();
  if (!engine.ready) {
    state.SkipWithError("the engine did not start on the Monaco data");
    return;
  }
  VX_RenderBicycleLanes(state.range(0) == 1 ? 1 : 0);
  engine.frame();
  std::vector<double> times;
  for (auto _ : state) {
    const double seconds = engine.place();
    times.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  const double p50 = median(times);
  const auto tiles = static_cast<double>(renderer().visibleRoadTileIds().size());
  const auto arrows = static_cast<double>(renderer().oneWayArrows().placedArrows());
  state.counters["road_tiles"] = tiles;
  state.counters["arrows"] = arrows;
  state.counters["us_per_road_tile"] = tiles > 0.0 ? p50 * 1e6 / tiles : 0.0;
  state.counters["arrows_per_s"] = p50 > 0.0 ? arrows / p50 : 0.0;
  VX_RenderBicycleLanes(0);
}
BENCHMARK(BM_PlaceOneWayArrows)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A tile-mode frame with arrows, and what one more placement adds to it.
void BM_OneWayFrame(benchmark::State& state) {
  Engine& engine = Engine::instance();
  if (!engine.ready) {
    state.SkipWithError("the engine did not start on the Monaco data");
    return;
  }
  std::vector<double> frames;
  std::vector<double> placements;
  for (auto _ : state) {
    const double seconds = engine.frame();
    frames.push_back(seconds);
    placements.push_back(engine.place());
    state.SetIterationTime(seconds);
  }
  const double frame = median(frames);
  const double placement = median(placements);
  state.counters["frame_p50_us"] = frame * 1e6;
  state.counters["placement_p50_us"] = placement * 1e6;
  state.counters["second_placement_share"] = frame > 0.0 ? placement / (frame + placement) : 0.0;
}
BENCHMARK(BM_OneWayFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
