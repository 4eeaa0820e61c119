/*
 * Turns touches on the map view into engine map moves and delegate reports. The raw touch
 * callbacks drive panning, pinching and rotation: touchesBegan resets the per-gesture state, and
 * each touchesMoved builds one gesture step in currentMapGesture_, sends it with a render request
 * and clears it. touchesEnded then hands any started inertia to the engine. Recognisers added in
 * the constructor handle single, double and two-finger taps and long presses; the tap handlers
 * return early while touchCurrentlyMoving_ shows that the touch sequence moved the map. A view
 * whose context is not ready gets no recognisers, and create returns null for it.
 */
#include "TSMapsFramework/TSMaps/View/gestures/TSGestureHandlerView.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "platform/ui/toolkit/GestureRecognizer.h"
#include "platform/ui/toolkit/LongPressGestureRecognizer.h"
#include "platform/ui/toolkit/TapGestureRecognizer.h"
#include "platform/ui/toolkit/Touch.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/interface/overlays/VXObjectInterface.h"
#include "shared/vxcc/interface/view/VXAnimationInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/state/VXCoordinate.h"

namespace {

// Rotation is held back until the fingers turned this far, less on a map already turned.
constexpr float kRotationThresholdUnrotated = 15.0f;
// applyRotationLock picks between the two thresholds by whether the engine's angle is exactly 0.
constexpr float kRotationThresholdRotated = 10.0f;
// A locked pinch whose scale changed this much starts counting the turn again.
constexpr float kRotationLockScaleReset = 0.2f;
// Fingers closer than this turn nothing: their angle is too unsteady.
constexpr float kMinimumRotationDistance = 20.0f;
// A change of finger angle this large between two moves is a jump, not a turn.
constexpr float kMaximumAngleJump = 90.0f;
// What counts as moving the map, beyond which the start of a region change is reported.
constexpr int kMovingPan = 1;
// Compared with the step scale's absolute distance from 1, so 1.02 or 0.98 counts as moving.
constexpr float kMovingScale = 0.01f;
// Passed to VX_IsCCPAtPosition as the tolerance around the tapped point.
constexpr double kCurrentPositionTolerance = 20.0;
// The double-tap zoom in and the two-finger-tap zoom out both use this step and the duration
// below.
constexpr double kZoomStep = 1.0;
constexpr int kZoomDuration = 200;

// Each row is sent once by the constructor, setting the speed factor and deceleration for the
// engine kind it names.
struct InertiaTuning {
  int kind;
  float initialSpeedFactor;
  float deceleration;
};
constexpr InertiaTuning kInertiaTuning[] = {{1, 40.0f, 0.85f}, {2, 60.0f, 0.6f}, {4, 60.0f, 0.6f}};

// Answers yes to every pair, so the map's taps, presses and the touches beside them never
// keep each other from being recognised.
class SimultaneousRecognition : public platform::GestureRecognizerDelegate {
 public:
  std::optional<bool> shouldRecognizeSimultaneously(platform::GestureRecognizer&,
                                                    platform::GestureRecognizer&) override {
    return true;
  }
};

}  // namespace

// Without a ready context, the view is left with no recognisers and no inertia tuning.
TSGestureHandlerView::TSGestureHandlerView(const platform::Rect& frame) : TSMapRendererView(frame) {
  if (!contextReady()) {
    return;
  }
  setMultipleTouchEnabled(true);
  for (const InertiaTuning& tuning : kInertiaTuning) {
    VX_SetInitialSpeedFactor(tuning.kind, tuning.initialSpeedFactor);
    VX_SetInertiaDeceleration(tuning.kind, tuning.deceleration);
  }
  addGestureRecognizers();
}

TSGestureHandlerView::~TSGestureHandlerView() = default;

// Drops the view when its context is not ready, so callers get either a configured view or null.
std::shared_ptr<TSGestureHandlerView> TSGestureHandlerView::create(const platform::Rect& frame) {
  std::shared_ptr<TSGestureHandlerView> view(new TSGestureHandlerView(frame));
  return view->contextReady() ? view : nullptr;
}

