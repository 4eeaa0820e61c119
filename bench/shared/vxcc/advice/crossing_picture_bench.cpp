// Crossing pictures of visual advice: each stage of a PNG picture (geometry, raster, row flip,
// file) and the whole picture through the renderer's writer at densities 1 and 2, and the GL
// draw of one picture per frame on llvmpipe.

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/shared/vxcc/style/gl/GLBench.h"
#include "shared/vxcc/advice/pictures/VisualAdviceGeometry.h"
#include "shared/vxcc/advice/pictures/VisualAdviceStyle.h"
#include "shared/vxcc/render/passes/VisualAdviceRenderer.h"
#include "shared/vxcc/style/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/style/gl/PNGFileWriter.h"
#include "shared/vxcc/style/gl/ScreenshotPixels.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

// A roundabout with three other streets: the most parts of any picture type.
VXCrossingDescriptor roundabout() {
  // The route leaves at 45 while the three other streets sit at 0, 135 and 180, so no two streets
  // share an angle.
  VXCrossingDescriptor crossing;
  crossing.crossingType = VXCrossingDescriptor::kRoundabout;
  crossing.routeAngle = 45.0f;
  crossing.allowedRoutesAngles = {0.0f, 135.0f, 180.0f};
  return crossing;
}

// Each benchmark builds its style from its density argument, 1 or 2, through setDefaults.
VisualAdviceStyle styleAt(float density) {
  VisualAdviceStyle style;
  style.setDefaults(density);
  return style;
}

// TMPDIR is used when set, else /tmp. The file name is fixed, so each PNG benchmark rewrites the
// same file every iteration and removes it after its loop.
std::string scratchFile() {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder != nullptr ? folder : "/tmp") + "/ypk-crossing-bench.png";
}

void BM_CrossingBuild(benchmark::State& state) {
  const VisualAdviceStyle style = styleAt(static_cast<float>(state.range(0)));
  const VXCrossingDescriptor crossing = roundabout();
  for (auto _ : state) {
    // The geometry is rebuilt each pass so its construction is what gets timed. Reading box keeps
    // the object in use.
    VisualAdviceGeometry geometry(crossing, style);
    benchmark::DoNotOptimize(geometry.box());
  }
}
BENCHMARK(BM_CrossingBuild)->Arg(1)->Arg(2)->ArgName("density")->Unit(benchmark::kMicrosecond);

void BM_CrossingRaster(benchmark::State& state) {
  const VisualAdviceStyle style = styleAt(static_cast<float>(state.range(0)));
  VisualAdviceGeometry geometry(roundabout(), style);
  for (auto _ : state) {
    // The geometry is built once and only rasterize is timed. Each pass returns a fresh vector, so
    // its allocation is counted too.
    std::vector<uint8_t> raster = geometry.rasterize(style, 0);
    benchmark::DoNotOptimize(raster.data());
  }
  // The raster is square with a side of twice the style width. A width of 64, for example, gives a
  // 128-pixel side.
  state.counters["side"] = 2.0 * style.width;
}
BENCHMARK(BM_CrossingRaster)->Arg(1)->Arg(2)->ArgName("density")->Unit(benchmark::kMillisecond);

void BM_CrossingFlip(benchmark::State& state) {
  const VisualAdviceStyle style = styleAt(static_cast<float>(state.range(0)));
  VisualAdviceGeometry geometry(roundabout(), style);
  const std::vector<uint8_t> raster = geometry.rasterize(style, 0);
  // This is the same side as the counter above, cast to int, so any fractional width is dropped.
  const int side = static_cast<int>(2 * style.width);
  for (auto _ : state) {
    // The raster is made once, so only the row preparation into a new vector is timed. Width and
    // height are both the side because the picture is square.
    std::vector<uint8_t> rows = prepareScreenshotPixels(raster.data(), side, side, false);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_CrossingFlip)->Arg(1)->Arg(2)->ArgName("density")->Unit(benchmark::kMillisecond);

void BM_CrossingPngWrite(benchmark::State& state) {
  const VisualAdviceStyle style = styleAt(static_cast<float>(state.range(0)));
  VisualAdviceGeometry geometry(roundabout(), style);
  const int side = static_cast<int>(2 * style.width);
  const std::vector<uint8_t> raster = geometry.rasterize(style, 0);
  // Raster and rows are prepared once before the loop, so only the file write is timed.
  const std::vector<uint8_t> rows = prepareScreenshotPixels(raster.data(), side, side, false);
  const std::string path = scratchFile();
  for (auto _ : state) {
    benchmark::DoNotOptimize(writePNGFile(path, side, side, rows.data()));
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_CrossingPngWrite)->Arg(1)->Arg(2)->ArgName("density")->Unit(benchmark::kMillisecond);

// The whole picture as the flat interface has it written: sizes at the view's density.
void BM_CrossingPictureEndToEnd(benchmark::State& state) {
  VXViewState view;
  view.density = static_cast<float>(state.range(0));
  // The renderer gets nulls and an empty string for everything but the view state, whose density
  // follows the argument.
  VisualAdviceRenderer renderer(nullptr, nullptr, &view, "");
  const VisualAdviceColors colours;
  const std::string path = scratchFile();
  for (auto _ : state) {
    // roundabout() is called inside the loop, so building the descriptor is part of each measured
    // picture.
    benchmark::DoNotOptimize(
        renderer.renderCrossingToPng(roundabout(), path, nullptr, &colours, 0, nullptr, 0));
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_CrossingPictureEndToEnd)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("density")
    ->Unit(benchmark::kMillisecond);

// One picture drawn into a 512 × 512 framebuffer per iteration, finished each time. The
// geometry draws through the engine's own shader library.
void BM_CrossingDraw(benchmark::State& state) {
  // The geometry is built once at density 2 outside the GL callback; only draw and glFinish run
  // per iteration.
  constexpr int kSide = 512;
  const VisualAdviceStyle style = styleAt(2.0f);
  const VisualAdviceGeometry geometry(roundabout(), style);
  // All GL work, including the benchmark loop itself, runs inside this callback.
  onBenchGL([&] {
    ShaderLibrary& library = ShaderLibrary::instance();
    ShaderSetup setup{YPK_BUNDLE_SHADER_FOLDER};
    // Unless init returns 1, the benchmark is skipped before any framebuffer exists.
    if (library.init(setup) != 1) {
      state.SkipWithError("the shader library did not build");
      return;
    }
    OffscreenFramebuffer target;
    // An RGBA texture of unsigned bytes backs the framebuffer, set up with the capabilities the
    // library reports.
    setupFramebuffer(target, kSide, kSide, TextureFormat{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}, 0,
                     library.capabilities());
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, kSide, kSide);
    usePixelProjection(library, kSide, kSide);
    // After the pixel projection, a translation by kSide / 2 = 256 on both axes moves the drawing
    // origin to the framebuffer's centre.
    library.matrices().translate(kSide / 2.0f, kSide / 2.0f, 0.0f);
    for (auto _ : state) {
      geometry.draw();
      // glFinish blocks until GL has completed the draw, so each iteration counts the whole draw
      // rather than just queuing it.
      glFinish();
    }
    // The framebuffer is unbound before it and its colour texture are deleted, and the shader
    // library is reset last.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const GLuint names[] = {target.framebuffer};
    glDeleteFramebuffers(1, names);
    glDeleteTextures(1, &target.colourTexture);
    library.reset();
  });
}
// Wall-clock time is used because each iteration includes waiting in glFinish.
BENCHMARK(BM_CrossingDraw)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
