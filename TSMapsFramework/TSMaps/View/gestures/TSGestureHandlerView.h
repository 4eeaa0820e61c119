#pragma once

#include <memory>

#include "TSMapsFramework/TSMaps/View/gestures/TSMapGestureStep.h"
#include "TSMapsFramework/TSMaps/View/render/TSMapRendererView.h"

namespace platform {
class GestureRecognizer;
class GestureRecognizerDelegate;
class LongPressGestureRecognizer;
class TapGestureRecognizer;
}  // namespace platform

// Turns touches on the map into map movement. Pan, pinch and turn are computed from the
// raw touches, not by recognisers: every touch move becomes one gesture step handed to the
// render loop, which merges the steps until the next frame. While fingers move, the
// engine's inertia model is fed, so the map glides, zooms or turns on after the lift.
// Two fingers start turning the map only once they have turned 15 degrees (10 on a map
// already turned), and a pinch that mainly zooms keeps restarting that count. Taps,
// double taps, two-finger taps and long presses go through the toolkit's recognisers into
// engine zoom calls, the tap dispatch and the delegate. Main thread only.
class TSGestureHandlerView : public TSMapRendererView {
 public:
  // Engine animation kinds and the touch phases of its inertia model.
  static constexpr int kPositionAnimation = 1;
  static constexpr int kZoomAnimation = 2;
  static constexpr int kRotationAnimation = 4;
  static constexpr int kTouchBegan = 0;
  static constexpr int kTouchMoved = 1;
  static constexpr int kTouchEnded = 2;
  // No finger angle yet in this sequence.
  static constexpr float kNoRotationAngle = -360.0f;
  static constexpr double kLongPressDuration = 0.35;

  // Null when the shared GL context cannot be made.
  static std::shared_ptr<TSGestureHandlerView> create(const platform::Rect& frame);
  ~TSGestureHandlerView() override;
  const char* className() const override { return "TSGestureHandlerView"; }

  // Feed the engine's inertia model (the engine-backed view sets it).
  bool inertiaEnabled() const { return inertiaEnabled_; }
  void setInertiaEnabled(bool enabled) { inertiaEnabled_ = enabled; }
  // A pinch zooms about the view's centre instead of about the fingers.
  bool zoomWithCenterAnchor() const { return zoomWithCenterAnchor_; }
  void setZoomWithCenterAnchor(bool anchored) { zoomWithCenterAnchor_ = anchored; }
  // Two fingers may turn the map (the engine-backed view sets it).
  bool rotationEnabled() const { return rotationEnabled_; }
  void setRotationEnabled(bool enabled) { rotationEnabled_ = enabled; }
  // Touch moves pan the map.
  bool panningEnabled() const { return panningEnabled_; }
  void setPanningEnabled(bool enabled) { panningEnabled_ = enabled; }

  // The current touch sequence moved the map; cleared at the next touch-down.
  bool touchCurrentlyMoving() const { return touchCurrentlyMoving_; }
  void setTouchCurrentlyMoving(bool moving) { touchCurrentlyMoving_ = moving; }
  // Two or more fingers moved in this sequence.
  bool touchCurrentlyPinching() const { return touchCurrentlyPinching_; }
  void setTouchCurrentlyPinching(bool pinching) { touchCurrentlyPinching_ = pinching; }
  // The rotation lock holds: the fingers' turn is counted, not applied.
  bool touchRotationStarted() const { return touchRotationStarted_; }
  void setTouchRotationStarted(bool started) { touchRotationStarted_ = started; }
  // Degrees turned and scale changed while the lock holds.
  float deltaCourseTemp() const { return deltaCourseTemp_; }
  void setDeltaCourseTemp(float degrees) { deltaCourseTemp_ = degrees; }
  float deltaScaleTemp() const { return deltaScaleTemp_; }
  void setDeltaScaleTemp(float change) { deltaScaleTemp_ = change; }
  // The finger distance of the last pinch move; 0 for none yet.
  float zoomDistance() const { return zoomDistance_; }
  void setZoomDistance(float distance) { zoomDistance_ = distance; }
  // The finger angle of the last move in degrees; kNoRotationAngle for none.
  float rotationAngle() const { return rotationAngle_; }
  void setRotationAngle(float degrees) { rotationAngle_ = degrees; }
  // The engine was fed samples of that kind in this sequence and is told when it ends.
  bool applyPositionInertia() const { return applyPositionInertia_; }
  void setApplyPositionInertia(bool apply) { applyPositionInertia_ = apply; }
  bool applyZoomInertia() const { return applyZoomInertia_; }
  void setApplyZoomInertia(bool apply) { applyZoomInertia_ = apply; }
  bool applyAngleInertia() const { return applyAngleInertia_; }
  void setApplyAngleInertia(bool apply) { applyAngleInertia_ = apply; }