void TSGestureHandlerView::addGestureRecognizers() {
  // The actions hold this view unowned: the view owns its recognisers, and one whose view
  // is gone has no view to act on, which each action checks.
  auto action = [this](void (TSGestureHandlerView::*handler)(platform::GestureRecognizer&)) {
    return [this, handler](platform::GestureRecognizer& recognizer) {
      // A recogniser not attached to this view does nothing.
      if (recognizer.view() == this) {
        (this->*handler)(recognizer);
      }
    };
  };
  // Touches are neither cancelled nor delayed for these recognisers, so the raw touch callbacks
  // keep receiving them.
  auto passThrough = [](platform::GestureRecognizer& recognizer) {
    recognizer.setCancelsTouchesInView(false);
    recognizer.setDelaysTouchesBegan(false);
    recognizer.setDelaysTouchesEnded(false);
  };
  recognizerDelegate_ = std::make_shared<SimultaneousRecognition>();

  singleTap_ =
      std::make_shared<platform::TapGestureRecognizer>(action(&TSGestureHandlerView::handleTap));
  passThrough(*singleTap_);
  // Only the single tap gets the simultaneous-recognition delegate.
  singleTap_->setDelegate(recognizerDelegate_);
  addGestureRecognizer(singleTap_);

  doubleTap_ = std::make_shared<platform::TapGestureRecognizer>(
      action(&TSGestureHandlerView::handleDoubleTap));
  doubleTap_->setNumberOfTapsRequired(2);
  passThrough(*doubleTap_);
  addGestureRecognizer(doubleTap_);
  // A single tap fires only after the double tap fails, so the two do not both fire for one double
  // tap.
  singleTap_->requireToFail(doubleTap_);

  twoFingerTap_ = std::make_shared<platform::TapGestureRecognizer>(
      action(&TSGestureHandlerView::handleDoubleTouchForZoomOut));
  twoFingerTap_->setNumberOfTouchesRequired(2);
  passThrough(*twoFingerTap_);
  addGestureRecognizer(twoFingerTap_);

  longPress_ = std::make_shared<platform::LongPressGestureRecognizer>(
      action(&TSGestureHandlerView::handleLongTap));
  longPress_->setMinimumPressDuration(kLongPressDuration);
  // The long press gets no passThrough and keeps the recogniser's default touch handling.
  addGestureRecognizer(longPress_);
  // The single tap also waits for the long press to fail.
  singleTap_->requireToFail(longPress_);
}

// Shifts by the frame origin, e.g. (10, 20) in a view framed at (0, 64) gives (10, 84); the tap
// handlers pass points in this form to coordinateForScreenPoint.
platform::Point TSGestureHandlerView::inSuperview(platform::Point point) const {
  const platform::Rect f = frame();
  return {point.x + f.origin.x, point.y + f.origin.y};
}

void TSGestureHandlerView::touchesBegan(const platform::TouchSet&,
                                        const platform::TouchEvent& event) {
  // Runs for every new finger too, so putting down a second finger restarts the pinch distance and
  // the rotation lock.
  cancelAnimations();
  touchCurrentlyMoving_ = false;
  // Anti-aliasing stays off for the whole touch sequence and is turned back on in touchesEnded.
  setActiveAntiAlias(false);
  zoomDistance_ = 0;
  rotationAngle_ = kNoRotationAngle;
  resetCurrentMapGesture();
  touchCurrentlyPinching_ = false;
  touchRotationStarted_ = false;

  const auto& all = event.allTouches();
  if (all.size() == 1 && inertiaEnabled_) {
    applyPositionInertia_ = true;
    const platform::Point p = all.front()->locationInView(this);
    VX_NotifyPositionTouch(saturatingTruncate(p.x), saturatingTruncate(p.y), kTouchBegan);
  }
  // Two or more fingers start the rotation lock with empty counters, which applyRotationLock
  // fills.
  if (all.size() > 1) {
    touchRotationStarted_ = true;
    deltaCourseTemp_ = 0;
    deltaScaleTemp_ = 0;
  }
}

