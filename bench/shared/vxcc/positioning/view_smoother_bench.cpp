// The view smoother's step and the animation thread's tick over a renderer's camera, also
// with the auto-zoom's animation running. The clock moves a microsecond per reading and the
// animations are long and slow, so every one keeps running and each step does the same work.

#include <benchmark/benchmark.h>

#include <memory>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/smoothing/AnimationThread.h"
#include "shared/vxcc/positioning/smoothing/ViewSmoother.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

constexpr int kLongMs = 1 << 30;

// A microsecond later at every reading.
ViewSmoother::Clock creepingClock() {
  return [time = int64_t{5000000}]() mutable { return ++time; };
}

struct Camera {
  Camera() {
    renderer = MapRenderer::construct(VXInitParameters{}, nullptr, nullptr, nullptr, &view, nullptr,
                                      nullptr);
    renderer->setZoom(15.0f);
    const vec2<double> monaco = gpsToMercator(7.4246, 43.7384);
    renderer->setViewCenterMercator(monaco.x, monaco.y);
    renderer->setCCPHeading(10.0f, 0);
  }
  ~Camera() { MapRenderer::destroy(renderer); }

  VXViewState view;
  MapRenderer* renderer = nullptr;
};

// Starts `channels` animations (0, 1: the zoom, or 4: centre, zoom, rotation and heading).
void startAnimations(ViewSmoother& smoother, int channels) {
  if (channels >= 1) {
    smoother.animateZoom(16.0f, kLongMs);
  }
  if (channels >= 4) {
    const vec2<double> target = gpsToMercator(7.43, 43.74);
    smoother.animateToMercator(target.x, target.y, kLongMs);
    smoother.animateAngle(90.0f, kLongMs);
    // A degree a second: the heading turns all benchmark long.
    smoother.setSpeedFactor(ViewSmoother::kChannelHeading, 1.0f, 0);
    smoother.animateHeadingUntimed(190.0f);
  }
}

void BM_ViewSmootherStep(benchmark::State& state) {
  Camera camera;
  ViewSmoother smoother(camera.renderer, &camera.view, creepingClock());
  const auto channels = static_cast<int>(state.range(0));
  startAnimations(smoother, channels);
  for (auto _ : state) {
    smoother.step();
  }
  if (channels > 0 && !smoother.isAnimating()) {
    state.SkipWithError("the animations ended");
  }
}
BENCHMARK(BM_ViewSmootherStep)->Arg(0)->Arg(1)->Arg(4);

// One tick of the animation thread, run here with the thread itself stopped.
void BM_AnimationThreadTick(benchmark::State& state) {
  Camera camera;
  AnimationThread record(camera.view, camera.renderer, creepingClock());
  record.stop();
  startAnimations(record.smoother, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    record.tick();
  }
  if (state.range(0) > 0 && !record.smoother.isAnimating()) {
    state.SkipWithError("the animations ended");
  }
}
BENCHMARK(BM_AnimationThreadTick)->Arg(0)->Arg(1)->Arg(4);

// One tick with the auto-zoom on, while the zoom it started for a position at 60 km/h runs.
void BM_AnimationThreadTickWithAutoZoom(benchmark::State& state) {
  Camera camera;
  camera.renderer->setZoom(17.0f);
  AnimationThread record(camera.view, camera.renderer, creepingClock());
  record.stop();
  record.autoZoom.store(true);
  record.setZoomLevelsForSpeed({{0, 50, 17}, {40, 200, 15}});
  // A thousandth of the usual speed: the zoom runs all benchmark long.
  record.smoother.setSpeedFactor(ViewSmoother::kChannelZoom, 0.0005f, 0);
  record.onNewPosition(GpsPosition(43.7384, 7.4246, 90.0, 60.0 / 3.6, 5.0));
  if (!record.autoZoomAnimating.load()) {
    state.SkipWithError("no auto-zoom started");
    return;
  }
  for (auto _ : state) {
    record.tick();
  }
  if (!record.smoother.isAnimating()) {
    state.SkipWithError("the auto-zoom ended");
  }
}
BENCHMARK(BM_AnimationThreadTickWithAutoZoom);

}  // namespace