  // The step the current touch move builds.
  const TSMapGestureStep& currentMapGesture() const { return currentMapGesture_; }
  void resetCurrentMapGesture() { currentMapGesture_ = TSMapGestureStep{}; }

  void touchesBegan(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
  void touchesMoved(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
  void touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
  // Exactly as the end of the touches.
  void touchesCancelled(const platform::TouchSet& touches,
                        const platform::TouchEvent& event) override;

  // The recognisers' actions, each ignored when the sequence moved the map (the long
  // press excepted, which reports at its start).
  void handleTap(platform::GestureRecognizer& recognizer);
  void handleDoubleTap(platform::GestureRecognizer& recognizer);
  void handleDoubleTouchForZoomOut(platform::GestureRecognizer& recognizer);
  void handleLongTap(platform::GestureRecognizer& recognizer);

  const std::shared_ptr<platform::TapGestureRecognizer>& singleTapRecognizer() const {
    return singleTap_;
  }
  const std::shared_ptr<platform::TapGestureRecognizer>& doubleTapRecognizer() const {
    return doubleTap_;
  }
  const std::shared_ptr<platform::TapGestureRecognizer>& twoFingerTapRecognizer() const {
    return twoFingerTap_;
  }
  const std::shared_ptr<platform::LongPressGestureRecognizer>& longPressRecognizer() const {
    return longPress_;
  }

 protected:
  explicit TSGestureHandlerView(const platform::Rect& frame);

  // Whether the public map view on screen shows the compass, so that a tap on it selects
  // it; none here, the engine-backed view answers from the settings.
  virtual bool showsCompassOnScreen() const { return false; }

 private:
  void addGestureRecognizers();
  // The pinch and turn share of a move of two or more fingers.
  void pinchAndRotate(platform::Point first, platform::Point second);
  void applyRotationLock();
  // A point of this view in its superview's points, where the conversions take them.
  platform::Point inSuperview(platform::Point point) const;

  TSMapGestureStep currentMapGesture_;
  bool inertiaEnabled_ = false;
  bool zoomWithCenterAnchor_ = false;
  bool rotationEnabled_ = false;
  bool panningEnabled_ = true;
  bool touchCurrentlyMoving_ = false;
  bool touchCurrentlyPinching_ = false;
  bool touchRotationStarted_ = false;
  float deltaCourseTemp_ = 0;
  float deltaScaleTemp_ = 0;
  float zoomDistance_ = 0;
  float rotationAngle_ = 0;
  bool applyPositionInertia_ = false;
  bool applyZoomInertia_ = false;
  bool applyAngleInertia_ = false;

  std::shared_ptr<platform::GestureRecognizerDelegate> recognizerDelegate_;
  std::shared_ptr<platform::TapGestureRecognizer> singleTap_;
  std::shared_ptr<platform::TapGestureRecognizer> doubleTap_;
  std::shared_ptr<platform::TapGestureRecognizer> twoFingerTap_;
  std::shared_ptr<platform::LongPressGestureRecognizer> longPress_;
};
