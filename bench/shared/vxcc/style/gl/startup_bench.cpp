/*
 * Times ShaderLibrary start-up and the first draw with each shader kind, five iterations each, in
 * milliseconds. Both benchmarks build a fresh library from the bundled shader folder in every
 * iteration, and glFinish makes the GL work finish inside the measured span.
 */
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include "bench/shared/vxcc/style/gl/GLBench.h"
#include "shared/vxcc/style/gl/ShaderProgram.h"

// What VX_InitializeGL waits for: building the ten programs, and the first draw of each kind,
// at which llvmpipe compiles the program's variant for the draw state.
namespace {

void BM_ShaderLibraryInit(benchmark::State& state) {
  onBenchGL([&] {
    for (auto _ : state) {
      // A new library each iteration, so no programs carry over from the previous one.
      GLCapabilities capabilities;
      ShaderLibrary library(capabilities);
      ShaderSetup setup{YPK_BUNDLE_SHADER_FOLDER};
      benchmark::DoNotOptimize(library.init(setup));
      glFinish();
    }
  });
}
BENCHMARK(BM_ShaderLibraryInit)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FirstDrawOfEachKind(benchmark::State& state) {
  onBenchGL([&] {
    const float triangle[] = {0, 0, 1, 0, 0, 1};
    const float zeros[] = {0, 0, 0, 0, 0, 0};
    for (auto _ : state) {
      // Building the library is taken out of the timing, so only the first draw of each kind is
      // measured.
      state.PauseTiming();
      GLCapabilities capabilities;
      ShaderLibrary library(capabilities);
      ShaderSetup setup{YPK_BUNDLE_SHADER_FOLDER};
      library.init(setup);
      glFinish();
      state.ResumeTiming();
      for (int kind = 0; kind < kShaderKindCount; ++kind) {
        library.useProgram(kind);
        glEnableVertexAttribArray(kAttribPosition);
        glVertexAttribPointer(kAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, triangle);
        // Every other attribute location points at the zero array, one float per vertex, enough
        // for the three vertices drawn.
        for (int location : {kAttribTangents, kAttribLineCoord, kAttribAngles, kAttribSegment}) {
          glVertexAttribPointer(static_cast<GLuint>(location), 1, GL_FLOAT, GL_FALSE, 0, zeros);
        }
        library.prepareDraw();
        glDrawArrays(GL_TRIANGLES, 0, 3);
        // Each kind's draw must finish before the next kind is started.
        glFinish();
      }
    }
  });
}
BENCHMARK(BM_FirstDrawOfEachKind)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
