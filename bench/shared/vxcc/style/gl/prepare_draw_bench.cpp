/*
 * Times ShaderLibrary::prepareDraw under four draw patterns on the bench GL context. Each
 * benchmark hands runDraws a step lambda that sets up state and then calls the prepare callback it
 * is given. runDraws sets a 256x256 pixel projection, runs the step for 1,000 untimed draws to
 * measure how many uniforms get sent, and then runs the same step in the timed loop. The draw
 * index restarts at 0 in the timed loop, so patterns keyed on it repeat from their start.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/shared/vxcc/style/gl/GLBench.h"
#include "shared/vxcc/style/gl/ShaderProgram.h"

// prepareDraw runs before every draw call. Reported: time per call and the uniform values it
// sends per draw (counted over 1,000 draws before the timing).
namespace {

// The step receives the library, the draw index and a callback that runs prepareDraw, so it can
// change programs, matrices or uniforms before preparing.
template <typename Step>
void runDraws(benchmark::State& state, Step step) {
  onBenchGL([&] {
    ShaderLibrary& library = benchLibrary();
    usePixelProjection(library, 256, 256);
    const int countedDraws = 1000;
    // uniformsSent is read as a difference, so anything the library sent before this point is left
    // out of the per-draw figure.
    const std::uint64_t sentBefore = library.uniformsSent();
    for (int draw = 0; draw < countedDraws; ++draw) {
      step(library, draw, [&] { library.prepareDraw(); });
    }
    const std::uint64_t sent = library.uniformsSent() - sentBefore;
    long long draws = 0;
    for (auto _ : state) {
      step(library, static_cast<int>(draws), [&] { library.prepareDraw(); });
      ++draws;
    }
    // Comes from the untimed run, not the timed loop; e.g. 3,000 sends over 1,000 draws gives 3.
    state.counters["uniforms_per_draw"] = static_cast<double>(sent) / countedDraws;
    state.SetItemsProcessed(draws);
  });
}

void BM_PrepareDrawSteadyState(benchmark::State& state) {
  runDraws(state, [](ShaderLibrary& library, int, auto prepare) {
    library.useProgram(SolidLine);
    prepare();
  });
}
BENCHMARK(BM_PrepareDrawSteadyState);

void BM_PrepareDrawAfterModelViewChange(benchmark::State& state) {
  runDraws(state, [](ShaderLibrary& library, int draw, auto prepare) {
    library.useProgram(SolidLine);
    library.matrices().loadIdentity();
    // draw % 7 gives offsets 0 to 6, so neighbouring draws always get different matrices, e.g. 6
    // then 0.
    library.matrices().translate(static_cast<float>(draw % 7), 0, 0);
    prepare();
  });
}
BENCHMARK(BM_PrepareDrawAfterModelViewChange);

void BM_PrepareDrawAlternatingKinds(benchmark::State& state) {
  runDraws(state, [](ShaderLibrary& library, int draw, auto prepare) {
    // Even draws use SolidLine and odd draws SquareLine, so the program changes on every draw.
    library.useProgram(draw % 2 == 0 ? SolidLine : SquareLine);
    prepare();
  });
}
BENCHMARK(BM_PrepareDrawAlternatingKinds);

// A frame: 1,000 draws over programs 0, 3, 6, 7 and 8, with the per-item uniforms the line
// items set and a model-view change every 50 draws (a new tile).
void BM_PrepareDrawSyntheticFrame(benchmark::State& state) {
  const int kinds[] = {FixedPipeline, SolidLine, SquareLine, LineCap, DashedLine};
  runDraws(state, [&kinds](ShaderLibrary& library, int draw, auto prepare) {
    const int kind = kinds[draw % 5];
    library.useProgram(kind);
    // Draws 0, 50, 100 and so on reset the matrix, translating by draw / 50, e.g. 2 at draw 100.
    if (draw % 50 == 0) {
      library.matrices().loadIdentity();
      library.matrices().translate(static_cast<float>(draw / 50), 0, 0);
    }
    if (kind != FixedPipeline) {
      // The first value cycles 4, 5, 6 with draw % 3, and only the four non-fixed kinds set it.
      const float uniforms[] = {4.0f + static_cast<float>(draw % 3), 1, 1, 1};
      library.currentProgram()->uniform(kSlotUniforms)->set(uniforms, 4);
    }
    // Every fourth draw uses alpha 0.5 and the rest use 1.
    library.setColor(1, 0, 0, (draw % 4) == 0 ? 0.5f : 1.0f);
    prepare();
  });
}
BENCHMARK(BM_PrepareDrawSyntheticFrame);

}  // namespace
