#include "shared/vxcc/positioning/smoothing/AnimationThread.h"

#include <chrono>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/render/MapRenderer.h"

AnimationThread::AnimationThread(VXViewState& view, MapRenderer* renderer,
                                 ViewSmoother::Clock clock)
    : positionSmoother(renderer, clock),
      smoother(renderer, &view, clock),
      touch(
          smoother,
          [renderer, &view] {
            // The renderer's camera lock guards its live view; without a renderer no other
            // thread moves the view.
            return renderer != nullptr ? renderer->liveView() : view;
          },
          clock),
      ticker_("AnimationThread", std::chrono::milliseconds(kPeriodMs), [this] { tick(); }) {
  // A thread that cannot start leaves a record whose animations never step.
  ticker_.start();
}

AnimationThread::~AnimationThread() {
  ticker_.stop();
}

void AnimationThread::tick() {
  const bool markerMoved = positionSmoother.step();
  // A step that ends an animation moved the view too.
  const bool viewMoved = smoother.isAnimating();
  smoother.step();
  touch.dropStaleSamples();
  if (markerMoved || viewMoved) {
    VXRedrawFlags::instance().raise();
  }
}

void AnimationThread::onNewPosition(const GpsPosition& position) {
  positionSmoother.addFix(position);
}
