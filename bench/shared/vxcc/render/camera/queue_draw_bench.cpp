// The tile draws of a frame on llvmpipe: the zoom-16 Monaco view's area queues, then every
// road group in the frame's order, each group's casings before its bodies. The first draw
// after the build commits (uploads) every queue; later draws only draw. The same view is
// drawn at zoom 16, at 14.0 (the lowest zoom that culls parts through the part index) and
// at 13.9 (every part drawn).

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/shared/vxcc/render/MonacoViewBuild.h"
#include "bench/shared/vxcc/style/gl/GLBench.h"
#include "shared/vxcc/items/tiles/RoadRenderTile.h"
#include "shared/vxcc/items/tiles/ShapeRenderTile.h"
#include "shared/vxcc/state/FrameCounters.h"
#include "shared/vxcc/style/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"

namespace {

// The tiles are built at this zoom, and their area and road codes are taken from it.
constexpr float kBuildZoom = 16.0f;

// The built tiles of the zoom-16 view, taken from the renderer's caches.
struct ViewTiles {
  // Shared pointers keep the tiles alive for the whole run; the GL callback drops them before the
  // caches are cleared.
  std::vector<std::shared_ptr<RoadRenderTile>> roads;
  std::vector<std::shared_ptr<ShapeRenderTile>> shapes;
};

using RoadDraw = int (RoadRenderTile::*)(const VXViewState&, uint16_t, bool);
using RoadBackDraw = int (RoadRenderTile::*)(const VXViewState&, uint16_t, bool, const void*);

// Draws the shape area queues, then nine road passes. Each pass goes over the codes from last to
// first and draws that code on every tile before it moves to the next code, so each layer covers
// the whole view before the next layer starts.
void drawView(const ViewTiles& tiles, const StyleContent& content, const VXViewState& view) {
  const int zoom = static_cast<int>(kBuildZoom);
  // The zoom-16 code lists are used even when view.zoom is 14.0 or 13.9, so all three zooms draw
  // the same queues and only the zoom passed to each draw changes.
  const auto& shapeCodes = content.shapeCodes[zoom];
  for (auto code = shapeCodes.rbegin(); code != shapeCodes.rend(); ++code) {
    for (const auto& tile : tiles.shapes) {
      // A tile with no queue for the code is skipped.
      if (RenderQueue* queue = tile->areaQueues.find(static_cast<uint16_t>(*code))) {
        queue->draw(view, false, tile->originX, tile->originY, true, nullptr, true, true);
      }
    }
  }
  const auto& roadCodes = content.roadCodes[zoom];
  const auto group = [&](RoadDraw draw) {
    for (auto code = roadCodes.rbegin(); code != roadCodes.rend(); ++code) {
      for (const auto& tile : tiles.roads) {
        (tile.get()->*draw)(view, static_cast<uint16_t>(*code), false);
      }
    }
  };
  // Passes that take a fourth argument get nullptr for it.
  const auto backGroup = [&](RoadBackDraw draw) {
    for (auto code = roadCodes.rbegin(); code != roadCodes.rend(); ++code) {
      for (const auto& tile : tiles.roads) {
        (tile.get()->*draw)(view, static_cast<uint16_t>(*code), false, nullptr);
      }
    }
  };
  // Group 5 goes first, then groups 1, 2 and 3, then group 4, and pass 0 (casings) comes before
  // pass 1 (bodies). Group 3 has only its pass 1.
  backGroup(&RoadRenderTile::drawGroup5Pass0);
  group(&RoadRenderTile::drawGroup5Pass1);
  group(&RoadRenderTile::drawGroup1Pass0);
  group(&RoadRenderTile::drawGroup1Pass1);
  group(&RoadRenderTile::drawGroup2Pass0);
  group(&RoadRenderTile::drawGroup2Pass1);
  group(&RoadRenderTile::drawGroup3Pass1);
  backGroup(&RoadRenderTile::drawGroup4Pass0);
  group(&RoadRenderTile::drawGroup4Pass1);
  // The frame ends here: llvmpipe draws when the commands are flushed.
  glFinish();
}

void BM_QueueDraw(benchmark::State& state) {
  MonacoViewBuild& build = monacoViewBuild();
  if (!build.available()) {
    state.SkipWithError(kMonacoMissing);
    return;
  }
  // The view is built once at zoom 16 and reused for every zoom argument.
  const VXViewState built = monacoView(kBuildZoom);
  ViewSelection selection;
  // Emptying the caches first means every tile of the selection is built fresh for this run.
  build.renderer().clearRenderTileCaches(MapRenderer::kAllCaches);
  build.buildView(built, selection);
  ViewTiles tiles;
  for (const int32_t id : selection.roads.ids) {
    // Tiles missing from the cache are left out, not treated as a failure.
    if (auto tile = build.renderer().roadTiles().get(static_cast<uint32_t>(id), false)) {
      tiles.roads.push_back(std::move(tile));
    }
  }
  for (const int32_t id : selection.shapes.ids) {
    if (auto tile = build.renderer().shapeTiles().get(static_cast<uint32_t>(id), false)) {
      tiles.shapes.push_back(std::move(tile));
    }
  }
  VXViewState view = built;
  // The argument is the zoom times ten: 160 gives 16.0, 140 gives 14.0 and 139 gives 13.9.
  view.zoom = static_cast<float>(state.range(0)) / 10.0f;
  const auto content = build.style().snapshot();
  FrameCounters& counters = FrameCounters::instance();
  double commitMillis = 0.0;
  uint64_t drawCalls = 0;
  uint64_t partsTested = 0;
  uint64_t elements = 0;
  onBenchGL([&] {
    ShaderSetup shaders{YPK_BUNDLE_SHADER_FOLDER};
    // Any answer other than 1 skips the run; the loop then never runs, and the draw counters
    // reported after the callback stay 0.
    if (ShaderLibrary::instance().init(shaders) != 1) {
      state.SkipWithError("the shader library did not build");
      return;
    }
    OffscreenFramebuffer target;
    setupFramebuffer(target, view.viewportWidth, view.viewportHeight,
                     TextureFormat{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, view.viewportWidth, view.viewportHeight);
    glEnable(GL_BLEND);
    // Colour is blended over by source alpha, while alpha is summed.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    MatrixStack& matrices = ShaderLibrary::instance().matrices();
    matrices.matrixMode(kMatrixProjection);
    matrices.loadIdentity();
    const float halfWidth = static_cast<float>(view.viewportWidth) / 2.0f;
    const float halfHeight = static_cast<float>(view.viewportHeight) / 2.0f;
    // The projection is centred on the framebuffer: for 640 x 960 it spans -320 to 320 by -480 to
    // 480, with depth from -1000 to 1000.
    matrices.ortho(-halfWidth, halfWidth, -halfHeight, halfHeight, -1000.0f, 1000.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // This first draw also uploads every queue. It is timed on its own as commit_and_draw_ms and
    // is not one of the iterations.
    const auto start = std::chrono::steady_clock::now();
    drawView(tiles, *content, view);
    commitMillis =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state) {
      // The counters are reset on each iteration, so the values kept after the loop are those of
      // the last frame alone.
      counters.reset();
      glClear(GL_COLOR_BUFFER_BIT);
      drawView(tiles, *content, view);
      drawCalls = counters.drawCalls.load(std::memory_order_relaxed);
      partsTested = counters.partsTested.load(std::memory_order_relaxed);
      elements = counters.elements.load(std::memory_order_relaxed);
    }
    // The framebuffer, its texture, the held tiles, the caches and the shader library are all
    // released inside the callback, so the next zoom argument starts again from empty caches and a
    // fresh shader build.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &target.framebuffer);
    glDeleteTextures(1, &target.colourTexture);
    tiles = {};
    build.renderer().clearRenderTileCaches(MapRenderer::kAllCaches);
    ShaderLibrary::instance().reset();
  });
  state.counters["commit_and_draw_ms"] = commitMillis;
  state.counters["draw_calls"] = static_cast<double>(drawCalls);
  state.counters["parts_tested"] = static_cast<double>(partsTested);
  state.counters["elements"] = static_cast<double>(elements);
  state.counters["road_tiles"] = static_cast<double>(selection.roads.size());
  state.counters["shape_tiles"] = static_cast<double>(selection.shapes.size());
}
// Each argument runs the whole setup again, because every run clears the caches at its end.
BENCHMARK(BM_QueueDraw)->Arg(160)->Arg(140)->Arg(139)->ArgName("zoom_x10")->Unit(benchmark::kMillisecond);

}  // namespace