void TSGestureHandlerView::touchesMoved(const platform::TouchSet&,
                                        const platform::TouchEvent& event) {
  const auto& all = event.allTouches();
  const auto count = static_cast<std::int64_t>(all.size());
  // With panning off, no pan is built, but pinch and rotation still run.
  if (count >= 1 && panningEnabled_) {
    // Summed in 64 bits: each truncated coordinate may be anywhere in the int range.
    std::int64_t sumX = 0;
    std::int64_t sumY = 0;
    for (const auto& touch : all) {
      // A finger held still did not move in this event, whatever its last move was.
      if (touch->phase() != platform::TouchPhase::Moved) {
        continue;
      }
      const platform::Point now = touch->locationInView(this);
      const platform::Point before = touch->previousLocationInView(this);
      sumX += std::int64_t{saturatingTruncate(now.x)} - saturatingTruncate(before.x);
      sumY += std::int64_t{saturatingTruncate(now.y)} - saturatingTruncate(before.y);
    }
    // Only a single finger feeds position inertia and the pan report to the delegate.
    if (count == 1) {
      const platform::Point now = all.front()->locationInView(this);
      const platform::Point before = all.front()->previousLocationInView(this);
      if (inertiaEnabled_) {
        applyPositionInertia_ = true;
        VX_NotifyPositionTouch(saturatingTruncate(now.x), saturatingTruncate(now.y), kTouchMoved);
      }
      if (TSMapViewDelegate* d = delegate()) {
        d->mapViewDidPanFromPointToPoint(mapViewOnScreen().get(), before, now);
      }
    }
    // The sum is divided by all touches, moved or not, with integer division; e.g. two fingers
    // where one moved 10 points right pans 5, and a sum of 3 over 2 fingers pans 1.
    currentMapGesture_.panX =
        saturatingTruncate(static_cast<double>(currentMapGesture_.panX) + sumX / count);
    currentMapGesture_.panY =
        saturatingTruncate(static_cast<double>(currentMapGesture_.panY) + sumY / count);
  }
  if (count < 2) {
    rotationAngle_ = kNoRotationAngle;
  } else {
    pinchAndRotate(all[0]->locationInView(this), all[1]->locationInView(this));
  }

  const TSMapGestureStep& step = currentMapGesture_;
  // Reported once per sequence, because the flag stays set until the next touchesBegan.
  if (!touchCurrentlyMoving_ && (std::abs(std::int64_t{step.panX}) > kMovingPan ||
                                 std::abs(std::int64_t{step.panY}) > kMovingPan ||
                                 std::abs(step.scale - 1.0f) > kMovingScale)) {
    if (TSMapViewDelegate* d = delegate()) {
      d->mapViewDidStartRegionChangeFromRegion(mapViewOnScreen().get(), visibleRegion());
    }
    touchCurrentlyMoving_ = true;
  }
  // Each move sends only its own delta, since the step is cleared right after.
  requestRenderWithMapGestureInteraction(currentMapGesture_);
  resetCurrentMapGesture();
}

void TSGestureHandlerView::pinchAndRotate(platform::Point first, platform::Point second) {
  touchCurrentlyPinching_ = true;
  // Around the view's own centre, in the points the touches are in.
  const platform::Rect b = bounds();
  const double centerX = b.origin.x + b.size.width / 2;
  const double centerY = b.origin.y + b.size.height / 2;
  const double exactDistance = std::hypot(first.x - second.x, first.y - second.y);
  // Fingers too far apart for a float distance are as unusable as fingers on one point.
  const float distance = exactDistance <= static_cast<double>(std::numeric_limits<float>::max())
                             ? static_cast<float>(exactDistance)
                             : 0.0f;

  // A zero distance, or one equal to the last, leaves the scale as reset. The first usable
  // distance only gives scale 1 and is remembered; later ones give the ratio, e.g. 100 then 120
  // gives 1.2.
  if (distance > 0 && distance != zoomDistance_) {
    if (zoomDistance_ == 0) {
      currentMapGesture_.scale = 1.0f;
    } else if (const float ratio = distance / zoomDistance_; std::isfinite(ratio)) {
      currentMapGesture_.scale = ratio;
      if (!zoomWithCenterAnchor_) {
        const double midX = (first.x + second.x) / 2;
        const double midY = (first.y + second.y) / 2;
        // Without the centre anchor, the pan moves by the midpoint's offset from the view centre
        // times (1 - ratio); e.g. a midpoint 100 points right of centre at ratio 1.2 adds -20 to
        // panX.
        currentMapGesture_.panX =
            saturatingTruncate(currentMapGesture_.panX + (midX - centerX) * (1.0 - ratio));
        currentMapGesture_.panY =
            saturatingTruncate(currentMapGesture_.panY + (midY - centerY) * (1.0 - ratio));
      }
      if (inertiaEnabled_) {
        // The inertia target is the zoom for the engine's current scale times the ratio; a
        // non-finite result sends nothing.
        const float target = VX_ScaleToZoom(VX_GetScale() * ratio);
        if (std::isfinite(target)) {
          applyZoomInertia_ = true;
          VX_NotifyTargetTouch(kZoomAnimation, target, kTouchMoved);
        }
      }
    }
    zoomDistance_ = distance;
  }

  if (distance > kMinimumRotationDistance && rotationEnabled_) {
    // Degrees from -180 to 180 via atan2. The turn is the previous angle minus this one and is
    // dropped when they differ by 90 or more; e.g. 179 to -179 differs by 358, turns nothing that
    // move, and the new angle is still stored.
    const auto angle = static_cast<float>(std::atan2(first.y - second.y, first.x - second.x) *
                                          180.0 / std::numbers::pi);
    if (rotationAngle_ != kNoRotationAngle &&
        std::abs(rotationAngle_ - angle) < kMaximumAngleJump) {
      currentMapGesture_.rotation = rotationAngle_ - angle;
    }
    rotationAngle_ = angle;
  } else {
    // Fingers 20 points apart or closer, or rotation turned off, clear the stored angle, so the
    // next usable move only records an angle.
    rotationAngle_ = kNoRotationAngle;
  }

  if (touchRotationStarted_) {
    applyRotationLock();
  }

  TSMapViewDelegate* d = delegate();
  if (d != nullptr) {
    // Reported on each call, even when the scale did not change.
    d->mapViewDidPinchWithScale(mapViewOnScreen().get(), currentMapGesture_.scale);
  }
  if (currentMapGesture_.rotation != 0) {
    if (inertiaEnabled_) {
      applyAngleInertia_ = true;
      // Passes the current finger angle, not the map angle.
      VX_NotifyTargetTouch(kRotationAnimation, rotationAngle_, kTouchMoved);
    }
    if (d != nullptr) {
      d->mapViewDidRotateWithAngle(mapViewOnScreen().get(), currentMapGesture_.rotation);
    }
  }
}

