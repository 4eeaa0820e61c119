// Map images of Monaco's harbour requested through VX_SetOffportBBoxRequest and written by the
// engine, at 640 x 960 and screen scale 2 with the harbour's tiles warm: frames and
// milliseconds from the request to its completion at 256², 1024 x 768 and 2048², and the
// parts of the finish on their own: the read-back of a frame of that size, turning its rows
// (plain and smoothed) and encoding the written picture as PNG.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench/shared/vxcc/render/MonacoFrameEngine.h"
#include "platform/gl/OffscreenFramebuffer.h"
#include "platform/image/PNGReader.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/interface/view/VXOffscreenInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "shared/vxcc/style/gl/PNGFileWriter.h"
#include "shared/vxcc/style/gl/ScreenshotPixels.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr int kFrameLimit = 200;
constexpr double kHarbourLongitude = 7.4246;
constexpr double kHarbourLatitude = 43.7384;
constexpr int kSizes[3][2] = {{256, 256}, {1024, 768}, {2048, 2048}};

std::atomic<int> lastWritten{0};

void onImageWritten(int requestId) {
  lastWritten.store(requestId);
}

// The engine of the process on the harbour, started on first use and kept to the end.
MonacoFrameEngine& engine() {
  static MonacoFrameEngine engine(
      {.name = "offport-bench", .width = kWidth, .height = kHeight, .cacheSize = 64u << 20});
  [[maybe_unused]] static const bool placed = [] {
    if (engine.ready()) {
      VX_SetViewPosition(kHarbourLongitude, kHarbourLatitude, 0, 0);
      VX_SetZoom(15.0f, 0, 0);
    }
    return true;
  }();
  return engine;
}

std::string imagePath(int width, int height) {
  return engine().scratch() + "/offport-" + std::to_string(width) + "x" + std::to_string(height) +
         ".png";
}

// Frames until the request's file is written; 0 when it never was. The tiles are loaded on
// the engine's threads, so frames come at a display's pace of 16 ms at most.
int requestImage(int width, int height) {
  double x = 0.0;
  double y = 0.0;
  VX_GPSToMercator(kHarbourLongitude, kHarbourLatitude, &x, &y);
  const VXBoundingBox box{static_cast<int32_t>(x) - 2000, static_cast<int32_t>(y) - 1500,
                          static_cast<int32_t>(x) + 2000, static_cast<int32_t>(y) + 1500};
  const int id = VX_SetOffportBBoxRequest(box, width, height, imagePath(width, height).c_str(),
                                          onImageWritten);
  for (int frames = 1; frames <= kFrameLimit; ++frames) {
    const auto start = std::chrono::steady_clock::now();
    engine().frame();
    if (lastWritten.load() == id) {
      return frames;
    }
    std::this_thread::sleep_until(start + std::chrono::milliseconds(16));
  }
  return 0;
}

void BM_OffportImage(benchmark::State& state) {
  if (!engine().ready()) {
    state.SkipWithError("the engine did not start on the Monaco data");
    return;
  }
  const int width = kSizes[state.range(0)][0];
  const int height = kSizes[state.range(0)][1];
  // Warm: the box's tiles are built before timing starts.
  requestImage(width, height);
  double frames = 0.0;
  double milliseconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int taken = requestImage(width, height);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (taken == 0) {
      state.SkipWithError("the image was not written");
      return;
    }
    frames += taken;
    milliseconds += seconds * 1e3;
    state.SetIterationTime(seconds);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["frames"] = frames / iterations;
  state.counters["ms"] = milliseconds / iterations;
}
BENCHMARK(BM_OffportImage)
    ->DenseRange(0, 2)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// glReadPixels of a framebuffer of the image's size, as the finish reads the request's frame.
void BM_ReadBack(benchmark::State& state) {
  if (!engine().ready()) {
    state.SkipWithError("the engine did not start on the Monaco data");
    return;
  }
  const int width = kSizes[state.range(0)][0];
  const int height = kSizes[state.range(0)][1];
  std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  engine().gl().run([&] {
    auto image = platform::OffscreenFramebuffer::create(
        {width, height, platform::ColourAttachment::Texture, false});
    if (!image) {
      state.SkipWithError("no framebuffer of that size");
      return;
    }
    image.value().bind();
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (auto _ : state) {
      glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
      benchmark::DoNotOptimize(pixels.data());
    }
  });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
}
BENCHMARK(BM_ReadBack)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The written pictures, decoded: real map pixels for the pixel turn and the encoder.
std::vector<uint8_t> writtenPixels(int width, int height) {
  auto image = platform::readPNGFile(imagePath(width, height));
  return image ? std::move(image.value().pixels) : std::vector<uint8_t>{};
}

void BM_PrepareScreenshotPixels(benchmark::State& state) {
  const int width = kSizes[state.range(0)][0];
  const int height = kSizes[state.range(0)][1];
  const bool smooth = state.range(1) != 0;
  const std::vector<uint8_t> pixels = writtenPixels(width, height);
  if (pixels.empty()) {
    state.SkipWithError("no picture written at that size");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(prepareScreenshotPixels(pixels.data(), width, height, smooth));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
}
BENCHMARK(BM_PrepareScreenshotPixels)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"size", "smooth"})
    ->Unit(benchmark::kMillisecond);

void BM_PNGEncode(benchmark::State& state) {
  const int width = kSizes[state.range(0)][0];
  const int height = kSizes[state.range(0)][1];
  const std::vector<uint8_t> pixels = writtenPixels(width, height);
  if (pixels.empty()) {
    state.SkipWithError("no picture written at that size");
    return;
  }
  const std::string path = engine().scratch() + "/encoded.png";
  for (auto _ : state) {
    if (!writePNGFile(path, width, height, pixels.data())) {
      state.SkipWithError("the picture could not be written");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
}
BENCHMARK(BM_PNGEncode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
