/*
 * Collects the road names of the zoom-16 Monaco view with made-up screen positions, then times one
 * frame of text on the bench GL context. roadNamesOfTheView runs once, outside the timing.
 * BM_TextPerFrame warms a font by adding every name once, sets the alpha program, pixel
 * projection, client arrays and blending, then in each iteration clears and refills the map batch,
 * counts allocations only around the adds, and draws the batch twice before glFinish.
 */
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "bench/shared/vxcc/render/MonacoViewBuild.h"
#include "bench/shared/vxcc/style/gl/GLBench.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/style/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/style/gl/ProgramDescription.h"
#include "shared/vxcc/style/gl/TextureFormat.h"

// The frame's main text cost: the names of every road of the zoom-16 Monaco view added
// straight to the map batch of a warm font, then its halo and text passes on llvmpipe.
namespace {

// One name to draw and the screen point where addSpacedText puts it.
struct PlacedName {
  std::string text;
  float x = 0.0f;
  float y = 0.0f;
};

// Returns one entry per enabled curved text in the selection's road tiles; ids whose tile get
// returns null add nothing.
std::vector<PlacedName> roadNamesOfTheView(const VXViewState& view) {
  MonacoViewBuild& build = monacoViewBuild();
  ViewSelection selection;
  build.buildView(view, selection);
  std::vector<PlacedName> names;
  for (const int32_t id : selection.roads.ids) {
    auto tile = build.renderer().roadTiles().get(static_cast<uint32_t>(id), false);
    if (tile == nullptr) {
      continue;
    }
    for (const auto& [code, texts] : tile->curvedTextLists) {
      for (const auto& text : texts) {
        if (text == nullptr || !text->enabled) {
          continue;
        }
        // Spread over the viewport: where they land does not change the cost.
        const auto n = static_cast<float>(names.size());
        // Positions are spread by the running count n: for n = 14, x = 20 + 518 % 500 = 38 and y =
        // 20 + 742 % 900 = 762, so x stays within 20..519 and y within 20..919.
        names.push_back({text->name, 20.0f + static_cast<float>(static_cast<int>(n * 37.0f) % 500),
                         20.0f + static_cast<float>(static_cast<int>(n * 53.0f) % 900)});
      }
    }
  }
  return names;
}

void BM_TextPerFrame(benchmark::State& state) {
  MonacoViewBuild& build = monacoViewBuild();
  if (!build.available()) {
    state.SkipWithError(kMonacoMissing);
    return;
  }
  const VXViewState view = monacoView(16.0f);
  const std::vector<PlacedName> names = roadNamesOfTheView(view);
  if (names.empty()) {
    state.SkipWithError("the Monaco view has no road names");
    return;
  }
  const GLColor black = GLColor::fromBytes(0, 0, 0, 255);
  const GLColor white = GLColor::fromBytes(255, 255, 255, 255);
  std::size_t glyphsPerFrame = 0;
  std::size_t allocations = 0;
  onBenchGL([&] {
    ShaderLibrary& library = benchLibrary();
    OffscreenFramebuffer target;
    setupFramebuffer(target, view.viewportWidth, view.viewportHeight,
                     TextureFormat{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}, 0);
    TextureFont font({std::string(YPK_BUILT_STYLES) + "Common/DejaVuSans.ttf"}, true, 2.0f, 1,
                     11.0f, 1);
    // Warm: every glyph of the names is in the atlas and uploaded.
    for (const PlacedName& name : names) {
      font.addSpacedText(name.text, name.x, name.y, black, white, 0.0f);
    }
    // Counts six vertices per glyph, read from the warm batch once; every timed frame adds the
    // same names, so this is the per-frame figure.
    glyphsPerFrame = font.mapBatch.vertexCount() / 6;
    library.useProgram(FixedPipelineAlpha);
    usePixelProjection(library, view.viewportWidth, view.viewportHeight);
    library.setClientState(kClientPositionArray, 1);
    library.setClientState(kClientTexCoordArray, 1);
    library.setClientState(kClientColorArray, 1);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    for (auto _ : state) {
      // Each frame starts from an empty map batch, and reserveBatch runs before the allocation
      // count is read, so allocs/frame covers only the adds.
      font.clearBatch(TextureFont::kMapBatch);
      font.reserveBatch();
      const std::size_t before = allocationCount();
      for (const PlacedName& name : names) {
        font.addSpacedText(name.text, name.x, name.y, black, white, 0.0f);
      }
      allocations += allocationCount() - before;
      font.drawBatch(true, TextureFont::kMapBatch);
      font.drawBatch(false, TextureFont::kMapBatch);
      // Waits for the GL work to finish inside the iteration, so the draws count in the real time
      // the registration asks for.
      glFinish();
    }
    // Turns off the texture-coordinate and colour arrays enabled before the loop.
    library.setClientState(kClientTexCoordArray, 0);
    library.setClientState(kClientColorArray, 0);
  });
  state.counters["names"] = static_cast<double>(names.size());
  state.counters["glyphs/frame"] = static_cast<double>(glyphsPerFrame);
  // kIsRate divides glyphs per frame times iterations by the elapsed time.
  state.counters["glyphs/s"] = benchmark::Counter(
      static_cast<double>(glyphsPerFrame) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  // kAvgIterations divides the allocations summed over all frames by the iteration count.
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TextPerFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