// Counts absolute turn and scale change across moves. Until the turn reaches 15 degrees on an
// unrotated map, or 10 on a rotated one, each step's rotation is zeroed; e.g. moves of 6, 6 and 6
// on an unrotated map are held at totals of 6 and 12, and the third move's 6 is applied and ends
// the lock for this sequence. A total scale change above 0.2 restarts both counts, so pinching
// holds rotation off.
void TSGestureHandlerView::applyRotationLock() {
  deltaCourseTemp_ += std::abs(currentMapGesture_.rotation);
  deltaScaleTemp_ += std::abs(currentMapGesture_.scale - 1.0f);
  const float threshold =
      VX_GetAngle() == 0 ? kRotationThresholdUnrotated : kRotationThresholdRotated;
  if (deltaCourseTemp_ < threshold) {
    currentMapGesture_.rotation = 0;
  } else {
    touchRotationStarted_ = false;
    deltaCourseTemp_ = 0;
  }
  if (deltaScaleTemp_ > kRotationLockScaleReset) {
    deltaCourseTemp_ = 0;
    deltaScaleTemp_ = 0;
  }
}

void TSGestureHandlerView::touchesEnded(const platform::TouchSet& touches,
                                        const platform::TouchEvent&) {
  // Runs when any finger lifts, not only the last one.
  if (inertiaEnabled_ && touchCurrentlyMoving_) {
    if (applyPositionInertia_) {
      // The first ended touch gives the position, or a default point when the set is empty.
      const platform::Point p =
          touches.empty() ? platform::Point{} : touches.front()->locationInView(this);
      VX_NotifyPositionTouch(saturatingTruncate(p.x), saturatingTruncate(p.y), kTouchEnded);
    }
    if (applyAngleInertia_) {
      // Angle and zoom inertia end at the engine's current values.
      VX_NotifyTargetTouch(kRotationAnimation, VX_GetAngle(), kTouchEnded);
    }
    if (applyZoomInertia_) {
      VX_NotifyTargetTouch(kZoomAnimation, VX_GetZoom(), kTouchEnded);
    }
  } else if (touchCurrentlyMoving_) {
    // Without inertia, the end of a move goes out through the rendering delegate, and only when
    // the map delegate implements the end-of-region-change report.
    TSMapViewDelegate* d = delegate();
    if (d != nullptr && d->respondsToDidEndRegionChangeToRegion()) {
      if (TSMapRendererViewDelegate* rendering = renderingDelegate()) {
        rendering->rendererViewDidFinishAnimations(*this);
      }
    }
  }
  applyPositionInertia_ = false;
  applyZoomInertia_ = false;
  applyAngleInertia_ = false;
  resetCurrentMapGesture();
  setActiveAntiAlias(true);
  // touchCurrentlyMoving_ is left set here, so a tap recognised at the end of a drag returns early
  // in its handler.
  if (touchCurrentlyMoving_) {
    requestRender();
  }
  touchRotationStarted_ = false;
}

void TSGestureHandlerView::touchesCancelled(const platform::TouchSet& touches,
                                            const platform::TouchEvent& event) {
  // Cancelled touches end the gesture the same way lifted ones do.
  touchesEnded(touches, event);
}

