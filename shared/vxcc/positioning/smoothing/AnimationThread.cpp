/*
 * Drives the matcher's animations from one periodic thread. Each tick steps the marker's position
 * smoother, then the view smoother, then clears stale touch samples, and raises the redraw flags
 * once if either moved. Positions arrive on the matcher thread through onNewPosition, which may
 * start an auto-zoom before the marker takes the position. The speed-band table is replaced and
 * read under its own mutex.
 */
#include "shared/vxcc/positioning/smoothing/AnimationThread.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/render/MapRenderer.h"

// Members are built in declaration order: the view smoother exists before touch takes a reference
// to it, and ticker_, declared last, starts only after everything tick uses is built.
AnimationThread::AnimationThread(VXViewState& view, MapRenderer* renderer,
                                 ViewSmoother::Clock clock, AutoZoomRoadSource* matcher)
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
      matcher(matcher),
      renderer_(renderer),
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
  if (autoZoom.load() && positionSmoother.followPosition()) {
    autoZoomTo(position);
  }
  positionSmoother.addFix(position);
}

void AnimationThread::autoZoomTo(const GpsPosition& position) {
  if (renderer_ == nullptr) {
    return;
  }
  // Metres per second to km/h in single precision: 25 m/s gives 90.
  const float speedKmh = static_cast<float>(position.speed * static_cast<double>(3.6f));
  float target = kDefaultAutoZoom;
  if (renderer_->frameIs3D()) {
    // Without a matcher the road counts as an 'S' road with no advice ahead; at 90 km/h that span
    // is min(6, (90 - 70) * 0.1 + 2.5) = 4.5.
    int32_t adviceDistance = 10000;
    char category = 'S';
    if (matcher != nullptr) {
      adviceDistance = matcher->getDistanceToAdvice();
      category = matcher->getRoadCategory();
    }
    target = roadCategoryZoom(adviceDistance, speedKmh, category);
  } else {
    std::lock_guard table(zoomTableMutex_);
    target = zoomForSpeed(zoomLevelsForSpeed_, speedKmh);
  }
  smoother.animateZoomUntimedIfIdle(target, kAutoZoomEasing, kAutoZoomTolerance);
  autoZoomAnimating.store(smoother.isChannelAnimating(ViewSmoother::kChannelZoom));
}

bool AnimationThread::setZoomLevelsForSpeed(const std::vector<VXZoomLevelsForSpeed>& levels) {
  // The bands are validated before the lock is taken; only the swap holds it.
  std::optional<std::vector<VXZoomLevelsForSpeed>> table =
      speedZoomTable(levels, static_cast<float>(minAutoZoom), static_cast<float>(maxAutoZoom));
  if (!table) {
    return false;
  }
  std::lock_guard guard(zoomTableMutex_);
  zoomLevelsForSpeed_ = std::move(*table);
  return true;
}

std::vector<VXZoomLevelsForSpeed> AnimationThread::zoomLevelsForSpeed() {
  std::lock_guard guard(zoomTableMutex_);
  return zoomLevelsForSpeed_;
}
