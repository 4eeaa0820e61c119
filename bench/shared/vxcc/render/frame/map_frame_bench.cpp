// Frames of Monaco through VX_Render at 640 x 960, screen scale 2, the background layers' GL
// work (one world texture tile's upload, the globe's first draw) and the map-view calls.
// Frame times are measured on the GL thread and reported per frame, with their p50 and p99;
// every frame also counts on stderr as "frames N", which scripts/callgrind-frame divides by.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/gl/GLThread.h"
#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/base/EngineLog.h"
#include "shared/vxcc/interface/VXCameraInterface.h"
#include "shared/vxcc/interface/VXCoordinateInterface.h"
#include "shared/vxcc/interface/VXEngineLifecycle.h"
#include "shared/vxcc/interface/VXRenderLoopInterface.h"
#include "shared/vxcc/interface/VXSettingsInterface.h"
#include "shared/vxcc/interface/state/VXEngineState.h"
#include "shared/vxcc/render/EarthSphere.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/WorldTextures.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr int kFrameLimit = 50;
// Tiles are built on the engine's threads: a view still missing some waits this long before
// its next warm-up frame, as the map frames demo does.
constexpr auto kWarmUpPause = std::chrono::milliseconds(40);

using FrameTarget = platform::GLResult<platform::OffscreenFramebuffer>;

// The engine of the process, started on first use and kept to the end.
struct Engine {
  std::unique_ptr<platform::GLThread> gl;
  std::unique_ptr<FrameTarget> target;
  std::string scratch;
  long frames = 0;
  bool ready = false;

  static Engine& instance() {
    static Engine engine;
    return engine;
  }

  Engine() {
    char pattern[] = "/tmp/ypk-frame-bench-XXXXXX";
    scratch = mkdtemp(pattern) != nullptr ? pattern : "/tmp/ypk-frame-bench";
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
    parameters.useWorldTextures = true;
    parameters.useGlobe = true;
    // Caches of size 0 keep one tile each, and a view of several tiles is never complete.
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
    if (ready) {
      gl->run([] { VX_SetViewport(0, 0, kWidth, kHeight); });
    }
  }

  ~Engine() {
    if (gl != nullptr) {
      gl->run([this] { target.reset(); });
    }
    VX_Finalize();
    std::fprintf(stderr, "frames %ld\n", frames);
    std::error_code error;
    std::filesystem::remove_all(scratch, error);
  }

  // One frame into the benchmark's framebuffer; its time on the GL thread in seconds.
  double frame() {
    ++frames;
    return gl
        ->run([this] {
          target->value().bind();
          const auto start = std::chrono::steady_clock::now();
          VX_Render(1);
          return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        })
        .value();
  }

  static bool complete() {
    return VXEngineState::instance().renderer->lastFrame().missingTiles == 0;
  }

  // Frames until the view is complete, pausing between frames for the builds; answers the
  // frames drawn, or 0 when the view was still incomplete at the frame limit.
  int warmUp() {
    for (int frame = 1; frame <= kFrameLimit; ++frame) {
      this->frame();
      if (complete()) {
        return frame;
      }
      std::this_thread::sleep_for(kWarmUpPause);
    }
    return 0;
  }
};

struct View {
  double longitude;
  double latitude;
  float zoom;
  float angle;
  bool threeD;
};

// A: Monaco's harbour; B: the main road turned 30 degrees; C: B in 3D at 16.5.
constexpr View kViews[] = {{7.4246, 43.7384, 13.0f, 0.0f, false},
                           {7.4215, 43.7365, 16.0f, 30.0f, false},
                           {7.4215, 43.7365, 16.5f, 30.0f, true}};

void show(const View& view) {
  VX_SetView3D(view.threeD ? 1 : 0);
  VX_SetViewPosition(view.longitude, view.latitude, 0, 0);
  VX_SetZoom(view.zoom, 0, 0);
  VX_SetAngle(view.angle, 0, 0);
}

double percentile(std::vector<double> times, double fraction) {
  if (times.empty()) {
    return 0.0;
  }
  std::sort(times.begin(), times.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(times.size() - 1));
  return times[index];
}