// Checks in order: the compass, the current-position icon, then the map itself. A compass or icon
// hit ends here only if the delegate handles it; otherwise the tap falls through.
void TSGestureHandlerView::handleTap(platform::GestureRecognizer& recognizer) {
  if (touchCurrentlyMoving_) {
    return;
  }
  const platform::Point p = recognizer.locationInView(this);
  const bool threeD = VX_GetView3D();
  const bool navigating = isInNavigationMode();
  // In navigation mode with the 3D view on, the tap is not passed to handleTapAtPoint.
  const bool tryDispatch = !navigating || !threeD;
  if (showsCompassOnScreen()) {
    float rect[4] = {0, 0, 0, 0};
    const bool inside = VX_GetCompassRect(rect) && p.x >= rect[0] && p.x <= rect[0] + rect[2] &&
                        p.y >= rect[1] && p.y <= rect[1] + rect[3];
    TSMapViewDelegate* d = delegate();
    if (inside && d != nullptr && d->respondsToDidSelectCompass()) {
      d->mapViewDidSelectCompass(mapViewOnScreen().get());
      return;
    }
  }
  if (VX_IsCCPAtPosition(p.x, p.y, kCurrentPositionTolerance)) {
    TSMapViewDelegate* d = delegate();
    if (d != nullptr && d->respondsToDidSelectCurrentPositionIcon()) {
      d->mapViewDidSelectCurrentPositionIcon(mapViewOnScreen().get());
      return;
    }
  }
  const bool consumed = tryDispatch && handleTapAtPoint(p);
  const platform::Location coordinate = coordinateForScreenPoint(inSuperview(p));
  // Read again after each report: a delegate may reset itself inside one.
  if (TSMapViewDelegate* d = delegate(); d != nullptr && (navigating || !consumed)) {
    d->mapViewDidTapAtCoordinate(mapViewOnScreen().get(), coordinate);
  }
  // An overlay id of 0 means none; a hit is reported even when the tap was consumed above.
  const int overlay =
      VX_GetObjectAtLocation(VXCoordinate{coordinate.latitude, coordinate.longitude});
  if (TSMapViewDelegate* d = delegate(); overlay != 0 && d != nullptr) {
    d->mapViewDidSelectOverlayWithIdAtLocation(mapViewOnScreen().get(), overlay, coordinate);
  }
}

void TSGestureHandlerView::handleDoubleTap(platform::GestureRecognizer& recognizer) {
  if (touchCurrentlyMoving_) {
    return;
  }
  const platform::Point p = recognizer.locationInView(this);
  // In navigation mode the map does not zoom, but the delegate still gets the double tap.
  if (!isInNavigationMode()) {
    if (TSMapViewDelegate* d = delegate()) {
      d->mapViewDidStartRegionChangeFromRegion(mapViewOnScreen().get(), visibleRegion());
    }
    VX_ZoomInAt(p.x, p.y, static_cast<float>(kZoomStep), 1, kZoomDuration);
  }
  if (TSMapViewDelegate* d = delegate()) {
    d->mapViewDidDoubleTapAtCoordinate(mapViewOnScreen().get(),
                                       coordinateForScreenPoint(inSuperview(p)));
  }
}

void TSGestureHandlerView::handleDoubleTouchForZoomOut(platform::GestureRecognizer& recognizer) {
  if (touchCurrentlyMoving_) {
    return;
  }
  if (TSMapViewDelegate* d = delegate()) {
    d->mapViewDidStartRegionChangeFromRegion(mapViewOnScreen().get(), visibleRegion());
  }
  // Zooms out even in navigation mode, unlike the double tap; the report gives the view point, not
  // a coordinate.
  VX_ZoomOut(static_cast<float>(kZoomStep), 1, kZoomDuration);
  if (TSMapViewDelegate* d = delegate()) {
    d->mapViewDidDoubleTouchAtPoint(mapViewOnScreen().get(), recognizer.locationInView(this));
  }
}

void TSGestureHandlerView::handleLongTap(platform::GestureRecognizer& recognizer) {
  // Only the Began state reports, so one press gives one report.
  if (recognizer.state() != platform::GestureState::Began) {
    return;
  }
  if (TSMapViewDelegate* d = delegate()) {
    d->mapViewDidLongTapAtCoordinate(
        mapViewOnScreen().get(),
        coordinateForScreenPoint(inSuperview(recognizer.locationInView(this))));
  }
}
