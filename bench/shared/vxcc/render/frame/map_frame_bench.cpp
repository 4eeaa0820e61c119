// Frames of Monaco through VX_Render at 640 x 960, screen scale 2, the floor of software GL
// they are measured against (a textured quad over the frame, read back), the background
// layers' GL work (one world texture tile's upload, the globe's first draw) and the map-view
// calls.
// Frame times are measured on the GL thread and reported per frame, with their p50 and p99;
// every frame also counts on stderr as "frames N", which scripts/callgrind-frame divides by.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/shared/vxcc/render/MonacoFrameEngine.h"
#include "bench/shared/vxcc/render/frame/FrameViews.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/world/EarthSphere.h"
#include "shared/vxcc/render/world/WorldTextures.h"
#include "shared/vxcc/state/VXEngineState.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr int kFrameLimit = 50;
// Tiles are built on the engine's threads: a view still missing some waits this long before
// its next warm-up frame, as the map frames demo does.
constexpr auto kWarmUpPause = std::chrono::milliseconds(40);

// The engine of the process, started on first use and kept to the end.
MonacoFrameEngine& engine() {
  static MonacoFrameEngine engine({.name = "frame-bench",
                                   .width = kWidth,
                                   .height = kHeight,
                                   .useWorldTextures = true,
                                   .useGlobe = true,
                                   .cacheSize = 64u << 20,
                                   .reportFrames = true});
  return engine;
}

// Frames until the view is complete; 0 when it was still incomplete at the frame limit.
int warmUp() {
  return engine().warmUp(kFrameLimit, kWarmUpPause);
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
  if (!engine().ready()) {
    state.SkipWithError("the engine did not start on the Monaco data");
    return;
  }
  showFrameView(kFrameViews[state.range(0)]);
  // Warm: the view's tiles are in their caches before timing starts.
  if (warmUp() == 0) {
    state.SkipWithError("the view was still missing tiles after the warm-up");
    return;
  }
  std::vector<double> times;
  for (auto _ : state) {
    const double seconds = engine().frame();
    times.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["p50_us"] = percentile(times, 0.5) * 1e6;
  state.counters["p99_us"] = percentile(times, 0.99) * 1e6;
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The floor the frames are measured against: on the same context and framebuffer, one
// picture of the frame's size drawn over the whole frame as a textured quad and read back.
void BM_TexturedQuadFloor(benchmark::State& state) {
  if (!engine().ready()) {
    state.SkipWithError("the engine did not start on the Monaco data");
    return;
  }
  const GLuint texture = engine()
                             .gl()
                             .run([] {
                               std::vector<uint8_t> pixels(std::size_t{kWidth} * kHeight * 4);
                               for (std::size_t i = 0; i < pixels.size(); ++i) {
                                 pixels[i] = static_cast<uint8_t>(i * 7 % 251);
                               }
                               GLuint made = 0;
                               glGenTextures(1, &made);
                               glBindTexture(GL_TEXTURE_2D, made);
                               glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                               glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                               glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA,
                                            GL_UNSIGNED_BYTE, pixels.data());
                               return made;
                             })
                             .value();
  std::vector<double> times;
  for (auto _ : state) {
    const double seconds = engine().texturedQuadFrame(texture);
    times.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  engine().gl().run([texture] { glDeleteTextures(1, &texture); });
  state.counters["p50_us"] = percentile(times, 0.5) * 1e6;
  state.counters["p99_us"] = percentile(times, 0.99) * 1e6;
}
BENCHMARK(BM_TexturedQuadFloor)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Frames and milliseconds until a view never seen before is complete.
void BM_ColdView(benchmark::State& state) {
  if (!engine().ready()) {
    state.SkipWithError("the engine did not start on the Monaco data");
    return;
  }
  for (auto _ : state) {
    VXEngineState::instance().renderer->clearRenderTileCaches(MapRenderer::kAllCaches);
    showFrameView(kFrameViews[1]);
    const auto start = std::chrono::steady_clock::now();
    const int frames = warmUp();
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
  WorldTextures* textures =
      engine().ready() ? VXEngineState::instance().renderer->worldTextures() : nullptr;
  const std::unique_ptr<WorldTextureImage> image =
      textures != nullptr ? firstWorldTextureTile(*textures) : nullptr;
  if (image == nullptr) {
    state.SkipWithError("no world texture tile to upload");
    return;
  }
  for (auto _ : state) {
    const double seconds = engine()
                               .gl()
                               .run([&image] {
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
  if (!engine().ready() || VXEngineState::instance().renderer->earthSphere() == nullptr) {
    state.SkipWithError("the engine has no globe");
    return;
  }
  showFrameView({7.4246, 43.7384, 3.0f, 0.0f, false});
  engine().frame();
  for (auto _ : state) {
    engine().gl().run([] { VXEngineState::instance().renderer->earthSphere()->releaseAll(); });
    state.SetIterationTime(engine().frame());
    if (!VXEngineState::instance().renderer->lastFrame().globeDrawn) {
      state.SkipWithError("the frame did not draw the globe");
      return;
    }
  }
}
BENCHMARK(BM_GlobeFirstDraw)->UseManualTime()->Unit(benchmark::kMillisecond);

// The map-view calls with the API log off.
void BM_GetZoom(benchmark::State& state) {
  if (!engine().ready()) {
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
  if (!engine().ready()) {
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
  if (!engine().ready()) {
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
