/*
 * Keeps one GL thread and one shader library per benchmark process, each made on first use through
 * a function-local static and never deleted. Benchmarks pass their GL work to onBenchGL, which
 * runs it on that thread and waits. benchLibrary and usePixelProjection must themselves be called
 * inside such a job.
 */
#include "bench/shared/vxcc/style/gl/GLBench.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/gl/GLThread.h"

namespace {

platform::GLThread& benchThread() {
  static platform::GLThread* const thread = [] {
    // Program start-up is measured cold: Mesa's disk cache would skip the compiles.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    auto started = platform::GLThread::start();
    if (!started) {
      std::fprintf(stderr, "no GL thread: %s\n", started.error().c_str());
      // No benchmark here can run without the thread, so start-up aborts.
      std::abort();
    }
    return std::move(started).value().release();
  }();
  return *thread;
}

}  // namespace

void onBenchGL(const std::function<void()>& job) {
  auto done = benchThread().run(job);
  // A failed job is only reported, and the caller carries on.
  if (!done) {
    std::fprintf(stderr, "GL job failed: %s\n", done.error().c_str());
  }
}

ShaderLibrary& benchLibrary() {
  static ShaderLibrary* const library = [] {
    auto* made = new ShaderLibrary();
    ShaderSetup setup{YPK_BUNDLE_SHADER_FOLDER};
    // A failed build is printed, but the half-built library is still returned.
    if (made->init(setup) != 1) {
      std::fprintf(stderr, "the shader library did not build\n");
    }
    return made;
  }();
  return *library;
}

void usePixelProjection(ShaderLibrary& library, int width, int height) {
  MatrixStack& matrices = library.matrices();
  matrices.matrixMode(kMatrixProjection);
  matrices.loadIdentity();
  // One unit is one pixel, with y running from bottom (0) to top (height).
  matrices.ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 1.0f);
  matrices.matrixMode(kMatrixModelView);
  matrices.loadIdentity();
}