void BM_Frame(benchmark::State& state) {
  Engine& engine = Engine::instance();
  if (!engine.ready) {
    state.SkipWithError("the engine did not start on the Monaco data");
    return;
  }
  show(kViews[state.range(0)]);
  // Warm: the view's tiles are in their caches before timing starts.
  if (engine.warmUp() == 0) {
    state.SkipWithError("the view was still missing tiles after the warm-up");
    return;
  }
  std::vector<double> times;
  for (auto _ : state) {
    const double seconds = engine.frame();
    times.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["p50_us"] = percentile(times, 0.5) * 1e6;
  state.counters["p99_us"] = percentile(times, 0.99) * 1e6;
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Frames and milliseconds until a view never seen before is complete.
void BM_ColdView(benchmark::State& state) {
  Engine& engine = Engine::instance();
  if (!engine.ready) {
    state.SkipWithError("the engine did not start on the Monaco data");
    return;
  }
  for (auto _ : state) {
    VXEngineState::instance().renderer->clearRenderTileCaches(MapRenderer::kAllCaches);
    show(kViews[1]);
    const auto start = std::chrono::steady_clock::now();
    const int frames = engine.warmUp();
    state.counters["frames"] = frames;
    state.counters["ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
}
BENCHMARK(BM_ColdView)->Iterations(1)->Unit(benchmark::kMillisecond);

// The first tile of the coarsest world texture layer that the atlases hold, decoded.
std::unique_ptr<WorldTextureImage> firstWorldTextureTile(WorldTextures& textures) {
  const int32_t layer = kWorldTextureFirstLayer;
  const auto perSide = static_cast<uint16_t>(worldTextureTilesPerSide(layer));
  for (uint16_t row = 1; row <= perSide; ++row) {
    for (uint16_t column = 1; column <= perSide; ++column) {
      if (auto image = textures.loadTileFile({layer, row, column})) {
        return image;
      }
    }
  }
  return nullptr;
}

// One decoded world texture tile made into a GL texture, as the frame does with each tile
// the loader hands over.
void BM_WorldTextureUpload(benchmark::State& state) {
  Engine& engine = Engine::instance();
  WorldTextures* textures =
      engine.ready ? VXEngineState::instance().renderer->worldTextures() : nullptr;
  const std::unique_ptr<WorldTextureImage> image =
      textures != nullptr ? firstWorldTextureTile(*textures) : nullptr;
  if (image == nullptr) {
    state.SkipWithError("no world texture tile to upload");
    return;
  }
  for (auto _ : state) {
    const double seconds = engine.gl
                               ->run([&image] {
                                 WorldTexture texture;
                                 const auto start = std::chrono::steady_clock::now();
                                 WorldTextures::loadTextureToGL(texture, *image);
                                 const std::chrono::duration<double> elapsed =
                                     std::chrono::steady_clock::now() - start;
                                 WorldTextures::deleteTexture(texture);
                                 return elapsed.count();
                               })
                               .value();
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_WorldTextureUpload)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A frame of the whole world after the globe's textures were released: it loads the globe's
// first layer and its glow before drawing them.
void BM_GlobeFirstDraw(benchmark::State& state) {
  Engine& engine = Engine::instance();
  if (!engine.ready || VXEngineState::instance().renderer->earthSphere() == nullptr) {
    state.SkipWithError("the engine has no globe");
    return;
  }
  show({7.4246, 43.7384, 3.0f, 0.0f, false});
  engine.frame();
  for (auto _ : state) {
    engine.gl->run([] { VXEngineState::instance().renderer->earthSphere()->releaseAll(); });
    state.SetIterationTime(engine.frame());
    if (!VXEngineState::instance().renderer->lastFrame().globeDrawn) {
      state.SkipWithError("the frame did not draw the globe");
      return;
    }
  }
}
BENCHMARK(BM_GlobeFirstDraw)->UseManualTime()->Unit(benchmark::kMillisecond);

// The map-view calls with the API log off.
void BM_GetZoom(benchmark::State& state) {
  if (!Engine::instance().ready) {
    state.SkipWithError("no engine");
    return;
  }
  EngineLog::instance().setModuleEnabled(21, false);
  for (auto _ : state) {
    benchmark::DoNotOptimize(VX_GetZoom());
  }
}
BENCHMARK(BM_GetZoom);

void BM_ScreenToGPS(benchmark::State& state) {
  if (!Engine::instance().ready) {
    state.SkipWithError("no engine");
    return;
  }
  EngineLog::instance().setModuleEnabled(21, false);
  double longitude = 0.0;
  double latitude = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(VX_ScreenToGPS(100.0, 200.0, &longitude, &latitude));
  }
}
BENCHMARK(BM_ScreenToGPS);

void BM_SetZoom(benchmark::State& state) {
  if (!Engine::instance().ready) {
    state.SkipWithError("no engine");
    return;
  }
  EngineLog::instance().setModuleEnabled(21, false);
  float zoom = 14.0f;
  for (auto _ : state) {
    VX_SetZoom(zoom, 0, 0);
    zoom = zoom > 15.0f ? 14.0f : zoom + 0.01f;
  }
}
BENCHMARK(BM_SetZoom);

}  // namespace
